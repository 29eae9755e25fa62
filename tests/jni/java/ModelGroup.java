import qelt.zelvo.Zelvo;

/** Networks, quadratic programs, annotations, multiple objectives and the extension natives. */
public class ModelGroup {
  public static void main(String[] args) {
    long env = Check.open();
    network(env);
    quadratic(env);
    annotations(env);
    objectives(env);
    extension(env);
    Check.close(env);
    System.exit(Check.finish("ModelGroup"));
  }

  // Supply 2 at node a, demand 2 at node c; the path a-b-c costs 2 a unit,
  // the direct arc 3 with room for 1: the optimum sends both units by b.
  static void network(long env) {
    int[] st = {-1};
    long net = Zelvo.ZLVNETcreateprob(env, st, "net3");
    Check.yes("NETcreateprob", st[0] == 0 && net != 0);
    Check.eq("NETcopynet", 0, Zelvo.ZLVNETcopynet(env, net, 1, 3, new double[] {2, 0, -2},
        new String[] {"a", "b", "c"}, 3, new int[] {0, 1, 0}, new int[] {1, 2, 2}, new double[] {0, 0, 0},
        new double[] {5, 5, 1}, new double[] {1, 1, 3}, new String[] {"ab", "bc", "ac"}));
    Check.eq("NETgetnumarcs", 3, Zelvo.ZLVNETgetnumarcs(env, net));
    Check.eq("NETprimopt", 0, Zelvo.ZLVNETprimopt(env, net));
    Check.eq("NETgetstat", 1, Zelvo.ZLVNETgetstat(env, net));
    double[] obj = {0}, x = new double[3];
    Check.eq("NETgetobjval", 0, Zelvo.ZLVNETgetobjval(env, net, obj));
    Check.near("network optimum", 4, obj[0], 1e-9);
    long asLp = Check.problem(env, "net3 as an LP");
    Check.eq("Scopynettolp", 0, Zelvo.ZLVScopynettolp(env, asLp, net));
    Check.eq("lpopt of the network's LP", 0, Zelvo.ZLVlpopt(env, asLp));
    Check.eq("getobjval of the network's LP", 0, Zelvo.ZLVgetobjval(env, asLp, obj));
    Check.near("the network's optimum", 4, obj[0], 1e-9);
    Check.free(env, asLp);
    Check.eq("NETgetx", 0, Zelvo.ZLVSNETgetx(env, net, x, 0, 2));
    Check.yes("flows", x[0] == 2 && x[1] == 2 && x[2] == 0);
    int[] solstat = {0};
    double[] pi = new double[3];
    Check.eq("NETsolution", 0, Zelvo.ZLVNETsolution(env, net, solstat, obj, x, pi, null, null));
    Check.eq("solution status", 1, solstat[0]);
    Check.eq("short flow array refused", 1003, Zelvo.ZLVNETsolution(env, net, solstat, obj, new double[1],
        null, null, null));

    String[] arcs = Zelvo.ZLVNETgetarcname(env, net, 0, 2, st);
    Check.yes("arc names", st[0] == 0 && arcs != null && arcs.length == 3 && arcs[2].equals("ac"));
    Check.yes("arc names out of range", Zelvo.ZLVNETgetarcname(env, net, 1, 7, st) == null && st[0] == 1200);
    Check.yes("negative count", Zelvo.ZLVNETgetarcname(env, net, 2, 0, st) == null && st[0] == 1001);
    String[] nodes = Zelvo.ZLVNETgetnodename(env, net, 1, 2, st);
    Check.yes("node names", st[0] == 0 && nodes.length == 2 && nodes[0].equals("b"));
    String[] pname = {"x"};
    Check.eq("NETgetprobname", 0, Zelvo.ZLVNETgetprobname(env, net, pname));
    Check.same("network name", "net3", pname[0]);
    int[] idx = {-1};
    Check.eq("NETgetnodeindex", 0, Zelvo.ZLVNETgetnodeindex(env, net, "c", idx));
    Check.eq("node index", 2, idx[0]);

    // A file round trip.
    String file = Check.tmp("net3.net");
    Check.eq("NETwriteprob", 0, Zelvo.ZLVNETwriteprob(env, net, Check.z(file), null));
    long net2 = Zelvo.ZLVSNETcreateprob(env, st, null);
    Check.eq("NETreadcopyprob", 0, Zelvo.ZLVNETreadcopyprob(env, net2, Check.z(file)));
    Check.eq("arcs read", 3, Zelvo.ZLVSNETgetnumarcs(env, net2));
    Check.eq("NETprimopt of the file", 0, Zelvo.ZLVNETprimopt(env, net2));
    Check.eq("NETgetobjval of the file", 0, Zelvo.ZLVNETgetobjval(env, net2, obj));
    Check.near("same optimum", 4, obj[0], 1e-9);
    long[] h = {net2};
    Check.eq("NETfreeprob", 0, Zelvo.ZLVNETfreeprob(env, h));
    Check.eq("handle cleared", 0, h[0]);
    Check.eq("NETfreeprob again", 0, Zelvo.ZLVNETfreeprob(env, h));
    Check.eq("NETfreeprob", 0, Zelvo.ZLVNETfreeprob(env, new long[] {net}));
  }

