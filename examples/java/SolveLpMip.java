// Builds and solves a small LP and a small MIP through the Java layer of
// libzelvo2210; the MIP runs with a generic callback that sees every
// candidate solution the search finds.
//
// Build and run against an installed library:
//   javac -cp <prefix>/share/java/zelvo.jar -d classes SolveLpMip.java
//   java -cp <prefix>/share/java/zelvo.jar:classes -Djava.library.path=<prefix>/lib SolveLpMip
import java.nio.charset.StandardCharsets;
import qelt.zelvo.Zelvo;

public class SolveLpMip {
  static final int MAXIMIZE = -1;
  static final long CANDIDATE = 32;  // generic callback context: a new candidate solution

  /** Counts the candidates and keeps the best objective among them. */
  static final class Candidates {
    int seen;
    double best = Double.NEGATIVE_INFINITY;

    // Called by the library on whatever thread the search runs on.
    public synchronized int invokeGenericCallback(long ctx, long contextId) {
      double[] obj = {0};
      if (Zelvo.ZLVcallbackgetcandidatepoint(ctx, null, 0, -1, obj) == 0) {
        seen++;
        best = Math.max(best, obj[0]);
      }
      return 0;
    }
  }

  static void check(String what, int status) {
    if (status != 0) throw new IllegalStateException(what + " failed with status " + status);
  }

  // maximize 3x + 2y  subject to  x + y <= 4,  x + 3y <= 6,  0 <= x <= 3,  y >= 0
  static long build(long env, String name) {
    int[] st = {-1};
    long lp = Zelvo.ZLVcreateprob(env, st, name);
    check("createprob", st[0]);
    check("copylp", Zelvo.ZLVcopylp(env, lp, 2, 2, MAXIMIZE, new double[] {3, 2}, new double[] {4, 6},
        "LL".getBytes(StandardCharsets.US_ASCII), new int[] {0, 2}, new int[] {2, 2}, new int[] {0, 1, 0, 1},
        new double[] {1, 1, 1, 3}, new double[] {0, 0}, new double[] {3, 1e20}, null));
    return lp;
  }

  public static void main(String[] args) {
    int[] st = {-1};
    long env = Zelvo.ZLVopenZELVO(st);
    check("openZELVO", st[0]);

    long lp = build(env, "lp");
    check("lpopt", Zelvo.ZLVlpopt(env, lp));
    double[] obj = {0};
    double[] x = new double[2];
    check("getobjval", Zelvo.ZLVgetobjval(env, lp, obj));
    check("getx", Zelvo.ZLVgetx(env, lp, x, 0, 1));
    System.out.printf("LP status %d, objective %.6g, x = %.6g, y = %.6g%n", Zelvo.ZLVgetstat(env, lp), obj[0], x[0],
        x[1]);

    // The same model with x and y integer, and 2x + 2y <= 7 added.
    long mip = build(env, "mip");
    check("addrows", Zelvo.ZLVaddrows(env, mip, 0, 1, 2, new double[] {7}, "L".getBytes(StandardCharsets.US_ASCII),
        new int[] {0}, new int[] {0, 1}, new double[] {2, 2}, null, null));
    check("copyctype", Zelvo.ZLVcopyctype(env, mip, "II".getBytes(StandardCharsets.US_ASCII)));
    Candidates cb = new Candidates();
    check("setGenericCallback", Zelvo.setGenericCallback(env, mip, cb, CANDIDATE));
    check("mipopt", Zelvo.ZLVmipopt(env, mip));
    check("getobjval", Zelvo.ZLVgetobjval(env, mip, obj));
    check("getx", Zelvo.ZLVgetx(env, mip, x, 0, 1));
    System.out.printf("MIP status %d, objective %.6g, x = %.6g, y = %.6g%n", Zelvo.ZLVgetstat(env, mip), obj[0],
        x[0], x[1]);
    System.out.printf("Candidates seen by the callback: %d, best %.6g%n", cb.seen, cb.best);
    check("clear the callback", Zelvo.setGenericCallback(env, mip, null, 0));

    check("freeprob", Zelvo.ZLVfreeprob(env, new long[] {mip}));
    check("freeprob", Zelvo.ZLVfreeprob(env, new long[] {lp}));
    check("closeZELVO", Zelvo.ZLVcloseZELVO(new long[] {env}));
  }
}
