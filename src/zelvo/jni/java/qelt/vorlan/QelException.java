package qelt.vorlan;

/** Raised by the bridge for the error codes of natives that return no status. */
public class QelException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  public QelException(String message) {
    super(message);
  }
}
