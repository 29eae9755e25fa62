import java.nio.charset.StandardCharsets;
import qelt.zelvo.Zelvo;

/** Assertions of the Java tests; a failing group exits with status 1. */
final class Check {
  private static int failures;
  private static int checks;

  private Check() {}

  static void fail(String what) {
    failures++;
    System.out.println("FAIL: " + what);
    new Throwable().printStackTrace(System.out);
  }

  static void eq(String what, long want, long got) {
    checks++;
    if (want != got) fail(what + ": want " + want + ", got " + got);
  }

  static void near(String what, double want, double got, double tol) {
    checks++;
    if (!(Math.abs(want - got) <= tol * Math.max(1.0, Math.abs(want))))
      fail(what + ": want " + want + ", got " + got);
  }

  static void yes(String what, boolean ok) {
    checks++;
    if (!ok) fail(what);
  }

  static void same(String what, Object want, Object got) {
    checks++;
    if (want == null ? got != null : !want.equals(got)) fail(what + ": want " + want + ", got " + got);
  }

  static int finish(String group) {
    System.out.println(group + ": " + checks + " checks, " + failures + " failures");
    return failures == 0 ? 0 : 1;
  }

  /** A 0-terminated byte string for the natives that read text from a byte[]. */
  static byte[] z(String s) {
    byte[] b = s.getBytes(StandardCharsets.UTF_8);
    byte[] out = new byte[b.length + 1];
    System.arraycopy(b, 0, out, 0, b.length);
    return out;
  }

  /** The text of a byte[] buffer up to its first 0 byte. */
  static String text(byte[] b) {
    int n = 0;
    while (n < b.length && b[n] != 0) n++;
    return new String(b, 0, n, StandardCharsets.UTF_8);
  }

  static String data(String rel) {
    return System.getProperty("zelvo.data") + "/" + rel;
  }

  static String tmp(String name) {
    return System.getProperty("zelvo.tmp") + "/" + name;
  }

  static long open() {
    int[] st = {-1};
    long env = Zelvo.ZLVopenZELVO(st);
    eq("open status", 0, st[0]);
    yes("open handle", env != 0);
    return env;
  }

  static void close(long env) {
    eq("close", 0, Zelvo.ZLVcloseZELVO(new long[] {env}));
  }

  static long problem(long env, String name) {
    int[] st = {-1};
    long lp = Zelvo.ZLVcreateprob(env, st, name);
    eq("createprob status", 0, st[0]);
    return lp;
  }

  static void free(long env, long lp) {
    eq("freeprob", 0, Zelvo.ZLVfreeprob(env, new long[] {lp}));
  }
}
