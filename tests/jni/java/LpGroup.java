import qelt.zelvo.Zelvo;

/** A named 2x3 LP built, solved and read back through the name protocols; bases; ranging. */
public class LpGroup {
  // min x0 + 2 x1 + 3 x2  s.t.  c0: x0 + x1 + x2 >= 2,  c1: x0 - x1 <= 1,  0 <= x <= 10.
  // Optimum x = (1.5, 0.5, 0), objective 2.5.
  static final double[] OBJ = {1, 2, 3}, RHS = {2, 1}, LB = {0, 0, 0}, UB = {10, 10, 10};
  static final byte[] SENSE = {'G', 'L'};
  static final int[] BEG = {0, 2, 4}, CNT = {2, 2, 1}, IND = {0, 1, 0, 1, 0};
  static final double[] VAL = {1, 1, 1, -1, 1};
  static final String[] COLS = {"x0", "x1", "zé"}, ROWS = {"c0", "c1"};

  public static void main(String[] args) {
    long env = Check.open();
    long lp = build(env, COLS, ROWS);
    solveAndQuery(env, lp);
    names(env, lp);
    queries(env, lp);
    basis(env, lp);
    ranging(env, lp);
    Check.free(env, lp);
    nameless(env);
    builtByChanges(env);
    Check.close(env);
    System.exit(Check.finish("LpGroup"));
  }

  static long build(long env, String[] cols, String[] rows) {
    long lp = Check.problem(env, "small");
    Check.eq("copylpwnames", 0, Zelvo.ZLVcopylpwnames(env, lp, 3, 2, 1, OBJ, RHS, SENSE, BEG, CNT,
        IND, VAL, LB, UB, null, cols, rows));
    return lp;
  }

  static void solveAndQuery(long env, long lp) {
    Check.eq("lpopt", 0, Zelvo.ZLVlpopt(env, lp));
    Check.eq("optimal", 1, Zelvo.ZLVgetstat(env, lp));
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    Check.near("objective", 2.5, obj[0], 1e-9);
    double[] x = new double[3];
    Check.eq("getx", 0, Zelvo.ZLVgetx(env, lp, x, 0, 2));
    Check.near("x0", 1.5, x[0], 1e-9);
    Check.near("x1", 0.5, x[1], 1e-9);
    Check.near("x2", 0.0, x[2], 1e-9);
    // A null array reaches the export as a null pointer: its own 1004.
    Check.eq("getx without an array", 1004, Zelvo.ZLVgetx(env, lp, null, 0, 2));
    Check.eq("getredlp without an array", 1004, Zelvo.ZLVSgetredlp(env, lp, null));
    // solution with null arrays and with only some of them.
    int[] stat = {0};
    Check.eq("solution, nulls", 0, Zelvo.ZLVsolution(env, lp, stat, obj, null, null, null, null));
    Check.eq("solution status", 1, stat[0]);
    double[] pi = new double[2];
    Check.eq("solution, partial", 0, Zelvo.ZLVsolution(env, lp, null, null, null, pi, null, null));
    Check.near("dual of c0", 1.5, pi[0], 1e-9);
    Check.near("dual of c1", -0.5, pi[1], 1e-9);
    Check.yes("iteration count", Zelvo.ZLVSgetitcnt(env, lp) >= 0);

    // Columns read back: the sizing call gives 1207 and the surplus.
    int[] nz = {-1}, beg = new int[3], sur = {0};
    Check.eq("getcols sizing", 1207, Zelvo.ZLVgetcols(env, lp, nz, beg, null, null, 0, sur, 0, 2));
    Check.eq("surplus", -5, sur[0]);
    int[] ind = new int[5];
    double[] val = new double[5];
    Check.eq("getcols", 0, Zelvo.ZLVgetcols(env, lp, nz, beg, ind, val, 5, sur, 0, 2));
    Check.eq("nonzeros", 5, nz[0]);
    Check.eq("begin of x2", 4, beg[2]);
    Check.near("coefficient", -1, val[3], 0);
  }

