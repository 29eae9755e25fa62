package qelt.zelvo;

/**
 * The Java side of the bridge as the tests need it: the natives they call,
 * with the signatures the library exports, and the static methods that the
 * bridge calls back.
 */
public final class Zelvo {
  private Zelvo() {}

  static {
    System.load(System.getProperty("zelvo.lib"));
  }

  /** A registration record as the bridge creates it. */
  public static final class Callback {
    public final long env;
    public final int kind;
    public final Object callback;
    public final Object handle;
    public final long channel;
    public final long record;

    public Callback(long env, int kind, Object callback, Object handle, long channel, long record) {
      this.env = env;
      this.kind = kind;
      this.callback = callback;
      this.handle = handle;
      this.channel = channel;
      this.record = record;
    }
  }

  // What the bridge called back, for the tests to read.
  public static int cleanCalls;
  public static long cleanedEnv = -1;
  public static long[] closing;           // the array given to ZLVcloseZELVO
  public static long closingSeenAtClean = -1;

  public static void CleanCallbacks(long env) {
    cleanCalls++;
    cleanedEnv = env;
    if (closing != null) closingSeenAtClean = closing[0];
  }

  public static void SetCallback(Callback cb, long env, int kind) {}

  public static long DelCallback(long env, Object callback, Object handle, long channel) {
    return 0;
  }

  // Environment, texts, clocks, channels, parameters.
  public static native long ZLVopenZELVO(int[] status);
  public static native long ZLVSopenZELVO(int[] status);
  public static native int ZLVcloseZELVO(long[] env);
  public static native byte[] ZLVversion(long env);
  public static native int ZLVversionnumber(long env, int[] v);
  public static native long ZLVgeterrorstring(long env, int code, byte[] buf);
  public static native long ZLVgetstatstring(long env, int code, byte[] buf);
  public static native int ZLVgettime(long env, double[] t);
  public static native int ZLVgetdettime(long env, double[] t);
  public static native int ZLVgetchannels(long env, long[] res, long[] warn, long[] err, long[] log);
  public static native int ZLVflushchannel(long env, long chan);
  public static native int ZLVmsgstr(long chan, String msg);
  public static native int ZLVsetlogfilename(long env, byte[] file, String mode);
  public static native int ZLVsetintparam(long env, int which, int v);
  public static native int ZLVgetintparam(long env, int which, int[] v);
  public static native int ZLVSgetintparam(long env, int which, int[] v);
  public static native int ZLVgetlongparam(long env, int which, long[] v);
  public static native int ZLVsetdblparam(long env, int which, double v);
  public static native int ZLVgetdblparam(long env, int which, double[] v);
  public static native int ZLVsetstrparam(long env, int which, byte[] v);
  public static native int ZLVgetstrparam(long env, int which, byte[] v);
  public static native int ZLVinfointparam(long env, int which, int[] def, int[] min, int[] max);
  public static native int ZLVgetchgparam(long env, int[] cnt, int[] nums, int space, int[] surplus);
  public static native int ZLVsetdefaults(long env);
  public static native int ZLVwriteparam(long env, byte[] file);
  public static native int ZLVreadcopyparam(long env, byte[] file);
  public static native long ZLVparamsetcreate(long env, int[] status);
  public static native int ZLVparamsetaddint(long env, long set, int which, int v);
  public static native int ZLVparamsetgetint(long env, long set, int which, int[] v);
  public static native int ZLVparamsetapply(long env, long set);
  public static native int ZLVparamsetwrite(long env, long set, byte[] file);
  public static native int ZLVparamsetfree(long env, long[] set);
  public static native int ZLVtuneparam(long env, long lp, int intcnt, int[] intnum, int[] intval,
      int dblcnt, int[] dblnum, double[] dblval, int strcnt, int[] strnum, byte[][] strval,
      int[] tunestat);

