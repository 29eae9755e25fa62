import qelt.zelvo.Zelvo;

/**
 * Costs of the bridge: int[] and long[] holder copy-in and write-back at
 * 10^6 elements, double[] pinning, and a native query call (compare the
 * last with bench_jnicall_bench, the same query called from C).
 * Run: java -cp <classes> -Dzelvo.lib=<libzelvo2210.so> BridgeBench
 */
public class BridgeBench {
  static final int N = 1_000_000, ADVIND = 1001, AGGFILL = 1002, EPOPT = 1014;

  interface Body {
    void run();
  }

  static void time(String what, int reps, Body b) {
    for (int i = 0; i < reps / 10 + 1; i++) b.run();  // warm-up
    long t0 = System.nanoTime();
    for (int i = 0; i < reps; i++) b.run();
    double ns = (System.nanoTime() - t0) / (double) reps;
    System.out.printf("%-44s %12.1f ns/call%n", what, ns);
  }

  public static void main(String[] args) {
    int[] st = {0};
    long env = Zelvo.ZLVopenZELVO(st);
    long lp = Zelvo.ZLVcreateprob(env, st, "bench");
    int[] ints = new int[N];
    long[] longs = new long[N];
    double[] dbls = new double[N];
    // Each call reads one parameter into element 0; the whole array crosses.
    time("int[] 10^6 copy-in and write-back", 200, () -> Zelvo.ZLVgetintparam(env, ADVIND, ints));
    time("long[] 10^6 copy-in and write-back", 200, () -> Zelvo.ZLVgetlongparam(env, AGGFILL, longs));
    time("double[] 10^6 pinned", 200, () -> Zelvo.ZLVgetdblparam(env, EPOPT, dbls));
    time("native getnumcols", 2_000_000, () -> Zelvo.ZLVgetnumcols(env, lp));
    Zelvo.ZLVfreeprob(env, new long[] {lp});
    Zelvo.ZLVcloseZELVO(new long[] {env});
  }
}