  static void names(long env, long lp) {
    int[] st = {-1};
    String[] cols = Zelvo.ZLVgetcolname(env, lp, 0, 2, st);
    Check.eq("getcolname status", 0, st[0]);
    Check.yes("column names", cols != null && cols.length == 3);
    for (int j = 0; j < 3; j++) Check.same("name " + j, COLS[j], cols[j]);
    String[] part = Zelvo.ZLVgetrowname(env, lp, 1, 1, st);
    Check.yes("row name", st[0] == 0 && part.length == 1 && part[0].equals("c1"));
    int[] idx = {-1};
    Check.eq("getcolindex of a non-ASCII name", 0, Zelvo.ZLVgetcolindex(env, lp, "zé", idx));
    Check.eq("index", 2, idx[0]);
    Check.eq("chgcolname", 0, Zelvo.ZLVchgcolname(env, lp, 1, new int[] {1}, new String[] {"größe"}));
    cols = Zelvo.ZLVgetcolname(env, lp, 1, 1, st);
    Check.same("changed name", "größe", cols[0]);
    // Bad ranges: a negative count is refused before the export, an index
    // past the end is the export's 1200.
    Check.yes("last < first - 1", Zelvo.ZLVgetcolname(env, lp, 2, 0, st) == null && st[0] == 1001);
    Check.yes("past the end", Zelvo.ZLVgetcolname(env, lp, 0, 3, st) == null && st[0] == 1200);
    // No names asked: nothing to fetch, null with the first call's 0.
    Check.yes("empty range", Zelvo.ZLVgetrowname(env, lp, 1, 0, st) == null && st[0] == 0);
    String[] on = {"sentinel"};
    Check.eq("no objective name", 1219, Zelvo.ZLVgetobjname(env, lp, on));
    Check.same("element 0 nulled", null, on[0]);
    Check.eq("problem name", 0, Zelvo.ZLVgetprobname(env, lp, on));
    Check.same("problem name value", "small", on[0]);
  }

  interface RangeGet {
    int get(long env, long lp, double[] out, int first, int last);
  }