  // Problems.
  public static native long ZLVcreateprob(long env, int[] status, String name);
  public static native long ZLVcloneprob(long env, long lp, int[] status);
  public static native int ZLVfreeprob(long env, long[] lp);
  public static native int ZLVcopylp(long env, long lp, int ncols, int nrows, int objsen, double[] obj,
      double[] rhs, byte[] sense, int[] matbeg, int[] matcnt, int[] matind, double[] matval,
      double[] lb, double[] ub, double[] rngval);
  public static native int ZLVcopylpwnames(long env, long lp, int ncols, int nrows, int objsen,
      double[] obj, double[] rhs, byte[] sense, int[] matbeg, int[] matcnt, int[] matind,
      double[] matval, double[] lb, double[] ub, double[] rngval, String[] colname, String[] rowname);
  public static native int ZLVchgobj(long env, long lp, int cnt, int[] ind, double[] val);
  public static native int ZLVchgcolname(long env, long lp, int cnt, int[] ind, String[] names);
  public static native int ZLVgetnumcols(long env, long lp);
  public static native int ZLVgetnumrows(long env, long lp);
  public static native int ZLVgetcols(long env, long lp, int[] nzcnt, int[] beg, int[] ind, double[] val,
      int space, int[] surplus, int first, int last);
  public static native String[] ZLVgetcolname(long env, long lp, int first, int last, int[] status);
  public static native String[] ZLVgetrowname(long env, long lp, int first, int last, int[] status);
  public static native int ZLVgetobjname(long env, long lp, String[] name);
  public static native int ZLVgetprobname(long env, long lp, String[] name);
  public static native int ZLVgetcolindex(long env, long lp, String name, int[] index);

  // Optimisers and solutions.
  public static native int ZLVlpopt(long env, long lp);
  public static native int ZLVprimopt(long env, long lp);
  public static native int ZLVdualopt(long env, long lp);
  public static native int ZLVgetstat(long env, long lp);
  public static native int ZLVgetobjval(long env, long lp, double[] obj);
  public static native int ZLVgetx(long env, long lp, double[] x, int first, int last);
  public static native int ZLVsolution(long env, long lp, int[] stat, double[] obj, double[] x,
      double[] pi, double[] slack, double[] dj);
  public static native long ZLVSgetitcnt(long env, long lp);

  // Bases.
  public static native int ZLVgetbase(long env, long lp, int[] cstat, int[] rstat);
  public static native int ZLVcopybase(long env, long lp, int[] cstat, int[] rstat);
  public static native int ZLVbinvrow(long env, long lp, int i, double[] y);
  public static native int ZLVftran(long env, long lp, double[] x);
  public static native int ZLVmbasewrite(long env, long lp, byte[] file);
  public static native int ZLVreadcopybase(long env, long lp, byte[] file);

  // Ranging and conflicts.
  public static native int ZLVobjsa(long env, long lp, int first, int last, double[] lo, double[] up);
  public static native int ZLVrhssa(long env, long lp, int first, int last, double[] lo, double[] up);
  public static native int ZLVrefineconflict(long env, long lp, int[] rows, int[] cols);
  public static native int ZLVgetconflict(long env, long lp, int[] stat, int[] rowind, int[] rowbd,
      int[] nrows, int[] colind, int[] colbd, int[] ncols);

  // Files.
  public static native int ZLVreadcopyprob(long env, long lp, byte[] file, byte[] type);
  public static native int ZLVwriteprob(long env, long lp, byte[] file, byte[] type);

  // Cells, terminate flag, thread hooks.
  public static native long newNativeInt();
  public static native void deleteNativeInt(long cell);
  public static native void setNativeInt(long cell, int v);
  public static native int getNativeInt(long cell);
  public static native int ZLVsetterminate(long env, long cell);
  public static native int threadInit(long env);

  // Test hooks of the bridge.
  public static native void testAllocFailure(int countdown);
  public static native void testThrow(int code);
  public static native void threadHookCounts(long[] out);
}