  static void quadratic(long env) {
    long lp = Check.problem(env, "hs35");
    Check.eq("read hs35", 0, Zelvo.ZLVreadcopyprob(env, lp, Check.z(Check.data("qp/hs35.qps.gz")), null));
    int nq = Zelvo.ZLVgetnumquad(env, lp);
    Check.yes("quadratic columns", nq > 0);
    Check.eq("both widths count alike", Zelvo.ZLVgetnumqpnz(env, lp), Zelvo.ZLVSgetnumqpnz(env, lp));
    Check.eq("qpopt", 0, Zelvo.ZLVqpopt(env, lp));
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    Check.near("hs35 optimum", 1.1111111e-01, obj[0], 1e-6);
    double[] q = {0};
    Check.eq("getqpcoef", 0, Zelvo.ZLVgetqpcoef(env, lp, 0, 0, q));
    Check.yes("a diagonal entry", q[0] != 0);
    int[] nz = {0}, beg = new int[3], sur = {0};
    Check.eq("getquad sizing", 1207, Zelvo.ZLVgetquad(env, lp, nz, beg, null, null, 0, sur, 0, 2));
    Check.eq("surplus: every nonzero", -Zelvo.ZLVgetnumqpnz(env, lp), sur[0]);
    Check.eq("chgqpcoef", 0, Zelvo.ZLVchgqpcoef(env, lp, 0, 0, 2 * q[0]));
    Check.eq("getqpcoef again", 0, Zelvo.ZLVgetqpcoef(env, lp, 0, 0, q));

    // One quadratic constraint x0^2 + x1^2 <= 4, named, read back.
    int s = Zelvo.ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', null, null, new int[] {0, 1}, new int[] {0, 1},
        new double[] {1, 1}, "disc");
    Check.eq("addqconstr", 0, s);
    Check.eq("getnumqconstrs", 1, Zelvo.ZLVgetnumqconstrs(env, lp));
    int[] st = {-1};
    Check.same("getqconstrname", "disc", Zelvo.ZLVgetqconstrname(env, lp, 0, st));
    Check.yes("name out of range", Zelvo.ZLVgetqconstrname(env, lp, 3, st) == null && st[0] == 1200);
    Check.eq("getqconstr all null", Zelvo.ZLVgetqconstr(env, lp, null, null, null, null, null, null, 0, null,
        null, null, null, 0, null, 0), Zelvo.ZLVSgetqconstr(env, lp, null, null, null, null, null, null, 0,
        null, null, null, null, 0, null, 0));