  // Query natives of both widths against the small LP and a clone given a
  // piecewise-linear constraint and protected columns.
  static void queries(long env, long lp) {
    int[] nz = {-1}, beg = {-1, -1, -1}, ind = new int[2], sur = {0};
    double[] val = new double[2];
    // Too little space: 1207, the surplus, and what the export wrote before it.
    Check.eq("getcols short space", 1207, Zelvo.ZLVgetcols(env, lp, nz, beg, ind, val, 2, sur, 0, 2));
    Check.eq("short space surplus", -3, sur[0]);
    Check.eq("short space begins", 0, beg[0]);
    nz[0] = -1;
    Check.eq("Sgetrows", 0, Zelvo.ZLVSgetrows(env, lp, nz, beg, new int[3], new double[3], 3, sur, 0, 0));
    Check.eq("row nonzeros", 3, nz[0]);
    Check.eq("getcoef without an array", 1004, Zelvo.ZLVgetcoef(env, lp, 0, 0, null));
    double[] c = {0};
    Check.eq("Sgetcoef", 0, Zelvo.ZLVSgetcoef(env, lp, 1, 1, c));
    Check.near("coefficient (1,1)", -1, c[0], 0);
    Check.eq("both widths count alike", Zelvo.ZLVgetnumnz(env, lp), Zelvo.ZLVSgetnumnz(env, lp));
    Check.eq("nonzero count", 5, Zelvo.ZLVSgetnumnz(env, lp));
    byte[] sense = new byte[2];
    Check.eq("Sgetsense", 0, Zelvo.ZLVSgetsense(env, lp, sense, 0, 1));
    Check.yes("senses", sense[0] == 'G' && sense[1] == 'L');

    // Range getters of both widths read the data the problem was built with.
    Object[][] ranges = {
      {"obj", (RangeGet) Zelvo::ZLVgetobj, (RangeGet) Zelvo::ZLVSgetobj, OBJ, 2},
      {"lb", (RangeGet) Zelvo::ZLVgetlb, (RangeGet) Zelvo::ZLVSgetlb, LB, 2},
      {"ub", (RangeGet) Zelvo::ZLVgetub, (RangeGet) Zelvo::ZLVSgetub, UB, 2},
      {"rhs", (RangeGet) Zelvo::ZLVgetrhs, (RangeGet) Zelvo::ZLVSgetrhs, RHS, 1},
      {"rngval", (RangeGet) Zelvo::ZLVgetrngval, (RangeGet) Zelvo::ZLVSgetrngval, new double[] {0, 0}, 1},
    };
    for (Object[] r : ranges) {
      double[] want = (double[]) r[3];
      int last = (Integer) r[4];
      for (int w = 1; w <= 2; w++) {
        double[] got = new double[last + 1];
        Check.eq("get" + r[0] + " width " + w, 0, ((RangeGet) r[w]).get(env, lp, got, 0, last));
        for (int i = 0; i <= last; i++) Check.near("get" + r[0] + " " + i, want[i], got[i], 0);
        Check.eq("get" + r[0] + " past the end", 1200,
            ((RangeGet) r[w]).get(env, lp, new double[last + 2], 0, last + 1));
      }
    }
    Check.eq("objective sense", 1, Zelvo.ZLVgetobjsen(env, lp));
    Check.eq("Sgetobjsen", 1, Zelvo.ZLVSgetobjsen(env, lp));
    Check.eq("row count", 2, Zelvo.ZLVSgetnumrows(env, lp));
    Check.eq("Sgetnumcols", 3, Zelvo.ZLVSgetnumcols(env, lp));
    int[] ri = {-1};
    Check.eq("getrowindex", 0, Zelvo.ZLVgetrowindex(env, lp, "c1", ri));
    Check.eq("row index", 1, ri[0]);

    int[] st = {-1};
    long copy = Zelvo.ZLVcloneprob(env, lp, st);
    Check.eq("addpwl", 0, Zelvo.ZLVaddpwl(env, copy, 2, 0, -1, 1, 2, new double[] {0, 1},
        new double[] {0, 2}, "kink"));
    Check.eq("Sgetnumpwl", 1, Zelvo.ZLVSgetnumpwl(env, copy));
    int[] y = {-1}, x = {-1}, n = {-1};
    double[] pre = {0}, post = {0}, xs = new double[2], ys = new double[2];
    Check.eq("Sgetpwl", 0, Zelvo.ZLVSgetpwl(env, copy, 0, y, x, pre, post, n, xs, ys, 2, sur));
    Check.yes("pwl read back", y[0] == 2 && x[0] == 0 && n[0] == 2 && pre[0] == -1 && post[0] == 1
        && xs[1] == 1 && ys[1] == 2);
    Check.eq("getpwl short space", 1207,
        Zelvo.ZLVgetpwl(env, copy, 0, y, x, pre, post, n, xs, ys, 1, sur));
    Check.eq("pwl surplus", -1, sur[0]);
    int[] k = {-1};
    Check.eq("Sgetpwlindex", 0, Zelvo.ZLVSgetpwlindex(env, copy, "kink", k));
    Check.eq("pwl index", 0, k[0]);
    Check.same("getpwlname", "kink", Zelvo.ZLVgetpwlname(env, copy, 0, st));
    Check.eq("getpwlname status", 0, st[0]);
    Check.same("getpwlname out of range", null, Zelvo.ZLVgetpwlname(env, copy, 1, st));
    Check.eq("out of range status", 1200, st[0]);
    Check.eq("copyprotected", 0, Zelvo.ZLVcopyprotected(env, copy, 2, new int[] {2, 0}));
    int[] cnt = {-1}, prot = new int[1];
    Check.eq("getprotected short space", 1207, Zelvo.ZLVgetprotected(env, copy, cnt, prot, 1, sur));
    Check.eq("protected surplus", -1, sur[0]);
    prot = new int[2];
    Check.eq("Sgetprotected", 0, Zelvo.ZLVSgetprotected(env, copy, cnt, prot, 2, sur));
    Check.yes("protected columns", cnt[0] == 2 && prot[0] + prot[1] == 2);
    Check.eq("chgobjoffset", 0, Zelvo.ZLVchgobjoffset(env, copy, 4.5));
    Check.eq("Sgetobjoffset", 0, Zelvo.ZLVSgetobjoffset(env, copy, c));
    Check.near("offset", 4.5, c[0], 0);
    Check.free(env, copy);
  }

