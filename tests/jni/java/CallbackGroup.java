import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import qelt.zelvo.Zelvo;
import qelt.zelvo.ZelvoTest;

/** Legacy, generic and model-assistance callbacks into Java on the knapsack, at 4 threads. */
public class CallbackGroup {
  static final int THREADS = 1067, DATACHECK = 1056, PREIND = 1030;
  static final long LOCAL_PROGRESS = 8, RELAXATION = 64, BRANCHING = 128;

  public static void main(String[] args) {
    generic();
    genericFailures();
    legacyBranching(true);
    legacyBranching(false);
    mipKindHandles();
    wideSequenceHandles();
    legacyPoints();
    exceptionForTheCaller();
    closeInsideACallback();
    messages();
    modelAssistance();
    foreign();
    long[] hooks = new long[3], tramp = new long[2];
    ZelvoTest.threadHookCounts(hooks);
    ZelvoTest.testTrampolineAttaches(tramp);
    Check.eq("every hook attach detached", hooks[0], hooks[1]);
    Check.eq("every trampoline attach detached", tramp[0], tramp[1]);
    System.exit(Check.finish("CallbackGroup"));
  }

  // Cut families and probing, switched off with the heuristics so that the
  // knapsack needs a tree.
  static final int[] ROOT_CLOSERS = {2049, 2052, 2040, 2005, 2044, 2003, 2041, 2042};
  static final int HEURFREQ = 2031;

  static long openAt4(boolean hooks) {
    long env = Check.open();
    if (hooks) Check.eq("threadInit", 0, Zelvo.threadInit(env));
    Check.eq("threads", 0, Zelvo.ZLVsetintparam(env, THREADS, 4));
    for (int p : ROOT_CLOSERS) Check.eq("family " + p + " off", 0, Zelvo.ZLVsetintparam(env, p, -1));
    return env;
  }

  static long treeAt4(boolean hooks) {
    long env = openAt4(hooks);
    Check.eq("heuristics off", 0, Zelvo.ZLVsetlongparam(env, HEURFREQ, -1));
    return env;
  }

  static double objval(long env, long lp) {
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    return obj[0];
  }

  // ---- generic callbacks ----

  /** Reads its context, branches at the root and posts the empty knapsack once. */
  static final class Generic {
    final AtomicInteger calls = new AtomicInteger(), badReads = new AtomicInteger();
    final AtomicInteger branches = new AtomicInteger(), posted = new AtomicInteger();
    final AtomicInteger shortTolerance = new AtomicInteger(-1), fullTolerance = new AtomicInteger(-1);
    final Set<Long> threads = ConcurrentHashMap.newKeySet();
    final boolean act;
    final int result;

    Generic(boolean act, int result) {
      this.act = act;
      this.result = result;
    }

    public int invokeGenericCallback(long ctx, long id) {
      calls.incrementAndGet();
      threads.add(Thread.currentThread().getId());
      long[] nodes = {-1};
      int[] nthreads = {-1};
      if (Zelvo.ZLVcallbackgetinfolong(ctx, 1, nodes) != 0 || nodes[0] < 0) badReads.incrementAndGet();
      if (Zelvo.ZLVcallbackgetinfoint(ctx, 5, nthreads) != 0 || nthreads[0] < 1) badReads.incrementAndGet();
      if (act && id == RELAXATION && shortTolerance.get() < 0) {
        // The tolerance is written back: an empty array is refused, not
        // written past its end.
        shortTolerance.set(Zelvo.ZLVcallbackgetrelaxationpi(ctx, null, 0, -1, null, null, 0, -1, new double[0]));
        double[] tol = {0};
        fullTolerance.set(Zelvo.ZLVcallbackgetrelaxationpi(ctx, null, 0, -1, null, null, 0, -1, tol));
      }
      if (act && id == RELAXATION && posted.get() == 0) {
        int n = MipGroup.WEIGHT.length;
        int[] ind = new int[n];
        for (int j = 0; j < n; j++) ind[j] = j;
        if (Zelvo.ZLVcallbackpostheursoln(ctx, n, ind, new double[n], 0.0, 0) == 0) posted.incrementAndGet();
      }
      if (act && id == BRANCHING) {
        long[] depth = {-1};
        if (Zelvo.ZLVcallbackgetinfolong(ctx, 10, depth) == 0 && depth[0] == 0) {
          int[] a = {-1}, b = {-1};
          int s1 = Zelvo.ZLVcallbackmakebranch(ctx, 1, new int[] {0}, new byte[] {'U'}, new double[] {0}, 0, 0,
              null, null, null, null, null, 0.0, a);
          int s2 = Zelvo.ZLVcallbackmakebranch(ctx, 1, new int[] {0}, new byte[] {'L'}, new double[] {1}, 0, 0,
              null, null, null, null, null, 0.0, b);
          if (s1 == 0 && s2 == 0 && b[0] > a[0]) branches.addAndGet(2);
        }
      }
      if (result == -99) throw new IllegalStateException("callback gave up");
      return result;
    }
  }

