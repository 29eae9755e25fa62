import qelt.zelvo.Zelvo;
import qelt.zelvo.ZelvoTest;

/**
 * Costs of callbacks into Java: generic and legacy callback calls made as
 * the engine makes them (the bridge's trampoline with its record, no search
 * behind the calls), each against the same callback written in C, and the
 * heuristic trampoline with a point of 10^5 columns (the point crosses in
 * and out at every call).
 * Run: java -cp <classes> -Dzelvo.lib=<libzelvo2210_jnitest.so> CallbackBench (the test library)
 */
public class CallbackBench {
  public static final class Counter {
    long calls;

    public int invokeGenericCallback(long ctx, long id) {
      calls++;
      return 0;
    }

    public int callIt(long env, long cbdata, int wherefrom, Object handle) {
      calls++;
      return 0;
    }

    public int callIt(long env, long cbdata, int wherefrom, Object handle, double[] obj, double[] x, int[] check,
        int[] action) {
      calls++;
      return 0;
    }
  }

  static void run(String what, long env, long lp, int which, int n) {
    ZelvoTest.benchCallbackLoop(env, lp, which, n / 10 + 1);  // warm-up
    long ns = ZelvoTest.benchCallbackLoop(env, lp, which, n);
    if (ns < 0) throw new IllegalStateException(what + ": no callback to call");
    double per = ns / (double) n;
    System.out.printf("%-44s %12.1f ns/call %14.0f calls/s%n", what, per, 1e9 / per);
  }

  static long columns(long env, int n) {
    int[] st = {0};
    long lp = Zelvo.ZLVcreateprob(env, st, "bench");
    Zelvo.ZLVnewcols(env, lp, n, null, null, null, null, null);
    return lp;
  }

  public static void main(String[] args) {
    int[] st = {0};
    long env = Zelvo.ZLVopenZELVO(st);
    long lp = columns(env, 10);
    Counter c = new Counter();
    ZelvoTest.testInstallForeignCallbacks(env, lp, 8);
    run("generic callback, C", env, lp, 0, 10_000_000);
    Zelvo.setGenericCallback(env, lp, c, 8);
    run("generic callback, Java", env, lp, 1, 2_000_000);
    Zelvo.ZLVsetmipcallbackfunc(env, c, null);
    run("legacy MIP callback, C", env, lp, 2, 10_000_000);
    run("legacy MIP callback, Java", env, lp, 3, 2_000_000);
    Zelvo.ZLVfreeprob(env, new long[] {lp});
    long big = columns(env, 100_000);
    Zelvo.ZLVsetheuristiccallbackfunc(env, c, null);
    run("heuristic callback, Java, 10^5 columns", env, big, 4, 2_000);
    Zelvo.ZLVfreeprob(env, new long[] {big});
    Zelvo.ZLVcloseZELVO(new long[] {env});
  }
}