  // The same LP made row by row and column by column and brought to it by
  // the change natives of both widths: it has the LP's optimum. Then marked
  // deletions hand back what the export left in the marks.
  static void builtByChanges(long env) {
    long lp = Check.problem(env, "pieces");
    Check.eq("newrows", 0, Zelvo.ZLVnewrows(env, lp, 1, new double[] {5}, new byte[] {'E'}, null,
        new String[] {"r0"}));
    Check.eq("newcols", 0, Zelvo.ZLVnewcols(env, lp, 1, new double[] {9}, new double[] {0},
        new double[] {10}, null, null));
    int[] beg = {0, 1}, ind = {0, 0};
    Check.eq("addcols without objective and names", 0,
        Zelvo.ZLVaddcols(env, lp, 2, 2, null, beg, ind, new double[] {1, 1}, null, null, null));
    Check.yes("read-only int[] unchanged", beg[0] == 0 && beg[1] == 1 && ind[0] == 0 && ind[1] == 0);
    Check.eq("addrows", 0, Zelvo.ZLVaddrows(env, lp, 0, 1, 2, new double[] {1}, new byte[] {'L'},
        new int[] {0}, new int[] {0, 1}, new double[] {7, 7}, null, new String[] {"c1"}));
    Check.eq("chgcoef", 0, Zelvo.ZLVchgcoef(env, lp, 0, 0, 1));
    Check.eq("Schgcoeflist", 0, Zelvo.ZLVSchgcoeflist(env, lp, 2, new int[] {1, 1}, new int[] {0, 1},
        new double[] {1, -1}));
    Check.eq("Schgrhs", 0, Zelvo.ZLVSchgrhs(env, lp, 1, new int[] {0}, new double[] {2}));
    Check.eq("Schgsense", 0, Zelvo.ZLVSchgsense(env, lp, 1, new int[] {0}, new byte[] {'G'}));
    Check.eq("Schgobj", 0, Zelvo.ZLVSchgobj(env, lp, 3, new int[] {0, 1, 2}, OBJ));
    Check.eq("Schgbds", 0, Zelvo.ZLVSchgbds(env, lp, 2, new int[] {1, 2}, new byte[] {'U', 'U'},
        new double[] {10, 10}));
    Check.eq("chgobjsen", 0, Zelvo.ZLVchgobjsen(env, lp, -1));
    Check.eq("Schgobjsen", 0, Zelvo.ZLVSchgobjsen(env, lp, 1));
    Check.eq("chgrowname", 0, Zelvo.ZLVchgrowname(env, lp, 1, new int[] {0}, new String[] {"c0"}));
    Check.eq("chgcolname", 0, Zelvo.ZLVchgcolname(env, lp, 2, new int[] {0, 1},
        new String[] {"x0", "x1"}));
    Check.eq("chgname", 0, Zelvo.ZLVchgname(env, lp, 'c', 2, "x2"));
    Check.eq("chgprobname", 0, Zelvo.ZLVchgprobname(env, lp, "renamed"));
    Check.eq("Scopyobjname", 0, Zelvo.ZLVScopyobjname(env, lp, "cost"));
    Check.eq("Scleanup", 0, Zelvo.ZLVScleanup(env, lp, 1e-12));
    Check.eq("Scompletelp", 0, Zelvo.ZLVScompletelp(env, lp));
    Check.eq("lpopt", 0, Zelvo.ZLVlpopt(env, lp));
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    Check.near("the LP's optimum", 2.5, obj[0], 1e-9);
    int[] st = {-1};
    Check.same("names", "[x0, x1, x2]", java.util.Arrays.toString(Zelvo.ZLVgetcolname(env, lp, 0, 2, st)));
    Check.same("row names", "[c0, c1]", java.util.Arrays.toString(Zelvo.ZLVgetrowname(env, lp, 0, 1, st)));
    String[] pn = {null};
    Check.eq("getprobname", 0, Zelvo.ZLVgetprobname(env, lp, pn));
    Check.same("problem name", "renamed", pn[0]);

    Check.eq("SaddPwl", 0, Zelvo.ZLVSaddpwl(env, lp, 2, 0, -1, 1, 2, new double[] {0, 1},
        new double[] {0, 2}, "kink"));
    int[] pmarks = {1};
    Check.eq("Sdelsetpwl", 0, Zelvo.ZLVSdelsetpwl(env, lp, pmarks));
    Check.yes("pwl gone: " + pmarks[0], pmarks[0] == -1 && Zelvo.ZLVgetnumpwl(env, lp) == 0);
    int[] cmarks = {0, 1, 0};
    Check.eq("delsetcols", 0, Zelvo.ZLVdelsetcols(env, lp, cmarks));
    Check.same("column marks", "[0, -1, 1]", java.util.Arrays.toString(cmarks));
    int[] rmarks = {1, 0};
    Check.eq("Sdelsetrows", 0, Zelvo.ZLVSdelsetrows(env, lp, rmarks));
    Check.same("row marks", "[-1, 0]", java.util.Arrays.toString(rmarks));
    Check.same("kept names", "[x0, x2]", java.util.Arrays.toString(Zelvo.ZLVgetcolname(env, lp, 0, 1, st)));
    Check.eq("delsetcols short marks", 1003, Zelvo.ZLVdelsetcols(env, lp, new int[1]));
    Check.eq("SdelCols", 0, Zelvo.ZLVSdelcols(env, lp, 1, 1));
    Check.eq("delrows", 0, Zelvo.ZLVdelrows(env, lp, 0, 0));
    Check.yes("one column, no row", Zelvo.ZLVgetnumcols(env, lp) == 1 && Zelvo.ZLVgetnumrows(env, lp) == 0);
    Check.eq("delnames", 0, Zelvo.ZLVdelnames(env, lp));
    Check.same("no names", null, Zelvo.ZLVgetcolname(env, lp, 0, 0, st));
    Check.free(env, lp);
  }

