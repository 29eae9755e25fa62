package qelt.zelvo;

/**
 * The natives of libzelvo2210, one static method per exported function with
 * the library's own name and argument order, and the static methods that the
 * library calls back to keep the records of Java callbacks.
 *
 * <p>The library is loaded with {@code System.loadLibrary("zelvo2210")} from
 * {@code java.library.path}; the system property {@code zelvo.lib}, when set,
 * names the library file to load instead (an absolute path).
 */
public final class Zelvo {
  private Zelvo() {}

  static {
    String lib = System.getProperty("zelvo.lib");
    if (lib != null && !lib.isEmpty()) {
      System.load(lib);
    } else {
      System.loadLibrary("zelvo2210");
    }
  }

  /**
   * A registration record as the bridge creates it. Each record joins the
   * list of its environment; the records are freed through CleanCallback
   * when their kind is registered anew, when a message destination has been
   * removed and when the environment closes.
   */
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
      synchronized (LIVE) {
        LIVE.computeIfAbsent(env, e -> new java.util.ArrayList<>()).add(this);
      }
    }
  }

  private static final java.util.Map<Long, java.util.List<Callback>> LIVE = new java.util.HashMap<>();

  /** Records of an environment still held (kind -2: all kinds). */
  public static int liveCallbacks(long env, int kind) {
    synchronized (LIVE) {
      int n = 0;
      for (Callback c : LIVE.getOrDefault(env, java.util.Collections.emptyList()))
        if (kind == -2 || c.kind == kind) n++;
      return n;
    }
  }

  private static void free(long env, java.util.function.Predicate<Callback> which) {
    java.util.List<Callback> gone = new java.util.ArrayList<>();
    synchronized (LIVE) {
      java.util.List<Callback> list = LIVE.get(env);
      if (list == null) return;
      for (java.util.Iterator<Callback> it = list.iterator(); it.hasNext();) {
        Callback c = it.next();
        if (which.test(c)) {
          gone.add(c);
          it.remove();
        }
      }
      if (list.isEmpty()) LIVE.remove(env);
    }
    for (Callback c : gone) CleanCallback(c.record);
  }

  public static void CleanCallbacks(long env) {
    free(env, c -> true);
  }

  // The engine no longer holds the records of this kind (kind -1: the
  // destinations already removed).
  public static void SetCallback(Callback cb, long env, int kind) {
    if (kind != -1) free(env, c -> c.kind == kind);
  }

  // The record of the matching destination; it stays until the environment
  // closes, since the engine holds it until the removal is done.
  public static long DelCallback(long env, Object callback, Object handle, long channel) {
    synchronized (LIVE) {
      for (Callback c : LIVE.getOrDefault(env, java.util.Collections.emptyList()))
        if (c.kind == -1 && c.channel == channel && c.callback == callback && c.handle == handle)
          return c.record;
    }
    return 0;
  }

  public static native void CleanCallback(long record);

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
  public static native int ZLVsetlongparam(long env, int which, long v);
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
  public static native int ZLVnewcols(long env, long lp, int cnt, double[] obj, double[] lb, double[] ub,
      byte[] ctype, String[] names);
  public static native int ZLVchgcolname(long env, long lp, int cnt, int[] ind, String[] names);
  public static native int ZLVgetnumcols(long env, long lp);
  public static native int ZLVgetobj(long env, long lp, double[] obj, int first, int last);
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

  // MIP data.
  public static native int ZLVaddindconstr(long env, long lp, int a2, int a3, int a4, double a5, int a6, int[] a7, double[] a8, String a9);
  public static native int ZLVSaddindconstr(long env, long lp, int a2, int a3, int a4, double a5, int a6, int[] a7, double[] a8, String a9);
  public static native int ZLVaddindconstraints(long env, long lp, int a2, int[] a3, int[] a4, int[] a5, int a6, double[] a7, byte[] a8, int[] a9, int[] a10, double[] a11, String[] a12);
  public static native int ZLVSaddindconstraints(long env, long lp, int a2, int[] a3, int[] a4, int[] a5, int a6, double[] a7, byte[] a8, int[] a9, int[] a10, double[] a11, String[] a12);
  public static native int ZLVaddlazyconstraints(long env, long lp, int a2, int a3, double[] a4, byte[] a5, int[] a6, int[] a7, double[] a8, String[] a9);
  public static native int ZLVSaddlazyconstraints(long env, long lp, int a2, int a3, double[] a4, byte[] a5, int[] a6, int[] a7, double[] a8, String[] a9);
  public static native int ZLVaddmipstarts(long env, long lp, int a2, int a3, int[] a4, int[] a5, double[] a6, int[] a7, String[] a8);
  public static native int ZLVaddsos(long env, long lp, int a2, int a3, byte[] a4, int[] a5, int[] a6, double[] a7, String[] a8);
  public static native int ZLVaddusercuts(long env, long lp, int a2, int a3, double[] a4, byte[] a5, int[] a6, int[] a7, double[] a8, String[] a9);
  public static native int ZLVSaddusercuts(long env, long lp, int a2, int a3, double[] a4, byte[] a5, int[] a6, int[] a7, double[] a8, String[] a9);
  public static native int ZLVchgctype(long env, long lp, int a2, int[] a3, byte[] a4);
  public static native int ZLVSchgctype(long env, long lp, int a2, int[] a3, byte[] a4);
  public static native int ZLVchgmipstarts(long env, long lp, int a2, int[] a3, int a4, int[] a5, int[] a6, double[] a7, int[] a8);
  public static native int ZLVSchgmipstarts(long env, long lp, int a2, int[] a3, int a4, int[] a5, int[] a6, double[] a7, int[] a8);
  public static native int ZLVcopyctype(long env, long lp, byte[] a2);
  public static native int ZLVScopyctype(long env, long lp, byte[] a2);
  public static native int ZLVcopyorder(long env, long lp, int a2, int[] a3, int[] a4, int[] a5);
  public static native int ZLVScopyorder(long env, long lp, int a2, int[] a3, int[] a4, int[] a5);
  public static native int ZLVcopysos(long env, long lp, int a2, int a3, byte[] a4, int[] a5, int[] a6, double[] a7, String[] a8);
  public static native int ZLVdelindconstrs(long env, long lp, int a2, int a3);
  public static native int ZLVSdelindconstrs(long env, long lp, int a2, int a3);
  public static native int ZLVdelmipstarts(long env, long lp, int a2, int a3);
  public static native int ZLVSdelmipstarts(long env, long lp, int a2, int a3);
  public static native int ZLVdelsetmipstarts(long env, long lp, int[] a2);
  public static native int ZLVSdelsetmipstarts(long env, long lp, int[] a2);
  public static native int ZLVdelsetsos(long env, long lp, int[] a2);
  public static native int ZLVSdelsetsos(long env, long lp, int[] a2);
  public static native int ZLVdelsos(long env, long lp, int a2, int a3);
  public static native int ZLVSdelsos(long env, long lp, int a2, int a3);
  public static native int ZLVfreelazyconstraints(long env, long lp);
  public static native int ZLVSfreelazyconstraints(long env, long lp);
  public static native int ZLVfreeusercuts(long env, long lp);
  public static native int ZLVSfreeusercuts(long env, long lp);
  public static native int ZLVgetctype(long env, long lp, byte[] a2, int a3, int a4);
  public static native int ZLVSgetctype(long env, long lp, byte[] a2, int a3, int a4);
  public static native int ZLVgetindconstr(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, byte[] a6, int[] a7, double[] a8, int a9, int[] a10, int a11);
  public static native int ZLVSgetindconstr(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, byte[] a6, int[] a7, double[] a8, int a9, int[] a10, int a11);
  public static native int ZLVgetindconstraints(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, double[] a6, byte[] a7, int[] a8, int[] a9, double[] a10, int a11, int[] a12, int a13, int a14);
  public static native int ZLVSgetindconstraints(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, double[] a6, byte[] a7, int[] a8, int[] a9, double[] a10, int a11, int[] a12, int a13, int a14);
  public static native int ZLVgetindconstrindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetindconstrinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetindconstrinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVgetindconstrslack(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetindconstrslack(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetmipstartindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetmipstarts(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int[] a6, int a7, int[] a8, int a9, int a10);
  public static native int ZLVSgetmipstarts(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int[] a6, int a7, int[] a8, int a9, int a10);
  public static native int ZLVgetnumindconstrs(long env, long lp);
  public static native int ZLVSgetnumindconstrs(long env, long lp);
  public static native int ZLVgetnumlazyconstraints(long env, long lp);
  public static native int ZLVSgetnumlazyconstraints(long env, long lp);
  public static native int ZLVgetnummipstarts(long env, long lp);
  public static native int ZLVSgetnummipstarts(long env, long lp);
  public static native int ZLVgetnumsos(long env, long lp);
  public static native int ZLVSgetnumsos(long env, long lp);
  public static native int ZLVgetnumusercuts(long env, long lp);
  public static native int ZLVSgetnumusercuts(long env, long lp);
  public static native int ZLVgetorder(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, int a6, int[] a7);
  public static native int ZLVSgetorder(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, int a6, int[] a7);
  public static native int ZLVgetsos(long env, long lp, int[] a2, byte[] a3, int[] a4, int[] a5, double[] a6, int a7, int[] a8, int a9, int a10);
  public static native int ZLVSgetsos(long env, long lp, int[] a2, byte[] a3, int[] a4, int[] a5, double[] a6, int a7, int[] a8, int a9, int a10);
  public static native int ZLVgetsosindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetsosinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetsosinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVindconstrslackfromx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSindconstrslackfromx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVordwrite(long env, long lp, byte[] a2);
  public static native int ZLVSordwrite(long env, long lp, byte[] a2);
  public static native int ZLVreadcopymipstarts(long env, long lp, byte[] a2);
  public static native int ZLVSreadcopymipstarts(long env, long lp, byte[] a2);
  public static native int ZLVreadcopyorder(long env, long lp, byte[] a2);
  public static native int ZLVrefinemipstartconflict(long env, long lp, int a2, int[] a3, int[] a4);
  public static native int ZLVSrefinemipstartconflict(long env, long lp, int a2, int[] a3, int[] a4);
  public static native int ZLVrefinemipstartconflictext(long env, long lp, int a2, int a3, int a4, double[] a5, int[] a6, int[] a7, byte[] a8);
  public static native int ZLVSrefinemipstartconflictext(long env, long lp, int a2, int a3, int a4, double[] a5, int[] a6, int[] a7, byte[] a8);
  public static native int ZLVwritemipstarts(long env, long lp, byte[] a2, int a3, int a4);
  public static native int ZLVSwritemipstarts(long env, long lp, byte[] a2, int a3, int a4);

  // MIP optimisation, solution pool, MIP counters.
  public static native int ZLVaddsolnpooldivfilter(long env, long lp, double a2, double a3, int a4, int[] a5, double[] a6, double[] a7, String a8);
  public static native int ZLVaddsolnpoolrngfilter(long env, long lp, double a2, double a3, int a4, int[] a5, double[] a6, String a7);
  public static native int ZLVbendersopt(long env, long lp);
  public static native int ZLVSbendersopt(long env, long lp);
  public static native int ZLVchgprobtypesolnpool(long env, long lp, int a2, int a3);
  public static native int ZLVSchgprobtypesolnpool(long env, long lp, int a2, int a3);
  public static native int ZLVdelsetsolnpoolfilters(long env, long lp, int[] a2);
  public static native int ZLVSdelsetsolnpoolfilters(long env, long lp, int[] a2);
  public static native int ZLVdelsetsolnpoolsolns(long env, long lp, int[] a2);
  public static native int ZLVSdelsetsolnpoolsolns(long env, long lp, int[] a2);
  public static native int ZLVdelsolnpoolfilters(long env, long lp, int a2, int a3);
  public static native int ZLVSdelsolnpoolfilters(long env, long lp, int a2, int a3);
  public static native int ZLVdelsolnpoolsolns(long env, long lp, int a2, int a3);
  public static native int ZLVSdelsolnpoolsolns(long env, long lp, int a2, int a3);
  public static native int ZLVfltwrite(long env, long lp, byte[] a2);
  public static native int ZLVSfltwrite(long env, long lp, byte[] a2);
  public static native int ZLVgetbestobjval(long env, long lp, double[] a2);
  public static native int ZLVSgetbestobjval(long env, long lp, double[] a2);
  public static native int ZLVgetcutoff(long env, long lp, double[] a2);
  public static native int ZLVSgetcutoff(long env, long lp, double[] a2);
  public static native int ZLVgetmipitcnt(long env, long lp);
  public static native long ZLVSgetmipitcnt(long env, long lp);
  public static native int ZLVgetmiprelgap(long env, long lp, double[] a2);
  public static native int ZLVSgetmiprelgap(long env, long lp, double[] a2);
  public static native int ZLVgetnodecnt(long env, long lp);
  public static native long ZLVSgetnodecnt(long env, long lp);
  public static native int ZLVgetnodeint(long env, long lp);
  public static native long ZLVSgetnodeint(long env, long lp);
  public static native int ZLVgetnodeleftcnt(long env, long lp);
  public static native long ZLVSgetnodeleftcnt(long env, long lp);
  public static native int ZLVgetnumbin(long env, long lp);
  public static native int ZLVSgetnumbin(long env, long lp);
  public static native int ZLVgetnumcuts(long env, long lp, int a2, int[] a3);
  public static native int ZLVSgetnumcuts(long env, long lp, int a2, int[] a3);
  public static native int ZLVgetnumint(long env, long lp);
  public static native int ZLVSgetnumint(long env, long lp);
  public static native int ZLVgetnumsemicont(long env, long lp);
  public static native int ZLVSgetnumsemicont(long env, long lp);
  public static native int ZLVgetnumsemiint(long env, long lp);
  public static native int ZLVSgetnumsemiint(long env, long lp);
  public static native int ZLVgetsolnpooldblquality(long env, long lp, int a2, double[] a3, int a4);
  public static native int ZLVSgetsolnpooldblquality(long env, long lp, int a2, double[] a3, int a4);
  public static native int ZLVgetsolnpooldivfilter(long env, long lp, double[] a2, double[] a3, int[] a4, int[] a5, double[] a6, double[] a7, int a8, int[] a9, int a10);
  public static native int ZLVSgetsolnpooldivfilter(long env, long lp, double[] a2, double[] a3, int[] a4, int[] a5, double[] a6, double[] a7, int a8, int[] a9, int a10);
  public static native int ZLVgetsolnpoolfilterindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetsolnpoolfiltertype(long env, long lp, int[] a2, int a3);
  public static native int ZLVSgetsolnpoolfiltertype(long env, long lp, int[] a2, int a3);
  public static native int ZLVgetsolnpoolintquality(long env, long lp, int a2, int[] a3, int a4);
  public static native int ZLVSgetsolnpoolintquality(long env, long lp, int a2, int[] a3, int a4);
  public static native int ZLVgetsolnpoolmeanobjval(long env, long lp, double[] a2);
  public static native int ZLVSgetsolnpoolmeanobjval(long env, long lp, double[] a2);
  public static native int ZLVgetsolnpoolnumfilters(long env, long lp);
  public static native int ZLVSgetsolnpoolnumfilters(long env, long lp);
  public static native int ZLVgetsolnpoolnumreplaced(long env, long lp);
  public static native int ZLVSgetsolnpoolnumreplaced(long env, long lp);
  public static native int ZLVgetsolnpoolnumsolns(long env, long lp);
  public static native int ZLVSgetsolnpoolnumsolns(long env, long lp);
  public static native int ZLVgetsolnpoolobjval(long env, long lp, int a2, double[] a3);
  public static native int ZLVSgetsolnpoolobjval(long env, long lp, int a2, double[] a3);
  public static native int ZLVgetsolnpoolqconstrslack(long env, long lp, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetsolnpoolqconstrslack(long env, long lp, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetsolnpoolrngfilter(long env, long lp, double[] a2, double[] a3, int[] a4, int[] a5, double[] a6, int a7, int[] a8, int a9);
  public static native int ZLVSgetsolnpoolrngfilter(long env, long lp, double[] a2, double[] a3, int[] a4, int[] a5, double[] a6, int a7, int[] a8, int a9);
  public static native int ZLVgetsolnpoolslack(long env, long lp, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetsolnpoolslack(long env, long lp, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetsolnpoolsolnindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetsolnpoolx(long env, long lp, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetsolnpoolx(long env, long lp, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetsubmethod(long env, long lp);
  public static native int ZLVSgetsubmethod(long env, long lp);
  public static native int ZLVgetsubstat(long env, long lp);
  public static native int ZLVSgetsubstat(long env, long lp);
  public static native int ZLVmipopt(long env, long lp);
  public static native int ZLVSmipopt(long env, long lp);
  public static native int ZLVpopulate(long env, long lp);
  public static native int ZLVSpopulate(long env, long lp);
  public static native int ZLVreadcopysolnpoolfilters(long env, long lp, byte[] a2);
  public static native int ZLVSreadcopysolnpoolfilters(long env, long lp, byte[] a2);
  public static native int ZLVsolwritesolnpool(long env, long lp, int a2, byte[] a3);
  public static native int ZLVSsolwritesolnpool(long env, long lp, int a2, byte[] a3);
  public static native int ZLVsolwritesolnpoolall(long env, long lp, byte[] a2);
  public static native int ZLVSsolwritesolnpoolall(long env, long lp, byte[] a2);

  // Networks (a1 is the network).
  public static native int ZLVNETaddarcs(long env, long net, int a2, int[] a3, int[] a4, double[] a5, double[] a6, double[] a7, String[] a8);
  public static native int ZLVNETaddnodes(long env, long net, int a2, double[] a3, String[] a4);
  public static native int ZLVNETbasewrite(long env, long net, byte[] a2);
  public static native int ZLVSNETbasewrite(long env, long net, byte[] a2);
  public static native int ZLVNETchgarcname(long env, long net, int a2, int[] a3, String[] a4);
  public static native int ZLVNETchgarcnodes(long env, long net, int a2, int[] a3, int[] a4, int[] a5);
  public static native int ZLVSNETchgarcnodes(long env, long net, int a2, int[] a3, int[] a4, int[] a5);
  public static native int ZLVNETchgbds(long env, long net, int a2, int[] a3, byte[] a4, double[] a5);
  public static native int ZLVSNETchgbds(long env, long net, int a2, int[] a3, byte[] a4, double[] a5);
  public static native int ZLVNETchgname(long env, long net, int a2, int a3, String a4);
  public static native int ZLVSNETchgname(long env, long net, int a2, int a3, String a4);
  public static native int ZLVNETchgnodename(long env, long net, int a2, int[] a3, String[] a4);
  public static native int ZLVNETchgobj(long env, long net, int a2, int[] a3, double[] a4);
  public static native int ZLVSNETchgobj(long env, long net, int a2, int[] a3, double[] a4);
  public static native int ZLVNETchgobjsen(long env, long net, int a2);
  public static native int ZLVSNETchgobjsen(long env, long net, int a2);
  public static native int ZLVNETchgsupply(long env, long net, int a2, int[] a3, double[] a4);
  public static native int ZLVSNETchgsupply(long env, long net, int a2, int[] a3, double[] a4);
  public static native int ZLVNETcopybase(long env, long net, int[] a2, int[] a3);
  public static native int ZLVSNETcopybase(long env, long net, int[] a2, int[] a3);
  public static native int ZLVNETcopynet(long env, long net, int a2, int a3, double[] a4, String[] a5, int a6, int[] a7, int[] a8, double[] a9, double[] a10, double[] a11, String[] a12);
  public static native long ZLVNETcreateprob(long env, int[] a1, String a2);
  public static native long ZLVSNETcreateprob(long env, int[] a1, String a2);
  public static native int ZLVNETdelarcs(long env, long net, int a2, int a3);
  public static native int ZLVSNETdelarcs(long env, long net, int a2, int a3);
  public static native int ZLVNETdelnodes(long env, long net, int a2, int a3);
  public static native int ZLVSNETdelnodes(long env, long net, int a2, int a3);
  public static native int ZLVNETdelset(long env, long net, int[] a2, int[] a3);
  public static native int ZLVSNETdelset(long env, long net, int[] a2, int[] a3);
  public static native int ZLVNETextract(long env, long net, long lp, int[] a3, int[] a4);
  public static native int ZLVSNETextract(long env, long net, long lp, int[] a3, int[] a4);
  public static native int ZLVNETfreeprob(long env, long[] a1);
  public static native int ZLVSNETfreeprob(long env, long[] a1);
  public static native int ZLVNETgetarcindex(long env, long net, String a2, int[] a3);
  public static native int ZLVSNETgetarcindex(long env, long net, String a2, int[] a3);
  public static native int ZLVNETgetarcnodes(long env, long net, int[] a2, int[] a3, int a4, int a5);
  public static native int ZLVSNETgetarcnodes(long env, long net, int[] a2, int[] a3, int a4, int a5);
  public static native int ZLVNETgetbase(long env, long net, int[] a2, int[] a3);
  public static native int ZLVSNETgetbase(long env, long net, int[] a2, int[] a3);
  public static native int ZLVNETgetdj(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetdj(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetitcnt(long env, long net);
  public static native long ZLVSNETgetitcnt(long env, long net);
  public static native int ZLVNETgetlb(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetlb(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetnodearcs(long env, long net, int[] a2, int[] a3, int[] a4, int a5, int[] a6, int a7, int a8);
  public static native int ZLVSNETgetnodearcs(long env, long net, int[] a2, int[] a3, int[] a4, int a5, int[] a6, int a7, int a8);
  public static native int ZLVNETgetnodeindex(long env, long net, String a2, int[] a3);
  public static native int ZLVSNETgetnodeindex(long env, long net, String a2, int[] a3);
  public static native int ZLVNETgetnumarcs(long env, long net);
  public static native int ZLVSNETgetnumarcs(long env, long net);
  public static native int ZLVNETgetnumnodes(long env, long net);
  public static native int ZLVSNETgetnumnodes(long env, long net);
  public static native int ZLVNETgetobj(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetobj(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetobjsen(long env, long net);
  public static native int ZLVSNETgetobjsen(long env, long net);
  public static native int ZLVNETgetobjval(long env, long net, double[] a2);
  public static native int ZLVSNETgetobjval(long env, long net, double[] a2);
  public static native int ZLVNETgetphase1cnt(long env, long net);
  public static native long ZLVSNETgetphase1cnt(long env, long net);
  public static native int ZLVNETgetpi(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetpi(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetslack(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetslack(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetstat(long env, long net);
  public static native int ZLVSNETgetstat(long env, long net);
  public static native int ZLVNETgetsupply(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetsupply(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetub(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetub(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETgetx(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVSNETgetx(long env, long net, double[] a2, int a3, int a4);
  public static native int ZLVNETprimopt(long env, long net);
  public static native int ZLVSNETprimopt(long env, long net);
  public static native int ZLVNETreadcopybase(long env, long net, byte[] a2);
  public static native int ZLVSNETreadcopybase(long env, long net, byte[] a2);
  public static native int ZLVNETreadcopyprob(long env, long net, byte[] a2);
  public static native int ZLVSNETreadcopyprob(long env, long net, byte[] a2);
  public static native int ZLVNETsolninfo(long env, long net, int[] a2, int[] a3);
  public static native int ZLVSNETsolninfo(long env, long net, int[] a2, int[] a3);
  public static native int ZLVNETsolution(long env, long net, int[] a2, double[] a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVSNETsolution(long env, long net, int[] a2, double[] a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVNETwriteprob(long env, long net, byte[] a2, byte[] a3);
  public static native int ZLVSNETwriteprob(long env, long net, byte[] a2, byte[] a3);

  // Quadratic objective and constraints.
  public static native int ZLVaddqconstr(long env, long lp, int a2, int a3, double a4, int a5, int[] a6, double[] a7, int[] a8, int[] a9, double[] a10, String a11);
  public static native int ZLVSaddqconstr(long env, long lp, int a2, int a3, double a4, int a5, int[] a6, double[] a7, int[] a8, int[] a9, double[] a10, String a11);
  public static native int ZLVchgqpcoef(long env, long lp, int a2, int a3, double a4);
  public static native int ZLVSchgqpcoef(long env, long lp, int a2, int a3, double a4);
  public static native int ZLVcopyqpsep(long env, long lp, double[] a2);
  public static native int ZLVScopyqpsep(long env, long lp, double[] a2);
  public static native int ZLVcopyquad(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5);
  public static native int ZLVScopyquad(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5);
  public static native int ZLVdelqconstrs(long env, long lp, int a2, int a3);
  public static native int ZLVSdelqconstrs(long env, long lp, int a2, int a3);
  public static native int ZLVgetnumqconstrs(long env, long lp);
  public static native int ZLVSgetnumqconstrs(long env, long lp);
  public static native int ZLVgetnumqpnz(long env, long lp);
  public static native int ZLVSgetnumqpnz(long env, long lp);
  public static native int ZLVgetnumquad(long env, long lp);
  public static native int ZLVSgetnumquad(long env, long lp);
  public static native int ZLVgetqconstr(long env, long lp, int[] a2, int[] a3, double[] a4, byte[] a5, int[] a6, double[] a7, int a8, int[] a9, int[] a10, int[] a11, double[] a12, int a13, int[] a14, int a15);
  public static native int ZLVSgetqconstr(long env, long lp, int[] a2, int[] a3, double[] a4, byte[] a5, int[] a6, double[] a7, int a8, int[] a9, int[] a10, int[] a11, double[] a12, int a13, int[] a14, int a15);
  public static native int ZLVgetqconstrdslack(long env, long lp, int a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7);
  public static native int ZLVSgetqconstrdslack(long env, long lp, int a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7);
  public static native int ZLVgetqconstrindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVSgetqconstrindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetqconstrinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetqconstrinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVgetqconstrslack(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetqconstrslack(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetqpcoef(long env, long lp, int a2, int a3, double[] a4);
  public static native int ZLVSgetqpcoef(long env, long lp, int a2, int a3, double[] a4);
  public static native int ZLVgetquad(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7, int a8, int a9);
  public static native int ZLVSgetquad(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7, int a8, int a9);
  public static native int ZLVgetxqxax(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetxqxax(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVqconstrslackfromx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSqconstrslackfromx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVqpdjfrompi(long env, long lp, double[] a2, double[] a3, double[] a4);
  public static native int ZLVSqpdjfrompi(long env, long lp, double[] a2, double[] a3, double[] a4);
  public static native int ZLVqpindefcertificate(long env, long lp, double[] a2);
  public static native int ZLVSqpindefcertificate(long env, long lp, double[] a2);
  public static native int ZLVqpopt(long env, long lp);
  public static native int ZLVSqpopt(long env, long lp);
  public static native int ZLVqpuncrushpi(long env, long lp, double[] a2, double[] a3, double[] a4);
  public static native int ZLVSqpuncrushpi(long env, long lp, double[] a2, double[] a3, double[] a4);

  // Annotations and multiple objectives.
  public static native int ZLVdeldblannotation(long env, long lp, int a2);
  public static native int ZLVSdeldblannotation(long env, long lp, int a2);
  public static native int ZLVdeldblannotations(long env, long lp, int a2, int a3);
  public static native int ZLVSdeldblannotations(long env, long lp, int a2, int a3);
  public static native int ZLVdellongannotation(long env, long lp, int a2);
  public static native int ZLVSdellongannotation(long env, long lp, int a2);
  public static native int ZLVdellongannotations(long env, long lp, int a2, int a3);
  public static native int ZLVSdellongannotations(long env, long lp, int a2, int a3);
  public static native int ZLVgetdblannotationdefval(long env, long lp, int a2, double[] a3);
  public static native int ZLVSgetdblannotationdefval(long env, long lp, int a2, double[] a3);
  public static native int ZLVgetdblannotationindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVSgetdblannotationindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetdblannotations(long env, long lp, int a2, int a3, double[] a4, int a5, int a6);
  public static native int ZLVSgetdblannotations(long env, long lp, int a2, int a3, double[] a4, int a5, int a6);
  public static native int ZLVgetlongannotationdefval(long env, long lp, int a2, long[] a3);
  public static native int ZLVSgetlongannotationdefval(long env, long lp, int a2, long[] a3);
  public static native int ZLVgetlongannotationindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVSgetlongannotationindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetlongannotations(long env, long lp, int a2, int a3, long[] a4, int a5, int a6);
  public static native int ZLVSgetlongannotations(long env, long lp, int a2, int a3, long[] a4, int a5, int a6);
  public static native int ZLVgetnumdblannotations(long env, long lp);
  public static native int ZLVSgetnumdblannotations(long env, long lp);
  public static native int ZLVgetnumlongannotations(long env, long lp);
  public static native int ZLVSgetnumlongannotations(long env, long lp);
  public static native int ZLVgetnumobjs(long env, long lp);
  public static native int ZLVSgetnumobjs(long env, long lp);
  public static native int ZLVmultiobjchgattribs(long env, long lp, int a2, double a3, double a4, int a5, double a6, double a7, String a8);
  public static native int ZLVSmultiobjchgattribs(long env, long lp, int a2, double a3, double a4, int a5, double a6, double a7, String a8);
  public static native int ZLVSmultiobjgetcntinfo(long env, long lp, int a2, long[] a3, int a4);
  public static native int ZLVmultiobjgetdblinfo(long env, long lp, int a2, double[] a3, int a4);
  public static native int ZLVSmultiobjgetdblinfo(long env, long lp, int a2, double[] a3, int a4);
  public static native int ZLVSmultiobjgetdiminfo(long env, long lp, int a2, int[] a3, int a4);
  public static native int ZLVmultiobjgetindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVSmultiobjgetindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVmultiobjgetintinfo(long env, long lp, int a2, int[] a3, int a4);
  public static native int ZLVSmultiobjgetintinfo(long env, long lp, int a2, int[] a3, int a4);
  public static native int ZLVmultiobjgetlonginfo(long env, long lp, int a2, long[] a3, int a4);
  public static native int ZLVSmultiobjgetlonginfo(long env, long lp, int a2, long[] a3, int a4);
  public static native int ZLVmultiobjgetnumsolves(long env, long lp);
  public static native int ZLVSmultiobjgetnumsolves(long env, long lp);
  public static native int ZLVmultiobjgetobj(long env, long lp, int a2, double[] a3, int a4, int a5, double[] a6, double[] a7, int[] a8, double[] a9, double[] a10);
  public static native int ZLVSmultiobjgetobj(long env, long lp, int a2, double[] a3, int a4, int a5, double[] a6, double[] a7, int[] a8, double[] a9, double[] a10);
  public static native int ZLVmultiobjgetobjval(long env, long lp, int a2, double[] a3);
  public static native int ZLVSmultiobjgetobjval(long env, long lp, int a2, double[] a3);
  public static native int ZLVmultiobjgetobjvalbypriority(long env, long lp, int a2, double[] a3);
  public static native int ZLVSmultiobjgetobjvalbypriority(long env, long lp, int a2, double[] a3);
  public static native int ZLVmultiobjopt(long env, long lp, long[] a2);
  public static native int ZLVmultiobjsetobj(long env, long lp, int a2, int a3, int[] a4, double[] a5, double a6, double a7, int a8, double a9, double a10, String a11);
  public static native int ZLVSmultiobjsetobj(long env, long lp, int a2, int a3, int[] a4, double[] a5, double a6, double a7, int a8, double a9, double a10, String a11);
  public static native int ZLVnewdblannotation(long env, long lp, String a2, double a3);
  public static native int ZLVSnewdblannotation(long env, long lp, String a2, double a3);
  public static native int ZLVnewlongannotation(long env, long lp, String a2, long a3);
  public static native int ZLVSnewlongannotation(long env, long lp, String a2, long a3);
  public static native int ZLVreadcopyannotations(long env, long lp, byte[] a2);
  public static native int ZLVSreadcopyannotations(long env, long lp, byte[] a2);
  public static native int ZLVsetdblannotations(long env, long lp, int a2, int a3, int a4, int[] a5, double[] a6);
  public static native int ZLVSsetdblannotations(long env, long lp, int a2, int a3, int a4, int[] a5, double[] a6);
  public static native int ZLVsetlongannotations(long env, long lp, int a2, int a3, int a4, int[] a5, long[] a6);
  public static native int ZLVSsetlongannotations(long env, long lp, int a2, int a3, int a4, int[] a5, long[] a6);
  public static native int ZLVsetnumobjs(long env, long lp, int a2);
  public static native int ZLVSsetnumobjs(long env, long lp, int a2);
  public static native int ZLVwriteannotations(long env, long lp, byte[] a2);
  public static native int ZLVSwriteannotations(long env, long lp, byte[] a2);
  public static native int ZLVwritebendersannotation(long env, long lp, byte[] a2);
  public static native int ZLVSwritebendersannotation(long env, long lp, byte[] a2);

  // Extension group (plain width only).
  public static native int ZLVEaddabs(long env, long lp, int a2, int a3, String a4);
  public static native int ZLVEaddmaxexpr(long env, long lp, int a2, double a3, int a4, int a5, int[] a6, int[] a7, double[] a8, String a9);
  public static native int ZLVEaddminexpr(long env, long lp, int a2, double a3, int a4, int a5, int[] a6, int[] a7, double[] a8, String a9);
  public static native int ZLVEaddpwl(long env, long lp, int a2, int a3, double[] a4, int a5, double[] a6, double a7, double a8, int a9, String a10);
  public static native int ZLVEaggregatevars(long env, long lp, int a2, int a3, byte[] a4);
  public static native int ZLVEcacheNewCols(long env, long lp, int a2, double[] a3, double[] a4, double[] a5, byte[] a6, String[] a7);
  public static native int ZLVEcacheNewNZsByNZ(long env, long lp, int a2, int[] a3, int[] a4, double[] a5);
  public static native int ZLVEcacheNewRows(long env, long lp, int a2, double[] a3, byte[] a4, double[] a5, String[] a6);
  public static native int ZLVEcangetbase(long env, long lp);
  public static native int ZLVEchgqcname(long env, long lp, int a2, int[] a3, String[] a4);
  public static native int ZLVEchgsosname(long env, long lp, int a2, int[] a3, String[] a4);
  public static native int ZLVEdelgconstrs(long env, long lp, int a2, int a3, int a4);
  public static native int ZLVEencodedstrparam(long env, int a1, int[] a2);
  public static native int ZLVEfeasopt(long env, long lp, double[] a2, double[] a3, double[] a4, double[] a5, double[] a6);
  public static native int ZLVEfixparam(long env, int a1);
  public static native int ZLVEgethist(long env, long lp, int a2, int[] a3);
  public static native int ZLVEgetmaxthreads(long env);
  public static native int ZLVEgetnulbytes(long env, int[] a1);
  public static native int ZLVEgetnumgconstrs(long env, long lp, int a2);
  public static native int ZLVEgetnumprios(long env, long lp);
  public static native int ZLVEgetnumrownz(long env, long lp, int[] a2);
  public static native int ZLVEgetorigcolind(long env, long lp, int a2);
  public static native int ZLVEgetorigrowind(long env, long lp, int a2);
  public static native int ZLVEgetqualitymetrics(long env, long lp, int a2, double[] a3, int[] a4);
  public static native int ZLVEgetrootticks(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVEgetsolnpoolfilter(long env, long lp, int[] a2, double[] a3, double[] a4, int[] a5, int[] a6, double[] a7, double[] a8, int a9, int[] a10, int a11);
  public static native int ZLVEgetThreadNumber(long env);
  public static native int ZLVEismultiobj(long env, long lp);
  public static native int ZLVErangesa(long env, long lp, int a2, int a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVErunseeds(long env, long lp, int a2);
  public static native int ZLVEsetnamedef(long env, byte[] a1, int a2);
  public static native int ZLVEsetobjoffset(long env, long lp, double a2);
  public static native int ZLVEshowquality(long env, long lp, int a2);

  // Legacy callback context (env and callback data of the running call).
  public static native int ZLVcutcallbackadd(long env, long cbdata, int a2, int a3, double a4, int a5, int[] a6, double[] a7, int a8);
  public static native int ZLVScutcallbackadd(long env, long cbdata, int a2, int a3, double a4, int a5, int[] a6, double[] a7, int a8);
  public static native int ZLVcutcallbackaddlocal(long env, long cbdata, int a2, int a3, double a4, int a5, int[] a6, double[] a7);
  public static native int ZLVScutcallbackaddlocal(long env, long cbdata, int a2, int a3, double a4, int a5, int[] a6, double[] a7);
  public static native int ZLVgetcallbackbranchconstraints(long env, long cbdata, int a2, int a3, int[] a4, int[] a5, double[] a6, byte[] a7, int[] a8, int[] a9, double[] a10, int a11, int[] a12);
  public static native int ZLVSgetcallbackbranchconstraints(long env, long cbdata, int a2, int a3, int[] a4, int[] a5, double[] a6, byte[] a7, int[] a8, int[] a9, double[] a10, int a11, int[] a12);
  public static native int ZLVgetcallbackctype(long env, long cbdata, int a2, byte[] a3, int a4, int a5);
  public static native int ZLVSgetcallbackctype(long env, long cbdata, int a2, byte[] a3, int a4, int a5);
  public static native int ZLVgetcallbackgloballb(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcallbackgloballb(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcallbackglobalub(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcallbackglobalub(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcallbackincumbent(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcallbackincumbent(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcallbacklp(long env, long cbdata, int a2, long[] a3);
  public static native int ZLVSgetcallbacklp(long env, long cbdata, int a2, long[] a3);
  public static native int ZLVgetcallbacknodeintfeas(long env, long cbdata, int a2, int[] a3, int a4, int a5);
  public static native int ZLVSgetcallbacknodeintfeas(long env, long cbdata, int a2, int[] a3, int a4, int a5);
  public static native int ZLVgetcallbacknodelb(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcallbacknodelb(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcallbacknodelp(long env, long cbdata, int a2, long[] a3);
  public static native int ZLVgetcallbacknodeobjval(long env, long cbdata, int a2, double[] a3);
  public static native int ZLVSgetcallbacknodeobjval(long env, long cbdata, int a2, double[] a3);
  public static native int ZLVgetcallbacknodestat(long env, long cbdata, int a2, int[] a3);
  public static native int ZLVSgetcallbacknodestat(long env, long cbdata, int a2, int[] a3);
  public static native int ZLVgetcallbacknodeub(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcallbacknodeub(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcallbacknodex(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcallbacknodex(long env, long cbdata, int a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcallbackorder(long env, long cbdata, int a2, int[] a3, int[] a4, int a5, int a6);
  public static native int ZLVSgetcallbackorder(long env, long cbdata, int a2, int[] a3, int[] a4, int a5, int a6);
  public static native int ZLVgetcallbackpseudocosts(long env, long cbdata, int a2, double[] a3, double[] a4, int a5, int a6);
  public static native int ZLVSgetcallbackpseudocosts(long env, long cbdata, int a2, double[] a3, double[] a4, int a5, int a6);

  // Generic callback context (a0 is the context of the running call).
  public static native int ZLVcallbackaddusercuts(long ctx, int a1, int a2, double[] a3, byte[] a4, int[] a5, int[] a6, double[] a7, int[] a8, int[] a9);
  public static native int ZLVScallbackaddusercuts(long ctx, int a1, int a2, double[] a3, byte[] a4, int[] a5, int[] a6, double[] a7, int[] a8, int[] a9);
  public static native int ZLVcallbackcandidateispoint(long ctx, int[] a1);
  public static native int ZLVScallbackcandidateispoint(long ctx, int[] a1);
  public static native int ZLVcallbackcandidateisray(long ctx, int[] a1);
  public static native int ZLVScallbackcandidateisray(long ctx, int[] a1);
  public static native int ZLVcallbackexitcutloop(long ctx);
  public static native int ZLVScallbackexitcutloop(long ctx);
  public static native int ZLVcallbackgetcandidatepoint(long ctx, double[] a1, int a2, int a3, double[] a4);
  public static native int ZLVScallbackgetcandidatepoint(long ctx, double[] a1, int a2, int a3, double[] a4);
  public static native int ZLVcallbackgetcandidateray(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVScallbackgetcandidateray(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVcallbackgetgloballb(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVScallbackgetgloballb(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVcallbackgetglobalub(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVScallbackgetglobalub(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVcallbackgetincumbent(long ctx, double[] a1, int a2, int a3, double[] a4);
  public static native int ZLVScallbackgetincumbent(long ctx, double[] a1, int a2, int a3, double[] a4);
  public static native int ZLVcallbackgetinfodbl(long ctx, int a1, double[] a2);
  public static native int ZLVScallbackgetinfodbl(long ctx, int a1, double[] a2);
  public static native int ZLVcallbackgetinfoint(long ctx, int a1, int[] a2);
  public static native int ZLVScallbackgetinfoint(long ctx, int a1, int[] a2);
  public static native int ZLVcallbackgetinfolong(long ctx, int a1, long[] a2);
  public static native int ZLVScallbackgetinfolong(long ctx, int a1, long[] a2);
  public static native int ZLVcallbackgetlocallb(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVScallbackgetlocallb(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVcallbackgetlocalub(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVScallbackgetlocalub(long ctx, double[] a1, int a2, int a3);
  public static native int ZLVcallbackgetrelaxationpi(long ctx, double[] a1, int a2, int a3, double[] a4, int[] a5, int a6, int a7, double[] a8);
  public static native int ZLVScallbackgetrelaxationpi(long ctx, double[] a1, int a2, int a3, double[] a4, int[] a5, int a6, int a7, double[] a8);
  public static native int ZLVcallbackgetrelaxationpoint(long ctx, double[] a1, int a2, int a3, double[] a4);
  public static native int ZLVScallbackgetrelaxationpoint(long ctx, double[] a1, int a2, int a3, double[] a4);
  public static native int ZLVcallbackgetrelaxationstatus(long ctx, int[] a1, long a2);
  public static native int ZLVScallbackgetrelaxationstatus(long ctx, int[] a1, long a2);
  public static native int ZLVcallbackmakebranch(long ctx, int a1, int[] a2, byte[] a3, double[] a4, int a5, int a6, double[] a7, byte[] a8, int[] a9, int[] a10, double[] a11, double a12, int[] a13);
  public static native int ZLVScallbackmakebranch(long ctx, int a1, int[] a2, byte[] a3, double[] a4, int a5, int a6, double[] a7, byte[] a8, int[] a9, int[] a10, double[] a11, double a12, long[] a13);
  public static native int ZLVcallbackpostheursoln(long ctx, int a1, int[] a2, double[] a3, double a4, int a5);
  public static native int ZLVScallbackpostheursoln(long ctx, int a1, int[] a2, double[] a3, double a4, int a5);
  public static native int ZLVcallbackprunenode(long ctx);
  public static native int ZLVScallbackprunenode(long ctx);
  public static native int ZLVcallbackrejectcandidate(long ctx, int a1, int a2, double[] a3, byte[] a4, int[] a5, int[] a6, double[] a7);
  public static native int ZLVScallbackrejectcandidate(long ctx, int a1, int a2, double[] a3, byte[] a4, int[] a5, int[] a6, double[] a7);
  public static native int ZLVcallbackrejectcandidatelocal(long ctx, int a1, int a2, double[] a3, byte[] a4, int[] a5, int[] a6, double[] a7);
  public static native int ZLVScallbackrejectcandidatelocal(long ctx, int a1, int a2, double[] a3, byte[] a4, int[] a5, int[] a6, double[] a7);

  // Legacy branch natives: the Object is the new node's user handle.
  public static native int ZLVbranchcallbackbranchasZELVO(long env, long cbdata, int a2, int a3, Object a4, int[] a5);
  public static native int ZLVSbranchcallbackbranchasZELVO(long env, long cbdata, int a2, int a3, Object a4, long[] a5);
  public static native int ZLVbranchcallbackbranchbds(long env, long cbdata, int a2, int a3, int[] a4, byte[] a5, double[] a6, double a7, Object a8, int[] a9);
  public static native int ZLVSbranchcallbackbranchbds(long env, long cbdata, int a2, int a3, int[] a4, byte[] a5, double[] a6, double a7, Object a8, long[] a9);
  public static native int ZLVbranchcallbackbranchconstraints(long env, long cbdata, int a2, int a3, int a4, double[] a5, byte[] a6, int[] a7, int[] a8, double[] a9, double a10, Object a11, int[] a12);
  public static native int ZLVSbranchcallbackbranchconstraints(long env, long cbdata, int a2, int a3, int a4, double[] a5, byte[] a6, int[] a7, int[] a8, double[] a9, double a10, Object a11, long[] a12);
  public static native int ZLVbranchcallbackbranchgeneral(long env, long cbdata, int a2, int a3, int[] a4, byte[] a5, double[] a6, int a7, int a8, double[] a9, byte[] a10, int[] a11, int[] a12, double[] a13, double a14, Object a15, int[] a16);
  public static native int ZLVSbranchcallbackbranchgeneral(long env, long cbdata, int a2, int a3, int[] a4, byte[] a5, double[] a6, int a7, int a8, double[] a9, byte[] a10, int[] a11, int[] a12, double[] a13, double a14, Object a15, long[] a16);


  // Names of MIP, pool, network, quadratic and annotation items.
  public static native String ZLVgetindconstrname(long env, long lp, int index, int[] status);
  public static native String ZLVgetsolnpoolfiltername(long env, long lp, int index, int[] status);
  public static native String ZLVgetsolnpoolsolnname(long env, long lp, int index, int[] status);
  public static native String ZLVgetqconstrname(long env, long lp, int index, int[] status);
  public static native String[] ZLVgetmipstartname(long env, long lp, int first, int last, int[] status);
  public static native String[] ZLVgetsosname(long env, long lp, int first, int last, int[] status);
  public static native String[] ZLVNETgetarcname(long env, long net, int first, int last, int[] status);
  public static native String[] ZLVNETgetnodename(long env, long net, int first, int last, int[] status);
  public static native int ZLVNETgetprobname(long env, long net, String[] name);
  public static native int ZLVgetdblannotationname(long env, long lp, int index, String[] name);
  public static native int ZLVgetlongannotationname(long env, long lp, int index, String[] name);
  public static native int ZLVmultiobjgetname(long env, long lp, int index, String[] name);

  // Extension natives of their own shape.
  public static native double ZLVEgetbigreal(long env);
  public static native double ZLVEobjfromx(long lp, double[] x);
  public static native int ZLVEgetprobstats(long env, long lp,
      int[] s0,
      int[] s1,
      int[] s2,
      int[] s3,
      int[] s4,
      int[] s5,
      int[] s6,
      int[] s7,
      int[] s8,
      int[] s9,
      int[] s10,
      int[] s11,
      int[] s12,
      int[] s13,
      int[] s14,
      int[] s15,
      int[] s16,
      int[] s17,
      int[] s18,
      int[] s19,
      int[] s20,
      int[] s21,
      int[] s22,
      int[] s23,
      int[] s24,
      int[] s25,
      int[] s26,
      int[] s27,
      int[] s28,
      int[] s29,
      int[] s30,
      int[] s31,
      int[] s32,
      int[] s33,
      double[] s34,
      double[] s35,
      double[] s36,
      double[] s37,
      double[] s38,
      double[] s39,
      double[] s40,
      double[] s41,
      double[] s42,
      double[] s43,
      double[] s44,
      double[] s45,
      double[] s46,
      double[] s47,
      double[] s48,
      double[] s49,
      double[] s50,
      double[] s51,
      double[] s52,
      double[] s53,
      double[] s54,
      double[] s55,
      double[] s56,
      double[] s57,
      double[] s58,
      double[] s59,
      double[] s60,
      double[] s61,
      double[] s62,
      double[] s63,
      int[] s64,
      int[] s65,
      int[] s66,
      int[] s67,
      int[] s68,
      int[] s69,
      int[] s70,
      int[] s71,
      int[] s72,
      int[] s73,
      int[] s74,
      int[] s75,
      int[] s76,
      int[] s77,
      int[] s78,
      int[] s79,
      int[] s80,
      int[] s81,
      int[] s82,
      int[] s83,
      int[] s84);

  // Legacy callbacks: registration, queries, message destinations.
  public static native int ZLVsetlpcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetnetcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetmipcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetbranchcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetbranchnosolncallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetnodecallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetheuristiccallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetsolvecallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetincumbentcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetdeletenodecallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetinfocallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsettuningcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetusercutcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVsetlazyconstraintcallbackfunc(long env, Object callback, Object handle);
  public static native int ZLVgetlpcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetnetcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetmipcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetbranchcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetbranchnosolncallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetnodecallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetheuristiccallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetsolvecallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetincumbentcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetdeletenodecallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetusercutcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVgetlazyconstraintcallbackfunc(long env, Object[] callback, Object[] handle);
  public static native int ZLVaddfuncdest(long env, long chan, Object handle, Object callback);
  public static native int ZLVdelfuncdest(long env, long chan, Object handle, Object callback);

  // Information families of the legacy callback context, one overload per
  // element type of the result.
  public static native int ZLVgetcallbackinfo(long env, long cbdata, int wherefrom, int which, Object[] out);
  public static native int ZLVgetcallbackinfo(long env, long cbdata, int wherefrom, int which, int[] out);
  public static native int ZLVgetcallbackinfo(long env, long cbdata, int wherefrom, int which, long[] out);
  public static native int ZLVgetcallbackinfo(long env, long cbdata, int wherefrom, int which, double[] out);
  public static native int ZLVgetcallbacknodeinfo(long env, long cbdata, int wherefrom, int node, int which, Object[] out);
  public static native int ZLVgetcallbacknodeinfo(long env, long cbdata, int wherefrom, int node, int which, int[] out);
  public static native int ZLVgetcallbacknodeinfo(long env, long cbdata, int wherefrom, int node, int which, long[] out);
  public static native int ZLVgetcallbacknodeinfo(long env, long cbdata, int wherefrom, int node, int which, double[] out);
  public static native int ZLVSgetcallbacknodeinfo(long env, long cbdata, int wherefrom, long node, int which, Object[] out);
  public static native int ZLVSgetcallbacknodeinfo(long env, long cbdata, int wherefrom, long node, int which, int[] out);
  public static native int ZLVSgetcallbacknodeinfo(long env, long cbdata, int wherefrom, long node, int which, long[] out);
  public static native int ZLVSgetcallbacknodeinfo(long env, long cbdata, int wherefrom, long node, int which, double[] out);
  public static native int ZLVgetcallbackseqinfo(long env, long cbdata, int wherefrom, int seq, int which, Object[] out);
  public static native int ZLVgetcallbackseqinfo(long env, long cbdata, int wherefrom, int seq, int which, int[] out);
  public static native int ZLVgetcallbackseqinfo(long env, long cbdata, int wherefrom, int seq, int which, long[] out);
  public static native int ZLVgetcallbackseqinfo(long env, long cbdata, int wherefrom, int seq, int which, double[] out);
  public static native int ZLVSgetcallbackseqinfo(long env, long cbdata, int wherefrom, long seq, int which, Object[] out);
  public static native int ZLVSgetcallbackseqinfo(long env, long cbdata, int wherefrom, long seq, int which, int[] out);
  public static native int ZLVSgetcallbackseqinfo(long env, long cbdata, int wherefrom, long seq, int which, long[] out);
  public static native int ZLVSgetcallbackseqinfo(long env, long cbdata, int wherefrom, long seq, int which, double[] out);
  public static native int ZLVgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, Object[] out);
  public static native int ZLVgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, int[] out);
  public static native int ZLVgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, long[] out);
  public static native int ZLVgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, double[] out);
  public static native int ZLVSgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, Object[] out);
  public static native int ZLVSgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, int[] out);
  public static native int ZLVSgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, long[] out);
  public static native int ZLVSgetcallbacksosinfo(long env, long cbdata, int wherefrom, int sos, int member, int which, double[] out);
  public static native int ZLVgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, Object[] out);
  public static native int ZLVgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, int[] out);
  public static native int ZLVgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, long[] out);
  public static native int ZLVgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, double[] out);
  public static native int ZLVSgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, Object[] out);
  public static native int ZLVSgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, int[] out);
  public static native int ZLVSgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, long[] out);
  public static native int ZLVSgetcallbackindicatorinfo(long env, long cbdata, int wherefrom, int ind, int which, double[] out);

  // User handles, generic and model-assistance callbacks.
  public static native int ZLVScallbacksetuserhandle(long env, long cbdata, int wherefrom, Object handle, Object[] previous);
  public static native int ZLVScallbacksetnodeuserhandle(long env, long cbdata, int wherefrom, long node, Object handle,
      Object[] previous);
  public static native int setGenericCallback(long env, long lp, Object callback, long contextMask);
  public static native int setModelAsstCallback(long env, long lp, Object callback);
  public static native void ZLVcallbackabort(long ctx);
  public static native void ZLVScallbackabort(long ctx);

  // Cells, terminate flag, thread hooks.
  public static native long newNativeInt();
  public static native void deleteNativeInt(long cell);
  public static native void setNativeInt(long cell, int v);
  public static native int getNativeInt(long cell);
  public static native int ZLVsetterminate(long env, long cell);
  public static native int threadInit(long env);

  // ---- the other natives of the regular shape, by family ----
  // environment, channels, parameters, parameter sets, tuning
  public static native int ZLVdisconnectchannel(long env, long channel);
  public static native int ZLVSdisconnectchannel(long env, long channel);
  public static native int ZLVSflushchannel(long env, long channel);
  public static native int ZLVflushstdchannels(long env);
  public static native int ZLVSflushstdchannels(long env);
  public static native int ZLVSgetchannels(long env, long[] a1, long[] a2, long[] a3, long[] a4);
  public static native int ZLVSgetchgparam(long env, int[] a1, int[] a2, int a3, int[] a4);
  public static native int ZLVSgetdblparam(long env, int a1, double[] a2);
  public static native int ZLVSgetdettime(long env, double[] a1);
  public static native int ZLVSgetlongparam(long env, int a1, long[] a2);
  public static native int ZLVgetnumcores(long env, int[] a1);
  public static native int ZLVSgetnumcores(long env, int[] a1);
  public static native int ZLVgetparamhiername(long env, int a1, byte[] a2);
  public static native int ZLVSgetparamhiername(long env, int a1, byte[] a2);
  public static native int ZLVgetparamname(long env, int a1, byte[] a2);
  public static native int ZLVgetparamnum(long env, byte[] a1, int[] a2);
  public static native int ZLVSgetparamnum(long env, byte[] a1, int[] a2);
  public static native int ZLVgetparamtype(long env, int a1, int[] a2);
  public static native int ZLVSgetparamtype(long env, int a1, int[] a2);
  public static native int ZLVSgettime(long env, double[] a1);
  public static native int ZLVinfodblparam(long env, int a1, double[] a2, double[] a3, double[] a4);
  public static native int ZLVSinfodblparam(long env, int a1, double[] a2, double[] a3, double[] a4);
  public static native int ZLVSinfointparam(long env, int a1, int[] a2, int[] a3, int[] a4);
  public static native int ZLVinfolongparam(long env, int a1, long[] a2, long[] a3, long[] a4);
  public static native int ZLVSinfolongparam(long env, int a1, long[] a2, long[] a3, long[] a4);
  public static native int ZLVinfostrparam(long env, int a1, byte[] a2);
  public static native int ZLVSmsgstr(long channel, String a1);
  public static native int ZLVparamsetadddbl(long env, long set, int a2, double a3);
  public static native int ZLVSparamsetadddbl(long env, long set, int a2, double a3);
  public static native int ZLVSparamsetaddint(long env, long set, int a2, int a3);
  public static native int ZLVparamsetaddlong(long env, long set, int a2, long a3);
  public static native int ZLVSparamsetaddlong(long env, long set, int a2, long a3);
  public static native int ZLVparamsetaddstr(long env, long set, int a2, byte[] a3);
  public static native int ZLVSparamsetaddstr(long env, long set, int a2, byte[] a3);
  public static native int ZLVSparamsetapply(long env, long set);
  public static native int ZLVparamsetcopy(long env, long set, long a2);
  public static native int ZLVSparamsetcopy(long env, long set, long a2);
  public static native long ZLVSparamsetcreate(long env, int[] status);
  public static native int ZLVparamsetdel(long env, long set, int a2);
  public static native int ZLVSparamsetdel(long env, long set, int a2);
  public static native int ZLVSparamsetfree(long env, long[] a1);
  public static native int ZLVparamsetgetdbl(long env, long set, int a2, double[] a3);
  public static native int ZLVSparamsetgetdbl(long env, long set, int a2, double[] a3);
  public static native int ZLVparamsetgetids(long env, long set, int[] a2, int[] a3, int a4, int[] a5);
  public static native int ZLVSparamsetgetids(long env, long set, int[] a2, int[] a3, int a4, int[] a5);
  public static native int ZLVSparamsetgetint(long env, long set, int a2, int[] a3);
  public static native int ZLVparamsetgetlong(long env, long set, int a2, long[] a3);
  public static native int ZLVSparamsetgetlong(long env, long set, int a2, long[] a3);
  public static native int ZLVparamsetgetstr(long env, long set, int a2, byte[] a3);
  public static native int ZLVSparamsetgetstr(long env, long set, int a2, byte[] a3);
  public static native int ZLVparamsetreadcopy(long env, long set, byte[] a2);
  public static native int ZLVSparamsetreadcopy(long env, long set, byte[] a2);
  public static native int ZLVSparamsetwrite(long env, long set, byte[] a2);
  public static native int ZLVSreadcopyparam(long env, byte[] a1);
  public static native int ZLVSsetdblparam(long env, int a1, double a2);
  public static native int ZLVSsetdefaults(long env);
  public static native int ZLVSsetintparam(long env, int a1, int a2);
  public static native int ZLVSsetlogfilename(long env, byte[] a1, String a2);
  public static native int ZLVSsetlongparam(long env, int a1, long a2);
  public static native int ZLVStuneparam(long env, long lp, int a2, int[] a3, int[] a4, int a5, int[] a6, double[] a7, int a8, int[] a9, byte[][] a10, int[] a11);
  public static native int ZLVtuneparamprobset(long env, int a1, byte[][] a2, byte[][] a3, int a4, int[] a5, int[] a6, int a7, int[] a8, double[] a9, int a10, int[] a11, byte[][] a12, int[] a13);
  public static native int ZLVStuneparamprobset(long env, int a1, byte[][] a2, byte[][] a3, int a4, int[] a5, int[] a6, int a7, int[] a8, double[] a9, int a10, int[] a11, byte[][] a12, int[] a13);
  public static native int ZLVSwriteparam(long env, byte[] a1);

  // problem building and change
  public static native int ZLVaddcols(long env, long lp, int a2, int a3, double[] a4, int[] a5, int[] a6, double[] a7, double[] a8, double[] a9, String[] a10);
  public static native int ZLVaddpwl(long env, long lp, int a2, int a3, double a4, double a5, int a6, double[] a7, double[] a8, String a9);
  public static native int ZLVSaddpwl(long env, long lp, int a2, int a3, double a4, double a5, int a6, double[] a7, double[] a8, String a9);
  public static native int ZLVaddrows(long env, long lp, int a2, int a3, int a4, double[] a5, byte[] a6, int[] a7, int[] a8, double[] a9, String[] a10, String[] a11);
  public static native int ZLVchgbds(long env, long lp, int a2, int[] a3, byte[] a4, double[] a5);
  public static native int ZLVSchgbds(long env, long lp, int a2, int[] a3, byte[] a4, double[] a5);
  public static native int ZLVchgcoef(long env, long lp, int a2, int a3, double a4);
  public static native int ZLVSchgcoef(long env, long lp, int a2, int a3, double a4);
  public static native int ZLVchgcoeflist(long env, long lp, int a2, int[] a3, int[] a4, double[] a5);
  public static native int ZLVSchgcoeflist(long env, long lp, int a2, int[] a3, int[] a4, double[] a5);
  public static native int ZLVchgname(long env, long lp, int a2, int a3, String a4);
  public static native int ZLVSchgobj(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVchgobjoffset(long env, long lp, double a2);
  public static native int ZLVSchgobjoffset(long env, long lp, double a2);
  public static native int ZLVchgobjsen(long env, long lp, int a2);
  public static native int ZLVSchgobjsen(long env, long lp, int a2);
  public static native int ZLVchgprobname(long env, long lp, String a2);
  public static native int ZLVchgprobtype(long env, long lp, int a2);
  public static native int ZLVSchgprobtype(long env, long lp, int a2);
  public static native int ZLVchgrhs(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVSchgrhs(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVchgrngval(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVSchgrngval(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVchgrowname(long env, long lp, int a2, int[] a3, String[] a4);
  public static native int ZLVchgsense(long env, long lp, int a2, int[] a3, byte[] a4);
  public static native int ZLVSchgsense(long env, long lp, int a2, int[] a3, byte[] a4);
  public static native int ZLVcleanup(long env, long lp, double a2);
  public static native int ZLVScleanup(long env, long lp, double a2);
  public static native long ZLVScloneprob(long env, long lp, int[] status);
  public static native int ZLVcompletelp(long env, long lp);
  public static native int ZLVScompletelp(long env, long lp);
  public static native int ZLVScopylp(long env, long lp, int a2, int a3, int a4, double[] a5, double[] a6, byte[] a7, int[] a8, int[] a9, int[] a10, double[] a11, double[] a12, double[] a13, double[] a14);
  public static native int ZLVScopylpwnames(long env, long lp, int a2, int a3, int a4, double[] a5, double[] a6, byte[] a7, int[] a8, int[] a9, int[] a10, double[] a11, double[] a12, double[] a13, double[] a14, String[] a15, String[] a16);
  public static native int ZLVcopynettolp(long env, long lp, long net);
  public static native int ZLVScopynettolp(long env, long lp, long net);
  public static native int ZLVcopyobjname(long env, long lp, String a2);
  public static native int ZLVScopyobjname(long env, long lp, String a2);
  public static native int ZLVcopyprotected(long env, long lp, int a2, int[] a3);
  public static native int ZLVScopyprotected(long env, long lp, int a2, int[] a3);
  public static native long ZLVScreateprob(long env, int[] status, String a2);
  public static native int ZLVdelcols(long env, long lp, int a2, int a3);
  public static native int ZLVSdelcols(long env, long lp, int a2, int a3);
  public static native int ZLVdelnames(long env, long lp);
  public static native int ZLVSdelnames(long env, long lp);
  public static native int ZLVdelpwl(long env, long lp, int a2, int a3);
  public static native int ZLVSdelpwl(long env, long lp, int a2, int a3);
  public static native int ZLVdelrows(long env, long lp, int a2, int a3);
  public static native int ZLVSdelrows(long env, long lp, int a2, int a3);
  public static native int ZLVdelsetcols(long env, long lp, int[] a2);
  public static native int ZLVSdelsetcols(long env, long lp, int[] a2);
  public static native int ZLVdelsetpwl(long env, long lp, int[] a2);
  public static native int ZLVSdelsetpwl(long env, long lp, int[] a2);
  public static native int ZLVdelsetrows(long env, long lp, int[] a2);
  public static native int ZLVSdelsetrows(long env, long lp, int[] a2);
  public static native int ZLVSfreeprob(long env, long[] a1);
  public static native int ZLVnewrows(long env, long lp, int a2, double[] a3, byte[] a4, double[] a5, String[] a6);

  // problem queries
  public static native int ZLVgetcoef(long env, long lp, int a2, int a3, double[] a4);
  public static native int ZLVSgetcoef(long env, long lp, int a2, int a3, double[] a4);
  public static native int ZLVSgetcols(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7, int a8, int a9);
  public static native int ZLVgetlb(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetlb(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetnumcols(long env, long lp);
  public static native int ZLVgetnumnz(long env, long lp);
  public static native int ZLVSgetnumnz(long env, long lp);
  public static native int ZLVgetnumpwl(long env, long lp);
  public static native int ZLVSgetnumpwl(long env, long lp);
  public static native int ZLVSgetnumrows(long env, long lp);
  public static native int ZLVSgetobj(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetobjoffset(long env, long lp, double[] a2);
  public static native int ZLVSgetobjoffset(long env, long lp, double[] a2);
  public static native int ZLVgetobjsen(long env, long lp);
  public static native int ZLVSgetobjsen(long env, long lp);
  public static native int ZLVgetprobtype(long env, long lp);
  public static native int ZLVSgetprobtype(long env, long lp);
  public static native int ZLVgetprotected(long env, long lp, int[] a2, int[] a3, int a4, int[] a5);
  public static native int ZLVSgetprotected(long env, long lp, int[] a2, int[] a3, int a4, int[] a5);
  public static native int ZLVgetpwl(long env, long lp, int a2, int[] a3, int[] a4, double[] a5, double[] a6, int[] a7, double[] a8, double[] a9, int a10, int[] a11);
  public static native int ZLVSgetpwl(long env, long lp, int a2, int[] a3, int[] a4, double[] a5, double[] a6, int[] a7, double[] a8, double[] a9, int a10, int[] a11);
  public static native int ZLVgetpwlindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVSgetpwlindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetrhs(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetrhs(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetrngval(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetrngval(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetrowindex(long env, long lp, String a2, int[] a3);
  public static native int ZLVgetrows(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7, int a8, int a9);
  public static native int ZLVSgetrows(long env, long lp, int[] a2, int[] a3, int[] a4, double[] a5, int a6, int[] a7, int a8, int a9);
  public static native int ZLVgetsense(long env, long lp, byte[] a2, int a3, int a4);
  public static native int ZLVSgetsense(long env, long lp, byte[] a2, int a3, int a4);
  public static native int ZLVgetub(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetub(long env, long lp, double[] a2, int a3, int a4);

  // optimisers, solutions, quality, presolve and crushing
  public static native int ZLVbaropt(long env, long lp);
  public static native int ZLVSbaropt(long env, long lp);
  public static native int ZLVbasicpresolve(long env, long lp, double[] a2, double[] a3, int[] a4);
  public static native int ZLVSbasicpresolve(long env, long lp, double[] a2, double[] a3, int[] a4);
  public static native int ZLVcheckdfeas(long env, long lp, int[] a2);
  public static native int ZLVScheckdfeas(long env, long lp, int[] a2);
  public static native int ZLVcheckpfeas(long env, long lp, int[] a2);
  public static native int ZLVScheckpfeas(long env, long lp, int[] a2);
  public static native int ZLVchecksoln(long env, long lp, int[] a2);
  public static native int ZLVSchecksoln(long env, long lp, int[] a2);
  public static native int ZLVcrushform(long env, long lp, int a2, int[] a3, double[] a4, int[] a5, double[] a6, int[] a7, double[] a8);
  public static native int ZLVScrushform(long env, long lp, int a2, int[] a3, double[] a4, int[] a5, double[] a6, int[] a7, double[] a8);
  public static native int ZLVcrushpi(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVScrushpi(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVcrushx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVScrushx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVdjfrompi(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSdjfrompi(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSdualopt(long env, long lp);
  public static native int ZLVfreepresolve(long env, long lp);
  public static native int ZLVSfreepresolve(long env, long lp);
  public static native int ZLVgetax(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetax(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetbaritcnt(long env, long lp);
  public static native long ZLVSgetbaritcnt(long env, long lp);
  public static native int ZLVgetcolinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetcolinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVgetcrossdexchcnt(long env, long lp);
  public static native long ZLVSgetcrossdexchcnt(long env, long lp);
  public static native int ZLVgetcrossdpushcnt(long env, long lp);
  public static native long ZLVSgetcrossdpushcnt(long env, long lp);
  public static native int ZLVgetcrosspexchcnt(long env, long lp);
  public static native long ZLVSgetcrosspexchcnt(long env, long lp);
  public static native int ZLVgetcrossppushcnt(long env, long lp);
  public static native long ZLVSgetcrossppushcnt(long env, long lp);
  public static native int ZLVgetdblquality(long env, long lp, double[] a2, int a3);
  public static native int ZLVSgetdblquality(long env, long lp, double[] a2, int a3);
  public static native int ZLVgetdj(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetdj(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetdsbcnt(long env, long lp);
  public static native int ZLVSgetdsbcnt(long env, long lp);
  public static native int ZLVgetintquality(long env, long lp, int[] a2, int a3);
  public static native int ZLVSgetintquality(long env, long lp, int[] a2, int a3);
  public static native int ZLVgetitcnt(long env, long lp);
  public static native int ZLVgetmethod(long env, long lp);
  public static native int ZLVSgetmethod(long env, long lp);
  public static native int ZLVSgetobjval(long env, long lp, double[] a2);
  public static native int ZLVgetphase1cnt(long env, long lp);
  public static native long ZLVSgetphase1cnt(long env, long lp);
  public static native int ZLVgetpi(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetpi(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVgetprestat(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, int[] a6);
  public static native int ZLVSgetprestat(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, int[] a6);
  public static native int ZLVgetpsbcnt(long env, long lp);
  public static native int ZLVSgetpsbcnt(long env, long lp);
  public static native int ZLVgetredlp(long env, long lp, long[] a2);
  public static native int ZLVSgetredlp(long env, long lp, long[] a2);
  public static native int ZLVgetrowinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVSgetrowinfeas(long env, long lp, double[] a2, double[] a3, int a4, int a5);
  public static native int ZLVgetsiftitcnt(long env, long lp);
  public static native long ZLVSgetsiftitcnt(long env, long lp);
  public static native int ZLVgetsiftphase1cnt(long env, long lp);
  public static native long ZLVSgetsiftphase1cnt(long env, long lp);
  public static native int ZLVgetslack(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetslack(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVSgetstat(long env, long lp);
  public static native int ZLVSgetx(long env, long lp, double[] a2, int a3, int a4);
  public static native int ZLVhybbaropt(long env, long lp, int a2);
  public static native int ZLVShybbaropt(long env, long lp, int a2);
  public static native int ZLVhybnetopt(long env, long lp, int a2);
  public static native int ZLVShybnetopt(long env, long lp, int a2);
  public static native int ZLVSlpopt(long env, long lp);
  public static native int ZLVpreaddrows(long env, long lp, int a2, int a3, double[] a4, byte[] a5, int[] a6, int[] a7, double[] a8, String[] a9);
  public static native int ZLVprechgobj(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVSprechgobj(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVpresolve(long env, long lp, int a2);
  public static native int ZLVSpresolve(long env, long lp, int a2);
  public static native int ZLVSprimopt(long env, long lp);
  public static native int ZLVsiftopt(long env, long lp);
  public static native int ZLVSsiftopt(long env, long lp);
  public static native int ZLVslackfromx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSslackfromx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVsolninfo(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5);
  public static native int ZLVSsolninfo(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5);
  public static native int ZLVSsolution(long env, long lp, int[] a2, double[] a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVuncrushform(long env, long lp, int a2, int[] a3, double[] a4, int[] a5, double[] a6, int[] a7, double[] a8);
  public static native int ZLVSuncrushform(long env, long lp, int a2, int[] a3, double[] a4, int[] a5, double[] a6, int[] a7, double[] a8);
  public static native int ZLVuncrushpi(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSuncrushpi(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVuncrushx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSuncrushx(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVunscaleprob(long env, long lp);
  public static native int ZLVSunscaleprob(long env, long lp);

  // bases and advanced simplex
  public static native int ZLVbinvacol(long env, long lp, int a2, double[] a3);
  public static native int ZLVSbinvacol(long env, long lp, int a2, double[] a3);
  public static native int ZLVbinvarow(long env, long lp, int a2, double[] a3);
  public static native int ZLVSbinvarow(long env, long lp, int a2, double[] a3);
  public static native int ZLVbinvcol(long env, long lp, int a2, double[] a3);
  public static native int ZLVSbinvcol(long env, long lp, int a2, double[] a3);
  public static native int ZLVSbinvrow(long env, long lp, int a2, double[] a3);
  public static native int ZLVbtran(long env, long lp, double[] a2);
  public static native int ZLVSbtran(long env, long lp, double[] a2);
  public static native int ZLVScopybase(long env, long lp, int[] a2, int[] a3);
  public static native int ZLVcopybasednorms(long env, long lp, int[] a2, int[] a3, double[] a4);
  public static native int ZLVScopybasednorms(long env, long lp, int[] a2, int[] a3, double[] a4);
  public static native int ZLVcopydnorms(long env, long lp, double[] a2, int[] a3, int a4);
  public static native int ZLVScopydnorms(long env, long lp, double[] a2, int[] a3, int a4);
  public static native int ZLVcopypnorms(long env, long lp, double[] a2, double[] a3, int a4);
  public static native int ZLVScopypnorms(long env, long lp, double[] a2, double[] a3, int a4);
  public static native int ZLVcopystart(long env, long lp, int[] a2, int[] a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVScopystart(long env, long lp, int[] a2, int[] a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVdratio(long env, long lp, int[] a2, int a3, double[] a4, double[] a5, int[] a6, int[] a7, int[] a8, int[] a9);
  public static native int ZLVSdratio(long env, long lp, int[] a2, int a3, double[] a4, double[] a5, int[] a6, int[] a7, int[] a8, int[] a9);
  public static native int ZLVdualfarkas(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSdualfarkas(long env, long lp, double[] a2, double[] a3);
  public static native int ZLVSftran(long env, long lp, double[] a2);
  public static native int ZLVSgetbase(long env, long lp, int[] a2, int[] a3);
  public static native int ZLVgetbasednorms(long env, long lp, int[] a2, int[] a3, double[] a4);
  public static native int ZLVSgetbasednorms(long env, long lp, int[] a2, int[] a3, double[] a4);
  public static native int ZLVgetbhead(long env, long lp, int[] a2, double[] a3);
  public static native int ZLVSgetbhead(long env, long lp, int[] a2, double[] a3);
  public static native int ZLVgetdnorms(long env, long lp, double[] a2, int[] a3, int[] a4);
  public static native int ZLVSgetdnorms(long env, long lp, double[] a2, int[] a3, int[] a4);
  public static native int ZLVgetgrad(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVSgetgrad(long env, long lp, int a2, int[] a3, double[] a4);
  public static native int ZLVgetijdiv(long env, long lp, int[] a2, int[] a3);
  public static native int ZLVSgetijdiv(long env, long lp, int[] a2, int[] a3);
  public static native int ZLVgetijrow(long env, long lp, int a2, int a3, int[] a4);
  public static native int ZLVSgetijrow(long env, long lp, int a2, int a3, int[] a4);
  public static native int ZLVgetpnorms(long env, long lp, double[] a2, double[] a3, int[] a4);
  public static native int ZLVSgetpnorms(long env, long lp, double[] a2, double[] a3, int[] a4);
  public static native int ZLVgetray(long env, long lp, double[] a2);
  public static native int ZLVSgetray(long env, long lp, double[] a2);
  public static native int ZLVgetweight(long env, long lp, int a2, int[] a3, int[] a4, double[] a5, double[] a6, int a7);
  public static native int ZLVSgetweight(long env, long lp, int a2, int[] a3, int[] a4, double[] a5, double[] a6, int a7);
  public static native int ZLVkilldnorms(long lp);
  public static native int ZLVSkilldnorms(long lp);
  public static native int ZLVkillpnorms(long lp);
  public static native int ZLVSkillpnorms(long lp);
  public static native int ZLVmdleave(long env, long lp, int[] a2, int a3, double[] a4, double[] a5);
  public static native int ZLVSmdleave(long env, long lp, int[] a2, int a3, double[] a4, double[] a5);
  public static native int ZLVpivot(long env, long lp, int a2, int a3, int a4);
  public static native int ZLVSpivot(long env, long lp, int a2, int a3, int a4);
  public static native int ZLVpivotin(long env, long lp, int[] a2, int a3);
  public static native int ZLVSpivotin(long env, long lp, int[] a2, int a3);
  public static native int ZLVpivotout(long env, long lp, int[] a2, int a3);
  public static native int ZLVSpivotout(long env, long lp, int[] a2, int a3);
  public static native int ZLVpratio(long env, long lp, int[] a2, int a3, double[] a4, double[] a5, int[] a6, int[] a7, int[] a8, int[] a9, int[] a10, int[] a11);
  public static native int ZLVSpratio(long env, long lp, int[] a2, int a3, double[] a4, double[] a5, int[] a6, int[] a7, int[] a8, int[] a9, int[] a10, int[] a11);
  public static native int ZLVsetphase2(long env, long lp);
  public static native int ZLVSsetphase2(long env, long lp);
  public static native int ZLVstrongbranch(long env, long lp, int[] a2, int a3, double[] a4, double[] a5, int a6);
  public static native int ZLVSstrongbranch(long env, long lp, int[] a2, int a3, double[] a4, double[] a5, long a6);
  public static native int ZLVtightenbds(long env, long lp, int a2, int[] a3, byte[] a4, double[] a5);
  public static native int ZLVStightenbds(long env, long lp, int a2, int[] a3, byte[] a4, double[] a5);

  // sensitivity, conflicts, feasibility relaxation, robust
  public static native int ZLVboundsa(long env, long lp, int a2, int a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVSboundsa(long env, long lp, int a2, int a3, double[] a4, double[] a5, double[] a6, double[] a7);
  public static native int ZLVfeasopt(long env, long lp, double[] a2, double[] a3, double[] a4, double[] a5);
  public static native int ZLVSfeasopt(long env, long lp, double[] a2, double[] a3, double[] a4, double[] a5);
  public static native int ZLVfeasoptext(long env, long lp, int a2, int a3, double[] a4, int[] a5, int[] a6, byte[] a7);
  public static native int ZLVSfeasoptext(long env, long lp, int a2, int a3, double[] a4, int[] a5, int[] a6, byte[] a7);
  public static native int ZLVSgetconflict(long env, long lp, int[] a2, int[] a3, int[] a4, int[] a5, int[] a6, int[] a7, int[] a8);
  public static native int ZLVgetconflictext(long env, long lp, int[] a2, int a3, int a4);
  public static native int ZLVSgetconflictext(long env, long lp, int[] a2, int a3, int a4);
  public static native int ZLVgetconflictgroups(long env, long lp, int[] a2, double[] a3, int[] a4, int[] a5, byte[] a6, int a7, int[] a8, int a9, int a10);
  public static native int ZLVSgetconflictgroups(long env, long lp, int[] a2, double[] a3, int[] a4, int[] a5, byte[] a6, int a7, int[] a8, int a9, int a10);
  public static native int ZLVgetconflictnumgroups(long env, long lp);
  public static native int ZLVSgetconflictnumgroups(long env, long lp);
  public static native int ZLVgetconflictnumpasses(long env, long lp);
  public static native long ZLVSgetconflictnumpasses(long env, long lp);
  public static native int ZLVSobjsa(long env, long lp, int a2, int a3, double[] a4, double[] a5);
  public static native int ZLVSrefineconflict(long env, long lp, int[] a2, int[] a3);
  public static native int ZLVrefineconflictext(long env, long lp, int a2, int a3, double[] a4, int[] a5, int[] a6, byte[] a7);
  public static native int ZLVSrefineconflictext(long env, long lp, int a2, int a3, double[] a4, int[] a5, int[] a6, byte[] a7);
  public static native int ZLVSrhssa(long env, long lp, int a2, int a3, double[] a4, double[] a5);
  public static native int ZLVrobustopt(long env, long lp, long a2, long a3, double a4, double[] a5);
  public static native int ZLVSrobustopt(long env, long lp, long a2, long a3, double a4, double[] a5);

  // files
  public static native int ZLVclpwrite(long env, long lp, byte[] a2);
  public static native int ZLVSclpwrite(long env, long lp, byte[] a2);
  public static native int ZLVdperwrite(long env, long lp, byte[] a2, double a3);
  public static native int ZLVSdperwrite(long env, long lp, byte[] a2, double a3);
  public static native int ZLVdualwrite(long env, long lp, byte[] a2, double[] a3);
  public static native int ZLVSdualwrite(long env, long lp, byte[] a2, double[] a3);
  public static native int ZLVembwrite(long env, long lp, byte[] a2);
  public static native int ZLVSembwrite(long env, long lp, byte[] a2);
  public static native int ZLVSmbasewrite(long env, long lp, byte[] a2);
  public static native int ZLVpperwrite(long env, long lp, byte[] a2, double a3);
  public static native int ZLVSpperwrite(long env, long lp, byte[] a2, double a3);
  public static native int ZLVpreslvwrite(long env, long lp, byte[] a2, double[] a3);
  public static native int ZLVSpreslvwrite(long env, long lp, byte[] a2, double[] a3);
  public static native int ZLVSreadcopybase(long env, long lp, byte[] a2);
  public static native int ZLVSreadcopyprob(long env, long lp, byte[] a2, byte[] a3);
  public static native int ZLVreadcopysol(long env, long lp, byte[] a2);
  public static native int ZLVSreadcopysol(long env, long lp, byte[] a2);
  public static native int ZLVreadcopystartinfo(long env, long lp, byte[] a2);
  public static native int ZLVSreadcopystartinfo(long env, long lp, byte[] a2);
  public static native int ZLVsolwrite(long env, long lp, byte[] a2);
  public static native int ZLVSsolwrite(long env, long lp, byte[] a2);
  public static native int ZLVSwriteprob(long env, long lp, byte[] a2, byte[] a3);

  // ---- natives of their own shape ----
  public static native void ZLVinitialize();
  public static native void ZLVSinitialize();
  public static native void ZLVfinalize();
  public static native void ZLVSfinalize();
  public static native long ZLVSgetstatstring(long env, int code, byte[] buffer);
  public static native String ZLVgetpwlname(long env, long lp, int index, int[] status);
}