    // A single count or surplus written into an empty int[] goes into the
    // bridge's room for one value and does not come back: the export runs
    // and answers as with a one-element array.
    int[] none = new int[0], qrow = {-1, -1}, qcol = {-1, -1};
    double[] rhs = {0}, qval = {0, 0};
    byte[] sense = {0};
    Check.eq("getqconstr, counts and surpluses into empty arrays", 0, Zelvo.ZLVgetqconstr(env, lp, none, none,
        rhs, sense, null, null, 0, none, qrow, qcol, qval, 2, none, 0));
    Check.yes("the constraint read", rhs[0] == 4.0 && sense[0] == 'L' && qrow[1] == 1 && qcol[1] == 1);
    Check.eq("getquad sizing into empty arrays", 1207, Zelvo.ZLVgetquad(env, lp, none, beg, null, null, 0, none,
        0, 2));
    Check.eq("S getquad sizing into empty arrays", 1207, Zelvo.ZLVSgetquad(env, lp, none, beg, null, null, 0,
        none, 0, 2));
    Check.eq("getqconstrindex into an empty array", 0, Zelvo.ZLVgetqconstrindex(env, lp, "disc", none));
    Check.eq("getqconstrdslack into empty arrays",
        Zelvo.ZLVgetqconstrdslack(env, lp, 0, new int[1], null, null, 0, new int[1]),
        Zelvo.ZLVgetqconstrdslack(env, lp, 0, none, null, null, 0, none));
    Check.free(env, lp);
  }

  // min x + y, x + y >= 4, 0 <= x, y <= 10.
  static long small(long env, String name) {
    long lp = Check.problem(env, name);
    Check.eq("copylpwnames", 0, Zelvo.ZLVcopylpwnames(env, lp, 2, 1, 1, new double[] {1, 1},
        new double[] {4}, new byte[] {'G'}, new int[] {0, 1}, new int[] {1, 1}, new int[] {0, 0},
        new double[] {1, 1}, new double[] {0, 0}, new double[] {10, 10}, null, new String[] {"x", "y"},
        new String[] {"r"}));
    return lp;
  }

  static void annotations(long env) {
    long lp = small(env, "annotated");
    Check.eq("no annotations", 0, Zelvo.ZLVgetnumlongannotations(env, lp));
    Check.eq("newlongannotation", 0, Zelvo.ZLVnewlongannotation(env, lp, "block", -1L));
    Check.eq("setlongannotations", 0, Zelvo.ZLVsetlongannotations(env, lp, 0, 1, 2, new int[] {0, 1},
        new long[] {3L << 40, 1}));
    Check.eq("newdblannotation", 0, Zelvo.ZLVnewdblannotation(env, lp, "weight", 0.5));
    String file = Check.tmp("annotated.ann");
    Check.eq("writeannotations", 0, Zelvo.ZLVwriteannotations(env, lp, Check.z(file)));
    Check.eq("dellongannotations", 0, Zelvo.ZLVdellongannotations(env, lp, 0, 0));
    Check.eq("deleted", 0, Zelvo.ZLVgetnumlongannotations(env, lp));
    Check.eq("readcopyannotations", 0, Zelvo.ZLVreadcopyannotations(env, lp, Check.z(file)));
    Check.eq("read back", 1, Zelvo.ZLVgetnumlongannotations(env, lp));
    int[] idx = {-1};
    Check.eq("getlongannotationindex", 0, Zelvo.ZLVgetlongannotationindex(env, lp, "block", idx));
    long[] vals = new long[2], def = {0};
    Check.eq("getlongannotations", 0, Zelvo.ZLVgetlongannotations(env, lp, idx[0], 1, vals, 0, 1));
    Check.yes("64-bit values round trip", vals[0] == 3L << 40 && vals[1] == 1);
    Check.eq("getlongannotationdefval", 0, Zelvo.ZLVgetlongannotationdefval(env, lp, idx[0], def));
    Check.eq("default", -1, def[0]);
    String[] name = {"x"};
    Check.eq("getlongannotationname", 0, Zelvo.ZLVgetlongannotationname(env, lp, idx[0], name));
    Check.same("annotation name", "block", name[0]);
    Check.eq("name out of range", 1200, Zelvo.ZLVgetlongannotationname(env, lp, 5, name));
    Check.same("null on error", null, name[0]);
    Check.free(env, lp);
  }

  static void objectives(long env) {
    long lp = small(env, "twoobj");
    Check.eq("setnumobjs", 0, Zelvo.ZLVsetnumobjs(env, lp, 2));
    // Objectives without names: the first call's 1219 ends the name query,
    // null in element 0.
    String[] none = {"x"};
    Check.eq("multiobjgetname without names", 1219, Zelvo.ZLVmultiobjgetname(env, lp, 0, none));
    Check.same("no name", null, none[0]);
    Check.eq("multiobjsetobj 0", 0, Zelvo.ZLVmultiobjsetobj(env, lp, 0, 2, new int[] {0, 1},
        new double[] {1, 1}, 0, 1, 2, 0, 0, "total"));
    Check.eq("multiobjsetobj 1", 0, Zelvo.ZLVmultiobjsetobj(env, lp, 1, 1, new int[] {0}, new double[] {1}, 0,
        1, 1, 0, 0, "first"));
    Check.eq("getnumobjs", 2, Zelvo.ZLVgetnumobjs(env, lp));
    Check.eq("multiobjopt", 0, Zelvo.ZLVmultiobjopt(env, lp, null));
    double[] v = {-1};
    Check.eq("multiobjgetobjval 0", 0, Zelvo.ZLVmultiobjgetobjval(env, lp, 0, v));
    Check.near("total", 4, v[0], 1e-9);
    Check.eq("multiobjgetobjval 1", 0, Zelvo.ZLVmultiobjgetobjval(env, lp, 1, v));
    Check.near("x at its least", 0, v[0], 1e-9);
    String[] name = {null};
    Check.eq("multiobjgetname", 0, Zelvo.ZLVmultiobjgetname(env, lp, 1, name));
    Check.same("objective name", "first", name[0]);
    int[] idx = {-1};
    Check.eq("multiobjgetindex", 0, Zelvo.ZLVmultiobjgetindex(env, lp, "total", idx));
    Check.eq("objective index", 0, idx[0]);
    Check.yes("solves", Zelvo.ZLVmultiobjgetnumsolves(env, lp) >= 1);
    // NaN, priority -1 and a null name keep the attributes; a null result
    // array is skipped, the others are filled.
    Check.eq("multiobjchgattribs unchanged", 0,
        Zelvo.ZLVmultiobjchgattribs(env, lp, 0, Double.NaN, Double.NaN, -1, Double.NaN, Double.NaN, null));
    double[] coef = {-1, -1}, off = {-1}, rel = {-1};
    int[] prio = {-1};
    Check.eq("multiobjgetobj with null results", 0,
        Zelvo.ZLVmultiobjgetobj(env, lp, 0, coef, 0, 1, off, null, prio, null, rel));
    Check.yes("coefficients", coef[0] == 1 && coef[1] == 1);
    Check.yes("offset, priority and relative tolerance", off[0] == 0 && prio[0] == 2 && rel[0] == 0);
    Check.eq("multiobjgetname kept", 0, Zelvo.ZLVmultiobjgetname(env, lp, 0, name));
    Check.same("name kept", "total", name[0]);
    Check.eq("short parameter-set array refused", 1003, Zelvo.ZLVmultiobjopt(env, lp, new long[1]));
    Check.free(env, lp);
  }

  static void extension(long env) {
    Check.near("getbigreal", 1e75, Zelvo.ZLVEgetbigreal(0), 0);
    Check.eq("thread number of no environment", -1, Zelvo.ZLVEgetThreadNumber(0));
    Check.eq("setnamedef", 0, Zelvo.ZLVEsetnamedef(env, new byte[] {'a'}, 1));
    int[] cell = {-1};
    Check.eq("encodedstrparam", 0, Zelvo.ZLVEencodedstrparam(env, 1144, cell));
    Check.eq("the CPU mask is encoded", 1, cell[0]);
    Check.eq("encodedstrparam without a cell", 1004, Zelvo.ZLVEencodedstrparam(env, 1144, null));
    long lp = small(env, "stats");
    Check.near("objfromx", 7, Zelvo.ZLVEobjfromx(lp, new double[] {3, 4}), 0);
    Check.near("objfromx short point", 0, Zelvo.ZLVEobjfromx(lp, new double[] {3}), 0);
    Check.near("objfromx of no problem", 0, Zelvo.ZLVEobjfromx(0, new double[] {3, 4}), 0);
    int[][] ints = new int[55][1];
    double[][] dbls = new double[30][1];
    for (int[] a : ints) a[0] = -7;
    Check.eq("getprobstats", 0, stats(env, lp, ints, dbls));
    int touched = 0;
    for (int[] a : ints) touched += a[0] != -7 ? 1 : 0;
    Check.yes("int statistics written: " + touched, touched > 0);
    double[][] dshort = new double[30][1];
    dshort[29] = new double[0];
    Check.eq("getprobstats short array", 1003, stats(env, lp, ints, dshort));
    int[] hist = new int[3];
    Check.eq("gethist", 0, Zelvo.ZLVEgethist(env, lp, 'c', hist));
    Check.eq("two columns of one nonzero", 2, hist[1]);
    Check.eq("gethist short array", 1003, Zelvo.ZLVEgethist(env, lp, 'c', new int[1]));
    Check.eq("gethist bad key", 1, Zelvo.ZLVEgethist(env, lp, 'q', hist));
    Check.free(env, lp);
  }

  static int stats(long env, long lp, int[][] i, double[][] d) {
    return Zelvo.ZLVEgetprobstats(env, lp, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10],
        i[11], i[12], i[13], i[14], i[15], i[16], i[17], i[18], i[19], i[20], i[21], i[22], i[23], i[24], i[25],
        i[26], i[27], i[28], i[29], i[30], i[31], i[32], i[33], d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
        d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15], d[16], d[17], d[18], d[19], d[20], d[21], d[22],
        d[23], d[24], d[25], d[26], d[27], d[28], d[29], i[34], i[35], i[36], i[37], i[38], i[39], i[40], i[41],
        i[42], i[43], i[44], i[45], i[46], i[47], i[48], i[49], i[50], i[51], i[52], i[53], i[54]);
  }
}