  static void nameless(long env) {
    long lp = Check.problem(env, "plain");
    Check.eq("copylp", 0, Zelvo.ZLVcopylp(env, lp, 3, 2, 1, OBJ, RHS, SENSE, BEG, CNT, IND, VAL, LB,
        UB, null));
    int[] st = {-1};
    Check.same("no names", null, Zelvo.ZLVgetcolname(env, lp, 0, 2, st));
    Check.eq("1219 in the status array", 1219, st[0]);
    Check.free(env, lp);
  }

  static void basis(long env, long lp) {
    int[] cstat = new int[3], rstat = new int[2];
    Check.eq("getbase", 0, Zelvo.ZLVgetbase(env, lp, cstat, rstat));
    Check.eq("x0 basic", 1, cstat[0]);
    Check.eq("x1 basic", 1, cstat[1]);
    String file = Check.tmp("small.bas");
    Check.eq("mbasewrite", 0, Zelvo.ZLVmbasewrite(env, lp, Check.z(file)));
    int[] st = {-1};
    long copy = Zelvo.ZLVcloneprob(env, lp, st);
    Check.yes("clone", copy != 0 && st[0] == 0);
    Check.eq("readcopybase", 0, Zelvo.ZLVreadcopybase(env, copy, Check.z(file)));
    Check.eq("copybase", 0, Zelvo.ZLVcopybase(env, copy, cstat, rstat));
    Check.eq("solve from the basis", 0, Zelvo.ZLVprimopt(env, copy));
    int[] c2 = new int[3], r2 = new int[2];
    Check.eq("getbase of the copy", 0, Zelvo.ZLVgetbase(env, copy, c2, r2));
    for (int j = 0; j < 3; j++) Check.eq("same column status " + j, cstat[j], c2[j]);
    Check.free(env, copy);

    // Basis inverse row and ftran: B^-1 B e_i = e_i through the two natives.
    double[] y = new double[2];
    Check.eq("binvrow", 0, Zelvo.ZLVbinvrow(env, lp, 0, y));
    double[] col = {1, 1};  // the column of x0, basic
    Check.eq("ftran", 0, Zelvo.ZLVftran(env, lp, col));
    Check.near("ftran of a basic column", 1.0, Math.abs(col[0]) + Math.abs(col[1]), 1e-9);
    Check.yes("binvrow row", Math.abs(y[0]) + Math.abs(y[1]) > 0);
    // btran of e_0 in place is row 0 of the inverse.
    double[] e0 = {1, 0};
    Check.eq("btran", 0, Zelvo.ZLVSbtran(env, lp, e0));
    for (int i = 0; i < 2; i++) Check.near("btran = binvrow " + i, y[i], e0[i], 1e-12);

    // Null arrays reach the export as null pointers; only the given one is written.
    Check.eq("getbase, both null", 0, Zelvo.ZLVgetbase(env, lp, null, null));
    int[] r3 = {-7, -7};
    Check.eq("getbase, rows only", 0, Zelvo.ZLVSgetbase(env, lp, null, r3));
    for (int i = 0; i < 2; i++) Check.eq("row status " + i, rstat[i], r3[i]);
    long start = Zelvo.ZLVcloneprob(env, lp, st);
    Check.yes("clone for copystart", start != 0 && st[0] == 0);
    Check.eq("copystart, statuses only", 0,
        Zelvo.ZLVcopystart(env, start, cstat, rstat, null, null, null, null));
    Check.eq("solve from the start", 0, Zelvo.ZLVprimopt(env, start));
    Check.eq("optimal start: no iteration", 0, Zelvo.ZLVgetitcnt(env, start));
    Check.free(env, start);

    // The norm killers take the problem alone; a null problem is the export's 1002.
    Check.eq("killdnorms", 0, Zelvo.ZLVkilldnorms(lp));
    Check.eq("killdnorms of 0", 1002, Zelvo.ZLVkilldnorms(0));
    Check.eq("Skillpnorms of 0", 1002, Zelvo.ZLVSkillpnorms(0));

    // Strong branching on x0 = 1.5: the wide limit passes above 2^31 unchanged.
    int[] sbIdx = {0};
    double[] down = new double[1], up = new double[1], down32 = new double[1], up32 = new double[1];
    Check.eq("strongbranch", 0, Zelvo.ZLVstrongbranch(env, lp, sbIdx, 1, down32, up32, 1000));
    Check.eq("Sstrongbranch, limit 3e9", 0,
        Zelvo.ZLVSstrongbranch(env, lp, sbIdx, 1, down, up, 3_000_000_000L));
    Check.near("down objective", down32[0], down[0], 1e-9);
    Check.near("up objective", up32[0], up[0], 1e-9);
    Check.yes("branching does not improve: " + down[0] + " " + up[0],
        down[0] >= 2.5 - 1e-9 && up[0] >= 2.5 - 1e-9);
  }

