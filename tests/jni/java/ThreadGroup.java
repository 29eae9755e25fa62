import qelt.zelvo.Zelvo;
import qelt.zelvo.ZelvoTest;

/** Native cells, the terminate flag and the thread hooks of worker tasks. */
public class ThreadGroup {
  static final int THREADS = 1067, LPMETHOD = 1062;

  public static void main(String[] args) {
    cells();
    terminate();
    hooks();
    System.exit(Check.finish("ThreadGroup"));
  }

  static void cells() {
    long c = Zelvo.newNativeInt();
    Check.yes("cell", c != 0);
    Check.eq("new cell", 0, Zelvo.getNativeInt(c));
    Zelvo.setNativeInt(c, 7);
    Check.eq("set cell", 7, Zelvo.getNativeInt(c));
    Zelvo.deleteNativeInt(c);
  }

  static long read(long env, String model) {
    long lp = Check.problem(env, model);
    Check.eq(model + " read", 0,
        Zelvo.ZLVreadcopyprob(env, lp, Check.z(Check.data("netlib/" + model + ".mps.gz")), null));
    return lp;
  }

  static void terminate() {
    long env = Check.open();
    long cell = Zelvo.newNativeInt();
    Check.eq("setterminate", 0, Zelvo.ZLVsetterminate(env, cell));
    long lp = read(env, "25fv47");
    Zelvo.setNativeInt(cell, 1);
    Check.eq("lpopt stopped", 0, Zelvo.ZLVlpopt(env, lp));
    Check.eq("stopped by the cell", 13, Zelvo.ZLVgetstat(env, lp));
    Zelvo.setNativeInt(cell, 0);
    Check.eq("lpopt", 0, Zelvo.ZLVlpopt(env, lp));
    Check.eq("optimal with the cell at 0", 1, Zelvo.ZLVgetstat(env, lp));
    Check.eq("flag removed", 0, Zelvo.ZLVsetterminate(env, 0));
    Check.free(env, lp);
    Check.close(env);
    Zelvo.deleteNativeInt(cell);
  }

  static void hooks() {
    long env = Check.open();
    Check.eq("threadInit", 0, Zelvo.threadInit(env));
    Check.eq("threads", 0, Zelvo.ZLVsetintparam(env, THREADS, 4));
    Check.eq("concurrent", 0, Zelvo.ZLVsetintparam(env, LPMETHOD, 6));
    long lp = read(env, "25fv47");
    long[] before = new long[3], after = new long[3];
    ZelvoTest.threadHookCounts(before);
    Check.eq("lpopt", 0, Zelvo.ZLVlpopt(env, lp));
    Check.eq("optimal", 1, Zelvo.ZLVgetstat(env, lp));
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    Check.near("objective", 5.5018458883e+03, obj[0], 1e-6);
    ZelvoTest.threadHookCounts(after);
    long attaches = after[0] - before[0], detaches = after[1] - before[1];
    Check.yes("worker tasks attached: " + attaches, attaches > 0);
    Check.eq("each attach detached", attaches, detaches);
    Check.eq("the Java thread is never attached again", 0, after[2] - before[2]);
    Check.free(env, lp);
    Check.close(env);
  }
}