  static void generic() {
    long env = treeAt4(true);
    long lp = MipGroup.buildKnapsack(env);
    Generic first = new Generic(false, 0), cb = new Generic(true, 0);
    Check.eq("setGenericCallback", 0,
        Zelvo.setGenericCallback(env, lp, first, LOCAL_PROGRESS | RELAXATION | BRANCHING));
    // Registering again releases the first record: only the second is called.
    Check.eq("setGenericCallback again", 0,
        Zelvo.setGenericCallback(env, lp, cb, LOCAL_PROGRESS | RELAXATION | BRANCHING));
    Check.eq("mipopt", 0, Zelvo.ZLVmipopt(env, lp));
    Check.eq("optimal", 101, Zelvo.ZLVgetstat(env, lp));
    Check.near("optimum with callback", MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.yes("callback called: " + cb.calls.get(), cb.calls.get() > 0);
    Check.eq("replaced callback never called", 0, first.calls.get());
    Check.eq("context reads", 0, cb.badReads.get());
    Check.eq("root branched by the callback", 2, cb.branches.get());
    Check.eq("solution posted", 1, cb.posted.get());
    Check.eq("empty tolerance array refused", 1003, cb.shortTolerance.get());
    Check.eq("tolerance read", 0, cb.fullTolerance.get());
    long caller = Thread.currentThread().getId();
    Check.yes("generic callback on worker threads: " + cb.threads.size(),
        cb.threads.stream().anyMatch(t -> t != caller));
    // A null object or a zero mask only clears.
    Check.eq("cleared", 0, Zelvo.setGenericCallback(env, lp, cb, 0));
    int before = cb.calls.get();
    Check.eq("mipopt without callback", 0, Zelvo.ZLVmipopt(env, lp));
    Check.eq("no more calls", before, cb.calls.get());
    Check.free(env, lp);
    Check.close(env);
  }

  static void genericFailures() {
    long env = treeAt4(true);
    long lp = MipGroup.buildKnapsack(env);
    Check.eq("register 7", 0, Zelvo.setGenericCallback(env, lp, new Generic(false, 7), LOCAL_PROGRESS));
    Check.eq("Java 7 aborts with 1006", 1006, Zelvo.ZLVmipopt(env, lp));
    Check.eq("register thrower", 0,
        Zelvo.setGenericCallback(env, lp, new Generic(false, -99), LOCAL_PROGRESS | RELAXATION));
    String seen = null;
    try {
      Zelvo.ZLVmipopt(env, lp);
    } catch (IllegalStateException e) {
      seen = e.getMessage();
    }
    Check.same("the callback's exception reaches the caller", "callback gave up", seen);
    // The exception stops the search: it does not run on to an optimum
    // without the callback.
    int stopped = Zelvo.ZLVgetstat(env, lp);
    Check.yes("search stopped by the exception: " + stopped, stopped != 101 && stopped != 102);
    // An object without the method is refused at registration: the lookup's
    // error reaches the caller and the problem keeps no callback.
    String missing = null;
    try {
      Zelvo.setGenericCallback(env, lp, new Object(), LOCAL_PROGRESS);
    } catch (NoSuchMethodError e) {
      missing = e.getMessage();
    }
    Check.yes("no invokeGenericCallback: " + missing, missing != null && missing.contains("invokeGenericCallback(JJ)I"));
    missing = null;
    try {
      Zelvo.setModelAsstCallback(env, lp, new Object());
    } catch (NoSuchMethodError e) {
      missing = e.getMessage();
    }
    Check.yes("no invokeModelAsstCallback: " + missing, missing != null && missing.contains("invokeModelAsstCallback"));
    // The bridge is usable afterwards.
    Check.eq("cleared", 0, Zelvo.setGenericCallback(env, lp, null, 0));
    Check.eq("mipopt after the exception", 0, Zelvo.ZLVmipopt(env, lp));
    Check.near("optimum", MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.free(env, lp);
    Check.close(env);
  }

  // ---- legacy callbacks ----

  /** Makes the proposed children itself, each with a user handle. */
  static final class Brancher {
    final AtomicInteger calls = new AtomicInteger(), made = new AtomicInteger(), failed = new AtomicInteger();
    final AtomicInteger refused = new AtomicInteger(-1);

    public int callIt(long env, long cbdata, int wherefrom, Object handle, int brtype, int sos, int n, int m,
        int[] beg, int[] ind, byte[] lu, double[] bd, double[] est, int[] action) {
      calls.incrementAndGet();
      if (n == 0) return 0;
      // Once, a child on a column that does not exist, with a user handle:
      // the export refuses it, and the handle's reference must not stay
      // behind (the final handle count shows it). The engine's own children
      // are taken at that node.
      if (refused.get() < 0) {
        refused.set(Zelvo.ZLVbranchcallbackbranchbds(env, cbdata, wherefrom, 1, new int[] {1 << 20},
            new byte[] {'U'}, new double[] {0}, 0.0, Integer.valueOf(-1), new int[] {-1}));
        return 0;
      }
      for (int k = 0; k < n; k++) {
        int b = beg[k], e = k + 1 < n ? beg[k + 1] : m;
        int[] ki = java.util.Arrays.copyOfRange(ind, b, e);
        byte[] kl = java.util.Arrays.copyOfRange(lu, b, e);
        double[] kb = java.util.Arrays.copyOfRange(bd, b, e);
        long[] seq = {-1};
        int s = Zelvo.ZLVSbranchcallbackbranchbds(env, cbdata, wherefrom, e - b, ki, kl, kb, est[k],
            Integer.valueOf(k), seq);
        if (s == 0 && seq[0] >= 0) made.incrementAndGet();
        else failed.incrementAndGet();
      }
      action[0] = 2;
      return 0;
    }
  }

  /** Counts the deleted nodes that carried a user handle. */
  static final class Deleter {
    final AtomicInteger withHandle = new AtomicInteger(), all = new AtomicInteger();

    public void callIt(long env, int wherefrom, Object handle, long seq, Object node) {
      all.incrementAndGet();
      if (node instanceof Integer) withHandle.incrementAndGet();
    }
  }

  /** Reads the nodes it may select, with their 64-bit numbers and user handles. */
  static final class Selector {
    final AtomicInteger calls = new AtomicInteger(), handles = new AtomicInteger(), bad = new AtomicInteger();
    final AtomicInteger swapped = new AtomicInteger();

    void bad(String what) {
      if (bad.incrementAndGet() < 3) System.out.println("node callback: " + what);
    }

    public int callIt(long env, long cbdata, int wherefrom, Object handle, long[] index, int[] action) {
      calls.incrementAndGet();
      // The nodes in the list, read by their 64-bit numbers; empty slots answer 1003.
      long pick = -1;
      for (long k = 0; k < 64; k++) {
        long[] seq = {-1};
        int s = Zelvo.ZLVSgetcallbacknodeinfo(env, cbdata, wherefrom, k, 220, seq);
        if (s == 1200 || s == 3504) break;
        if (s == 1003) continue;
        if (s != 0 || seq[0] < 0) bad("seq " + s + " " + seq[0]);
        Object[] user = {"none"};
        s = Zelvo.ZLVgetcallbacknodeinfo(env, cbdata, wherefrom, (int) k, 210, user);
        if (s != 0) bad("handle " + s);
        if (user[0] instanceof Integer) {
          handles.incrementAndGet();
          // Replace the handle once: the previous object comes back.
          if (swapped.get() == 0) {
            Object[] previous = {null};
            s = Zelvo.ZLVScallbacksetnodeuserhandle(env, cbdata, wherefrom, k, Integer.valueOf(100), previous);
            if (s != 0 || previous[0] != user[0]) bad("swap " + s + " " + previous[0]);
            else swapped.incrementAndGet();
          }
        } else if (user[0] != null) {
          bad("handle object " + user[0]);
        }
        // The Object[] overload serves only the user-handle item.
        s = Zelvo.ZLVgetcallbacknodeinfo(env, cbdata, wherefrom, (int) k, 209, user);
        if (s != 1003) bad("item 209 " + s);
        if (pick < 0) pick = k;
      }
      if (pick < 0) bad("no node to select");
      index[0] = pick;
      action[0] = 2;
      return 0;
    }
  }

  static void legacyBranching(boolean withDeleter) {
    String tag = withDeleter ? " (delete-node callback)" : " (no delete-node callback)";
    long env = treeAt4(true);
    Check.eq("no presolve", 0, Zelvo.ZLVsetintparam(env, PREIND, 0));
    long lp = MipGroup.buildKnapsack(env);
    long handlesBefore = ZelvoTest.testHandleCount();
    Brancher br = new Brancher();
    Deleter del = new Deleter();
    Selector sel = new Selector();
    Check.eq("setbranchcallbackfunc", 0, Zelvo.ZLVsetbranchcallbackfunc(env, br, "branch handle"));
    Check.eq("setnodecallbackfunc", 0, Zelvo.ZLVsetnodecallbackfunc(env, sel, null));
    if (withDeleter) Check.eq("setdeletenodecallbackfunc", 0, Zelvo.ZLVsetdeletenodecallbackfunc(env, del, null));
    Object[] cb = {null}, h = {null};
    Check.eq("getbranchcallbackfunc", 0, Zelvo.ZLVgetbranchcallbackfunc(env, cb, h));
    Check.yes("registered objects", cb[0] == br && "branch handle".equals(h[0]));
    Object[] only = {null};
    Check.eq("query with a null handle array", 0, Zelvo.ZLVgetbranchcallbackfunc(env, only, null));
    Check.yes("callback array filled", only[0] == br);
    Check.eq("query with empty arrays", 0, Zelvo.ZLVgetbranchcallbackfunc(env, new Object[0], new Object[0]));
    Zelvo.CleanCallback(0);  // no record: nothing to free
    Check.eq("getnodecallbackfunc", 0, Zelvo.ZLVgetnodecallbackfunc(env, cb, h));
    Check.yes("node callback object, no handle", cb[0] == sel && h[0] == null);
    Check.eq("getdeletenodecallbackfunc", 0, Zelvo.ZLVgetdeletenodecallbackfunc(env, cb, h));
    Check.yes("delete-node callback" + tag, withDeleter ? cb[0] == del : cb[0] == null);
    Check.eq("mipopt" + tag, 0, Zelvo.ZLVmipopt(env, lp));
    Check.eq("optimal" + tag, 101, Zelvo.ZLVgetstat(env, lp));
    Check.near("optimum" + tag, MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.yes("branch callback called" + tag, br.calls.get() > 0);
    Check.yes("children made" + tag + ": " + br.made.get(), br.made.get() > 0);
    Check.eq("no failed branch" + tag, 0, br.failed.get());
    Check.yes("branch on a missing column refused" + tag + ": " + br.refused.get(), br.refused.get() > 0);
    Check.yes("node callback called" + tag, sel.calls.get() > 0);
    Check.eq("node reads" + tag, 0, sel.bad.get());
    Check.yes("node user handles seen" + tag, sel.handles.get() > 0);
    Check.eq("a node's handle replaced" + tag, 1, sel.swapped.get());
    if (withDeleter) Check.yes("deleted nodes with handles", del.withHandle.get() > 0);
    Check.eq("every node user handle released" + tag, handlesBefore, ZelvoTest.testHandleCount());
    // Registering a kind again leaves one record of it to the Java side.
    Check.eq("setbranchcallbackfunc again", 0, Zelvo.ZLVsetbranchcallbackfunc(env, new Brancher(), null));
    Check.eq("one branch record", 1, Zelvo.liveCallbacks(env, 3));
    Check.eq("clear branch", 0, Zelvo.ZLVsetbranchcallbackfunc(env, null, null));
    Check.eq("no branch record", 0, Zelvo.liveCallbacks(env, 3));
    Check.free(env, lp);
    Check.close(env);
    Check.eq("records freed at close", 0, Zelvo.liveCallbacks(env, -2));
  }

  /**
   * At its first branching, moves the worker's node numbers past the plain
   * width; at the next, makes the first child through the plain native
   * (1810: the child is made, its number does not fit an int) and the
   * others through the ZLVS native, each with an Integer user handle 41 + k.
   */
  static final class WideBrancher {
    final AtomicInteger plainStatus = new AtomicInteger(-1), wideStatus = new AtomicInteger(-1);
    final AtomicLong wideSeq = new AtomicLong(-1);
    boolean moved;

    public int callIt(long env, long cbdata, int wherefrom, Object handle, int brtype, int sos, int n, int m,
        int[] beg, int[] ind, byte[] lu, double[] bd, double[] est, int[] action) {
      if (n < 2 || plainStatus.get() >= 0) return 0;
      // The children of this branching are numbered already: the engine's
      // own are made here, the next branching's are numbered past 2^31 - 1.
      if (!moved) {
        moved = ZelvoTest.testSetNextNode(cbdata, (1L << 31) + 10) >= 0;
        return 0;
      }
      for (int k = 0; k < n; k++) {
        int b = beg[k], e = k + 1 < n ? beg[k + 1] : m;
        int[] ki = java.util.Arrays.copyOfRange(ind, b, e);
        byte[] kl = java.util.Arrays.copyOfRange(lu, b, e);
        double[] kb = java.util.Arrays.copyOfRange(bd, b, e);
        if (k == 0) {
          int[] seq = {-1};
          plainStatus.set(Zelvo.ZLVbranchcallbackbranchbds(env, cbdata, wherefrom, e - b, ki, kl, kb, est[k],
              Integer.valueOf(41 + k), seq));
        } else {
          long[] seq = {-1};
          wideStatus.set(Zelvo.ZLVSbranchcallbackbranchbds(env, cbdata, wherefrom, e - b, ki, kl, kb, est[k],
              Integer.valueOf(41 + k), seq));
          wideSeq.set(seq[0]);
        }
      }
      action[0] = 2;
      return 0;
    }
  }

  /** Collects "seq:handle" of the open nodes numbered beyond the plain width. */
  static final class WideSelector {
    final Set<Object> seen = ConcurrentHashMap.newKeySet();
    final AtomicInteger wideNodes = new AtomicInteger();

    public int callIt(long env, long cbdata, int wherefrom, Object handle, long[] index, int[] action) {
      for (long k = 0; k < 64; k++) {
        long[] seq = {-1};
        int s = Zelvo.ZLVSgetcallbacknodeinfo(env, cbdata, wherefrom, k, 220, seq);
        if (s == 1200 || s == 3504) break;
        if (s != 0 || seq[0] <= Integer.MAX_VALUE) continue;
        wideNodes.incrementAndGet();
        Object[] user = {"none"};
        int u = Zelvo.ZLVSgetcallbacknodeinfo(env, cbdata, wherefrom, k, 210, user);
        if (u == 0 && user[0] != null) seen.add(seq[0] + ":" + user[0]);
      }
      return 0;
    }
  }

  // A child made through the plain native whose number passes 2^31 - 1
  // keeps its user handle (the export answers 1810 but the node exists);
  // the delete-node callback releases it with the node.
  static void wideSequenceHandles() {
    long env = treeAt4(true);
    Check.eq("one thread", 0, Zelvo.ZLVsetintparam(env, THREADS, 1));
    Check.eq("no presolve", 0, Zelvo.ZLVsetintparam(env, PREIND, 0));
    long lp = MipGroup.buildKnapsack(env);
    long handlesBefore = ZelvoTest.testHandleCount();
    WideBrancher br = new WideBrancher();
    WideSelector sel = new WideSelector();
    Check.eq("setbranchcallbackfunc", 0, Zelvo.ZLVsetbranchcallbackfunc(env, br, null));
    Check.eq("setnodecallbackfunc", 0, Zelvo.ZLVsetnodecallbackfunc(env, sel, null));
    Check.eq("setdeletenodecallbackfunc", 0, Zelvo.ZLVsetdeletenodecallbackfunc(env, new Deleter(), null));
    Check.eq("mipopt, wide numbers", 0, Zelvo.ZLVmipopt(env, lp));
    Check.near("optimum, wide numbers", MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.eq("plain branch past 2^31 - 1", 1810, br.plainStatus.get());
    Check.eq("ZLVS branch", 0, br.wideStatus.get());
    Check.yes("64-bit sequence number " + br.wideSeq.get(), br.wideSeq.get() > Integer.MAX_VALUE);
    Check.yes("wide nodes listed: " + sel.wideNodes.get(), sel.wideNodes.get() > 0);
    // The plain child is numbered just before the ZLVS one.
    long s42 = br.wideSeq.get(), s41 = s42 - 1;
    Check.yes("the 1810 child keeps its handle: " + sel.seen, sel.seen.contains(s41 + ":41"));
    Check.yes("the ZLVS child keeps its handle: " + sel.seen, sel.seen.contains(s42 + ":42"));
    Check.eq("no other handle on the wide nodes: " + sel.seen, 2, sel.seen.size());
    Check.eq("wide nodes' handles released", handlesBefore, ZelvoTest.testHandleCount());
    Check.free(env, lp);
    Check.close(env);
  }

  /** A MIP callback that gives the node in hand a user handle. */
  static final class Tagger {
    final AtomicInteger tagged = new AtomicInteger();

    public int callIt(long env, long cbdata, int wherefrom, Object handle) {
      Object[] previous = {null};
      if (Zelvo.ZLVScallbacksetuserhandle(env, cbdata, wherefrom, Integer.valueOf(7), previous) == 0)
        tagged.incrementAndGet();
      return 0;
    }
  }

  // Registering and clearing a MIP callback leave the engine's delete-node
  // slot as it was (changing it frees a saved search); the handles the MIP
  // callback sets are released with their nodes by a delete-node callback.
  static void mipKindHandles() {
    long env = treeAt4(true);
    long lp = MipGroup.buildKnapsack(env);
    long handlesBefore = ZelvoTest.testHandleCount();
    long[] slot0 = {-1, -1}, slot = {-1, -1};
    Check.eq("delete-node slot", 0, ZelvoTest.testDeleteNodeSlot(env, slot0));
    Tagger tagger = new Tagger();
    Check.eq("setmipcallbackfunc", 0, Zelvo.ZLVsetmipcallbackfunc(env, tagger, null));
    Check.eq("delete-node slot", 0, ZelvoTest.testDeleteNodeSlot(env, slot));
    Check.yes("registering left the delete-node slot", slot[0] == slot0[0] && slot[1] == slot0[1]);
    Object[] cb = {"x"}, h = {"y"};
    Check.eq("getdeletenodecallbackfunc", 0, Zelvo.ZLVgetdeletenodecallbackfunc(env, cb, h));
    Check.yes("no delete-node callback of Java", cb[0] == null && h[0] == null);
    Deleter del = new Deleter();
    Check.eq("setdeletenodecallbackfunc", 0, Zelvo.ZLVsetdeletenodecallbackfunc(env, del, null));
    Check.eq("mipopt with the MIP callback", 0, Zelvo.ZLVmipopt(env, lp));
    Check.near("optimum with the MIP callback", MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.yes("nodes given handles", tagger.tagged.get() > 0);
    Check.eq("the MIP callback's node handles released", handlesBefore, ZelvoTest.testHandleCount());
    Check.eq("delete-node slot", 0, ZelvoTest.testDeleteNodeSlot(env, slot0));
    Check.eq("clear the MIP callback", 0, Zelvo.ZLVsetmipcallbackfunc(env, null, null));
    Check.eq("delete-node slot", 0, ZelvoTest.testDeleteNodeSlot(env, slot));
    Check.yes("clearing left the delete-node slot", slot[0] == slot0[0] && slot[1] == slot0[1]);
    Check.eq("clear the delete-node callback", 0, Zelvo.ZLVsetdeletenodecallbackfunc(env, null, null));
    Check.free(env, lp);
    lp = MipGroup.buildKnapsack(env);
    Generic g = new Generic(false, 0);
    Check.eq("setGenericCallback", 0, Zelvo.setGenericCallback(env, lp, g, LOCAL_PROGRESS));
    Check.eq("mipopt with a generic callback afterwards", 0, Zelvo.ZLVmipopt(env, lp));
    Check.yes("generic callback called", g.calls.get() > 0);
    Check.free(env, lp);
    Check.close(env);
  }

  /** Heuristic and incumbent points. */
  static final class Points {
    final AtomicInteger heur = new AtomicInteger(), inc = new AtomicInteger(), bad = new AtomicInteger();
    final AtomicLong threads = new AtomicLong();
    final Set<Long> seen = ConcurrentHashMap.newKeySet();

    public int callIt(long env, long cbdata, int wherefrom, Object handle, double[] obj, double[] x, int[] check,
        int[] action) {
      heur.incrementAndGet();
      seen.add(Thread.currentThread().getId());
      if (x.length != MipGroup.WEIGHT.length || obj.length != 1 || obj[0] != 0) bad.incrementAndGet();
      return 0;
    }

    public int callIt(long env, long cbdata, int wherefrom, Object handle, double objval, double[] x, int[] feas,
        int[] action) {
      inc.incrementAndGet();
      seen.add(Thread.currentThread().getId());
      // Each element type of the information family; a 64-bit item read into
      // an int[] lands in the bridge's 8-byte cell, not past the element.
      double[] best = {0};
      int[] nodes = {-1}, wide = {-1};
      long[] lnodes = {-1};
      Object[] none = {"x"};
      if (Zelvo.ZLVgetcallbackinfo(env, cbdata, wherefrom, 101, best) != 0
          || Zelvo.ZLVgetcallbackinfo(env, cbdata, wherefrom, 103, nodes) != 0 || nodes[0] < 0
          || Zelvo.ZLVgetcallbackinfo(env, cbdata, wherefrom, 140, lnodes) != 0 || lnodes[0] != nodes[0]
          || Zelvo.ZLVgetcallbackinfo(env, cbdata, wherefrom, 140, wide) != 0 || wide[0] != nodes[0]
          || Zelvo.ZLVgetcallbackinfo(env, cbdata, wherefrom, 103, none) != 1003)
        bad.incrementAndGet();
      // The callback's problem into element 0; an empty long[] takes the
      // handle into the bridge's room for one, and nothing comes back.
      long[] cblp = {0};
      if (Zelvo.ZLVgetcallbacklp(env, cbdata, wherefrom, cblp) != 0 || cblp[0] == 0
          || Zelvo.ZLVgetcallbacklp(env, cbdata, wherefrom, new long[0]) != 0
          || Zelvo.ZLVSgetcallbacklp(env, cbdata, wherefrom, new long[0]) != 0)
        bad.incrementAndGet();
      double v = 0;
      for (int j = 0; j < x.length; j++) v += MipGroup.VALUE[j] * x[j];
      if (x.length != MipGroup.WEIGHT.length || Math.abs(v - objval) > 1e-6) bad.incrementAndGet();
      feas[0] = 1;
      return 0;
    }
  }

  static void legacyPoints() {
    // Without the thread hooks: the trampolines attach worker threads for
    // the one call and detach them again.
    long env = openAt4(false);
    long lp = MipGroup.buildKnapsack(env);
    Points p = new Points();
    Check.eq("setheuristiccallbackfunc", 0, Zelvo.ZLVsetheuristiccallbackfunc(env, p, null));
    Check.eq("setincumbentcallbackfunc", 0, Zelvo.ZLVsetincumbentcallbackfunc(env, p, null));
    long[] before = new long[2], after = new long[2];
    ZelvoTest.testTrampolineAttaches(before);
    Check.eq("mipopt", 0, Zelvo.ZLVmipopt(env, lp));
    ZelvoTest.testTrampolineAttaches(after);
    Check.near("optimum", MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.yes("heuristic calls", p.heur.get() > 0);
    Check.yes("incumbent calls", p.inc.get() > 0);
    Check.eq("points as given", 0, p.bad.get());
    Check.eq("attached threads detached", after[0] - before[0], after[1] - before[1]);
    System.out.println("legacy callback threads: " + p.seen.size() + ", trampoline attaches: "
        + (after[0] - before[0]));

    // A legacy callback that throws: the search ends and the exception
    // reaches the caller, from whichever thread it was raised on.
    Check.eq("setincumbentcallbackfunc thrower", 0, Zelvo.ZLVsetincumbentcallbackfunc(env, new Thrower(), null));
    Check.eq("no heuristic callback", 0, Zelvo.ZLVsetheuristiccallbackfunc(env, null, null));
    Check.free(env, lp);
    lp = MipGroup.buildKnapsack(env);
    String seen = null;
    int rc = -1;
    try {
      rc = Zelvo.ZLVmipopt(env, lp);
    } catch (IllegalArgumentException e) {
      seen = e.getMessage();
    }
    if (seen == null) System.out.println("mipopt gave " + rc);
    Check.same("legacy exception reaches the caller", "no incumbent wanted", seen);
    ZelvoTest.testTrampolineAttaches(after);
    Check.eq("attached threads detached after the exception", after[0], after[1]);

    // Generic callbacks on threads the hooks did not attach.
    Check.eq("clear incumbent", 0, Zelvo.ZLVsetincumbentcallbackfunc(env, null, null));
    Generic g = new Generic(false, 0);
    Check.eq("setGenericCallback", 0, Zelvo.setGenericCallback(env, lp, g, LOCAL_PROGRESS | RELAXATION));
    ZelvoTest.testTrampolineAttaches(before);
    Check.eq("mipopt with generic", 0, Zelvo.ZLVmipopt(env, lp));
    ZelvoTest.testTrampolineAttaches(after);
    Check.yes("generic calls", g.calls.get() > 0);
    Check.eq("generic attaches detached", after[0] - before[0], after[1] - before[1]);
    Check.free(env, lp);
    Check.close(env);
  }

  static final class Thrower {
    public int callIt(long env, long cbdata, int wherefrom, Object handle, double objval, double[] x, int[] feas,
        int[] action) {
      throw new IllegalArgumentException("no incumbent wanted");
    }
  }

  /** Throws when told to; otherwise calls a native of its environment. */
  static final class Relay {
    volatile boolean raise;
    Throwable caught;

    public int callIt(long env, long cbdata, int wherefrom, Object handle) {
      if (raise) throw new IllegalStateException("raised on a worker");
      try {
        Zelvo.ZLVgetnumcols(env, 0);
      } catch (Throwable t) {
        caught = t;
      }
      return 0;
    }
  }

  // An exception raised in a callback on a worker thread is kept for the
  // Java caller: a native that another callback calls meanwhile does not
  // raise it; the next native of the environment outside a callback does.
  static void exceptionForTheCaller() {
    long env = Check.open();
    Relay relay = new Relay();
    Check.eq("setmipcallbackfunc", 0, Zelvo.ZLVsetmipcallbackfunc(env, relay, null));
    relay.raise = true;
    Check.eq("the worker's callback fails", 1006, ZelvoTest.testMipCallbackOnNewThread(env));
    relay.raise = false;
    Check.yes("a callback on the caller's thread", ZelvoTest.benchCallbackLoop(env, 0, 3, 1) >= 0);
    Check.same("nothing raised inside that callback", null, relay.caught);
    String seen = null;
    try {
      Zelvo.ZLVgetnumcols(env, 0);
    } catch (IllegalStateException e) {
      seen = e.getMessage();
    }
    Check.same("raised by the next native", "raised on a worker", seen);
    Check.close(env);

    // Two workers raise: the second travels with the first as suppressed,
    // nothing is printed and lost with its thread.
    env = Check.open();
    Check.eq("setmipcallbackfunc", 0, Zelvo.ZLVsetmipcallbackfunc(env, relay, null));
    relay.raise = true;
    Check.eq("the first worker's callback fails", 1006, ZelvoTest.testMipCallbackOnNewThread(env));
    Check.eq("the second worker's callback fails", 1006, ZelvoTest.testMipCallbackOnNewThread(env));
    relay.raise = false;
    Throwable got = null;
    try {
      Zelvo.ZLVgetnumcols(env, 0);
    } catch (IllegalStateException e) {
      got = e;
    }
    Check.yes("the first is raised", got != null);
    Check.eq("the second is kept with it", 1, got == null ? 0 : got.getSuppressed().length);
    Check.close(env);
  }

  // A close asked inside a callback of a running search is refused: the
  // environment lives on, and so do the records its callbacks are called
  // through (freed, the next call would use a freed record).
  static void closeInsideACallback() {
    long env = Check.open();
    long lp = MipGroup.buildKnapsack(env);
    Closer c = new Closer();
    Check.eq("setmipcallbackfunc", 0, Zelvo.ZLVsetmipcallbackfunc(env, c, null));
    Check.eq("mipopt", 0, Zelvo.ZLVmipopt(env, lp));
    Check.near("optimum", MipGroup.optimum(), objval(env, lp), 1e-9);
    Check.eq("close refused inside the callback", 1804, c.status);
    Check.yes("its element 0 cleared", c.cleared);
    Check.yes("records kept after the refused close", c.live > 0);
    Check.yes("called again after it: " + c.calls.get(), c.calls.get() > 1);
    Check.free(env, lp);
    Check.close(env);
    Check.eq("records freed at the close", 0, Zelvo.liveCallbacks(env, -2));
  }

  static final class Closer {
    final AtomicInteger calls = new AtomicInteger();
    volatile int status = -1, live = -1;
    volatile boolean cleared;

    public int callIt(long env, long cbdata, int wherefrom, Object handle) {
      if (calls.getAndIncrement() == 0) {
        long[] h = {env};
        status = Zelvo.ZLVcloseZELVO(h);
        cleared = h[0] == 0;
        live = Zelvo.liveCallbacks(env, -2);
      }
      return 0;
    }
  }

  /** A message destination. */
  static final class Lines {
    final StringBuilder text = new StringBuilder();
    Object lastHandle;

    public void callIt(Object handle, byte[] bytes) {
      lastHandle = handle;
      text.append(new String(bytes, java.nio.charset.StandardCharsets.UTF_8));
    }
  }

  static void messages() {
    long env = Check.open();
    long[] res = {0}, warn = {0}, err = {0}, log = {0};
    Check.eq("getchannels", 0, Zelvo.ZLVgetchannels(env, res, warn, err, log));
    Lines lines = new Lines();
    String handle = "dest";
    Check.eq("addfuncdest", 0, Zelvo.ZLVaddfuncdest(env, res[0], handle, lines));
    Check.eq("msgstr gives the length", 13, Zelvo.ZLVmsgstr(res[0], "hello, zelvo\n"));
    Check.same("text received", "hello, zelvo\n", lines.text.toString());
    Check.yes("handle passed", lines.lastHandle == handle);
    Check.eq("delfuncdest", 0, Zelvo.ZLVdelfuncdest(env, res[0], handle, lines));
    Zelvo.ZLVmsgstr(res[0], "gone\n");
    Check.same("nothing more", "hello, zelvo\n", lines.text.toString());
    Check.eq("delfuncdest of an unknown destination", 0, Zelvo.ZLVdelfuncdest(env, res[0], handle, new Lines()));
    Check.eq("addfuncdest without a callback", 1053, Zelvo.ZLVaddfuncdest(env, res[0], handle, null));
    Check.close(env);
  }

  /** A model-assistance callback. */
  static final class Assistant {
    int issue = -1;
    String text;

    public int invokeModelAsstCallback(int id, String message) {
      if (issue < 0) {
        issue = id;
        text = message;
      }
      return 0;
    }
  }

  static void modelAssistance() {
    long env = Check.open();
    Check.eq("data check", 0, Zelvo.ZLVsetintparam(env, DATACHECK, 2));
    long lp = ModelGroup.small(env, "assisted");
    Check.eq("huge objective", 0, Zelvo.ZLVchgobj(env, lp, 1, new int[] {0}, new double[] {1e21}));
    Assistant a = new Assistant();
    Check.eq("setModelAsstCallback", 0, Zelvo.setModelAsstCallback(env, lp, a));
    Zelvo.ZLVlpopt(env, lp);
    Check.yes("issue received: " + a.issue, a.issue > 0);
    Check.yes("issue text: " + a.text, a.text != null && !a.text.isEmpty());
    Check.eq("cleared", 0, Zelvo.setModelAsstCallback(env, lp, null));
    Check.free(env, lp);
    Check.close(env);
  }

  // Callbacks installed from C are reported as none and never freed.
  static void foreign() {
    long env = Check.open();
    long lp = MipGroup.buildKnapsack(env);
    Check.eq("C MIP callback installed", 0, ZelvoTest.testInstallForeignCallbacks(env, 0, 0));
    Check.eq("C generic callback installed", 0, ZelvoTest.testInstallForeignCallbacks(env, lp, LOCAL_PROGRESS));
    Object[] cb = {"x"}, h = {"y"};
    Check.eq("query without an environment", 1002, Zelvo.ZLVgetmipcallbackfunc(0, cb, h));
    Check.yes("nothing reported", cb[0] == null && h[0] == null);
    cb[0] = "x";
    h[0] = "y";
    Check.eq("getmipcallbackfunc", 0, Zelvo.ZLVgetmipcallbackfunc(env, cb, h));
    Check.yes("a C callback is none of Java's", cb[0] == null && h[0] == null);
    Check.eq("clear the C MIP callback", 0, Zelvo.ZLVsetmipcallbackfunc(env, null, null));
    Generic g = new Generic(false, 0);
    Check.eq("replace the C generic callback", 0,
        Zelvo.setGenericCallback(env, lp, g, LOCAL_PROGRESS | RELAXATION));
    Check.eq("mipopt", 0, Zelvo.ZLVmipopt(env, lp));
    Check.yes("Java callback called", g.calls.get() > 0);
    Check.free(env, lp);
    Check.close(env);
  }
}