  static void ranging(long env, long lp) {
    // Basis {x0, x1}, duals (1.5, -0.5), reduced cost of x2 1.5: worked by hand.
    double[] lo = new double[3], up = new double[3];
    Check.eq("objsa", 0, Zelvo.ZLVobjsa(env, lp, 0, 2, lo, up));
    double[][] cost = {{-2, 2}, {1, 5}, {1.5, 1e20}};
    for (int j = 0; j < 3; j++) {
      Check.near("cost range low " + j, cost[j][0], lo[j], 1e-9);
      Check.near("cost range up " + j, cost[j][1], Math.min(up[j], 1e20), 1e-9);
    }
    double[] rlo = new double[2], rup = new double[2];
    Check.eq("rhssa", 0, Zelvo.ZLVrhssa(env, lp, 0, 1, rlo, rup));
    double[][] rhs = {{1, 19}, {-2, 2}};
    for (int i = 0; i < 2; i++) {
      Check.near("rhs range low " + i, rhs[i][0], rlo[i], 1e-9);
      Check.near("rhs range up " + i, rhs[i][1], rup[i], 1e-9);
    }
    Check.eq("short range arrays", 1003, Zelvo.ZLVobjsa(env, lp, 0, 2, new double[3], new double[2]));

    // Bound ranging: a pair with a null array reaches the export as null
    // pointers, and only the complete pair is filled.
    double[] llo = new double[3], lup = new double[3], ulo = new double[3], uup = new double[3];
    Check.eq("boundsa", 0, Zelvo.ZLVboundsa(env, lp, 0, 2, llo, lup, ulo, uup));
    double[] llo2 = {-7, -7, -7}, lup2 = {-7, -7, -7}, uhalf = {-7, -7, -7};
    Check.eq("Sboundsa, lower pair only", 0, Zelvo.ZLVSboundsa(env, lp, 0, 2, llo2, lup2, uhalf, null));
    for (int j = 0; j < 3; j++) {
      Check.near("lower-bound range low " + j, llo[j], llo2[j], 0);
      Check.near("lower-bound range up " + j, lup[j], lup2[j], 0);
      Check.near("half an upper pair untouched " + j, -7, uhalf[j], 0);
    }
    Check.eq("boundsa without a complete pair", 1004, Zelvo.ZLVboundsa(env, lp, 0, 2, llo, null, null, uup));
  }
}
