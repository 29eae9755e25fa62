import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.HashMap;
import java.util.Map;
import qelt.zelvo.Zelvo;

/** MIPs through the bridge: a knapsack built from Java, MIP data round trips, miplib3 models, the pool. */
public class MipGroup {
  static final int THREADS = 1067, POOLINTENSITY = 2107, POPULATELIM = 2108;

  public static void main(String[] args) throws IOException {
    long env = Check.open();
    knapsack(env);
    mipData(env);
    miplib(env);
    pool(env);
    Check.close(env);
    recordedNeeds();
    System.exit(Check.finish("MipGroup"));
  }

  // Strongly correlated 0-1 knapsack, maximised; the optimum by enumeration.
  static final double[] WEIGHT = {23, 31, 29, 44, 53, 38, 63, 85, 89, 82, 41, 57, 66, 72};
  static final double[] VALUE = {33, 40, 39, 55, 62, 48, 74, 95, 100, 92, 50, 66, 77, 83};
  static final double CAPACITY = 390;

  static double optimum() {
    int n = WEIGHT.length;
    double best = 0;
    for (int s = 0; s < (1 << n); s++) {
      double w = 0, v = 0;
      for (int j = 0; j < n; j++)
        if ((s & (1 << j)) != 0) {
          w += WEIGHT[j];
          v += VALUE[j];
        }
      if (w <= CAPACITY && v > best) best = v;
    }
    return best;
  }

  static long buildKnapsack(long env) {
    int n = WEIGHT.length;
    long lp = Check.problem(env, "knapsack");
    int[] beg = new int[n], cnt = new int[n], ind = new int[n];
    double[] lb = new double[n], ub = new double[n];
    for (int j = 0; j < n; j++) {
      beg[j] = j;
      cnt[j] = 1;
      ub[j] = 1;
    }
    String[] names = new String[n];
    for (int j = 0; j < n; j++) names[j] = "x" + (j + 1);
    Check.eq("copylpwnames", 0, Zelvo.ZLVcopylpwnames(env, lp, n, 1, -1, VALUE, new double[] {CAPACITY},
        new byte[] {'L'}, beg, cnt, ind, WEIGHT, lb, ub, null, names, new String[] {"cap"}));
    byte[] types = new byte[n];
    java.util.Arrays.fill(types, (byte) 'B');
    Check.eq("copyctype", 0, Zelvo.ZLVcopyctype(env, lp, types));
    return lp;
  }

  static void knapsack(long env) {
    long lp = buildKnapsack(env);
    int n = WEIGHT.length;
    byte[] back = new byte[n];
    Check.eq("getctype", 0, Zelvo.ZLVgetctype(env, lp, back, 0, n - 1));
    Check.eq("type byte", 'B', back[n - 1]);
    Check.eq("getnumbin", n, Zelvo.ZLVgetnumbin(env, lp));
    Check.eq("short type array refused", 1003, Zelvo.ZLVcopyctype(env, lp, new byte[2]));
    Check.eq("getnodeint without a MIP solution", -1, Zelvo.ZLVgetnodeint(env, lp));
    Check.eq("Sgetnodeint without a MIP solution", -1, Zelvo.ZLVSgetnodeint(env, lp));
    Check.eq("mipopt", 0, Zelvo.ZLVmipopt(env, lp));
    Check.eq("optimal integer", 101, Zelvo.ZLVgetstat(env, lp));
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    Check.near("knapsack optimum", optimum(), obj[0], 1e-9);
    double[] x = new double[n];
    Check.eq("getx", 0, Zelvo.ZLVgetx(env, lp, x, 0, n - 1));
    double w = 0;
    for (int j = 0; j < n; j++) {
      Check.yes("x" + j + " integral", Math.abs(x[j] - Math.rint(x[j])) < 1e-9);
      w += WEIGHT[j] * x[j];
    }
    Check.yes("capacity kept", w <= CAPACITY + 1e-9);
    double[] best = {0};
    Check.eq("getbestobjval", 0, Zelvo.ZLVgetbestobjval(env, lp, best));
    Check.yes("bound no better than the optimum", best[0] >= obj[0] - 1e-6);
    Check.eq("getbestobjval null", 1004, Zelvo.ZLVgetbestobjval(env, lp, null));
    Check.yes("node count", Zelvo.ZLVSgetnodecnt(env, lp) >= 0);
    Check.eq("node count of no environment", 0, Zelvo.ZLVgetnodecnt(0, lp));
    Check.eq("S node count of no environment", 0, Zelvo.ZLVSgetnodecnt(0, lp));
    twins(env, lp);
    Check.free(env, lp);
  }

  // The plain and S value natives of a solved MIP give the same values.
  static void twins(long env, long lp) {
    long[][] pairs = {
        {Zelvo.ZLVgetmipitcnt(env, lp), Zelvo.ZLVSgetmipitcnt(env, lp)},
        {Zelvo.ZLVgetnodecnt(env, lp), Zelvo.ZLVSgetnodecnt(env, lp)},
        {Zelvo.ZLVgetnodeint(env, lp), Zelvo.ZLVSgetnodeint(env, lp)},
        {Zelvo.ZLVgetnodeleftcnt(env, lp), Zelvo.ZLVSgetnodeleftcnt(env, lp)},
        {Zelvo.ZLVgetnumbin(env, lp), Zelvo.ZLVSgetnumbin(env, lp)},
        {Zelvo.ZLVgetnumint(env, lp), Zelvo.ZLVSgetnumint(env, lp)},
        {Zelvo.ZLVgetnumsemicont(env, lp), Zelvo.ZLVSgetnumsemicont(env, lp)},
        {Zelvo.ZLVgetnumsemiint(env, lp), Zelvo.ZLVSgetnumsemiint(env, lp)},
        {Zelvo.ZLVgetsubmethod(env, lp), Zelvo.ZLVSgetsubmethod(env, lp)},
        {Zelvo.ZLVgetsubstat(env, lp), Zelvo.ZLVSgetsubstat(env, lp)}};
    for (int i = 0; i < pairs.length; i++) Check.eq("value twins " + i, pairs[i][0], pairs[i][1]);
    Check.yes("incumbent node recorded", Zelvo.ZLVgetnodeint(env, lp) >= 0);
    double[] a = {-7}, b = {-8};
    Check.eq("getcutoff", 0, Zelvo.ZLVgetcutoff(env, lp, a));
    Check.eq("Sgetcutoff", 0, Zelvo.ZLVSgetcutoff(env, lp, b));
    Check.near("cutoff twins", a[0], b[0], 0);
    Check.eq("getmiprelgap", 0, Zelvo.ZLVgetmiprelgap(env, lp, a));
    Check.eq("Sgetmiprelgap", 0, Zelvo.ZLVSgetmiprelgap(env, lp, b));
    Check.yes("gap twins", a[0] == b[0] && a[0] >= 0 && a[0] <= 1e-4);
    int[] c = {-1}, d = {-2};
    Check.eq("getnumcuts", Zelvo.ZLVgetnumcuts(env, lp, 0, c), Zelvo.ZLVSgetnumcuts(env, lp, 0, d));
    Check.eq("cut count twins", c[0], d[0]);
  }

  // Special ordered sets, indicators, MIP starts and orders, read back.
  static void mipData(long env) {
    long lp = buildKnapsack(env);
    int[] st = {-1};
    Check.eq("addsos", 0, Zelvo.ZLVaddsos(env, lp, 3, 6, new byte[] {'1', '2', '1'}, new int[] {0, 2, 4},
        new int[] {0, 1, 2, 3, 4, 5}, new double[] {1, 2, 1, 2, 1, 2}, new String[] {"s0", "s1", "s2"}));
    Check.eq("getnumsos", 3, Zelvo.ZLVgetnumsos(env, lp));
    String[] names = Zelvo.ZLVgetsosname(env, lp, 0, 2, st);
    Check.eq("getsosname status", 0, st[0]);
    Check.yes("three set names", names != null && names.length == 3 && names[2].equals("s2"));
    // A range the export refuses, no names asked, a negative count.
    st[0] = -1;
    Check.yes("refused range", Zelvo.ZLVgetsosname(env, lp, 1, 5, st) == null && st[0] == 1200);
    Check.yes("no names asked", Zelvo.ZLVgetsosname(env, lp, 1, 0, st) == null);
    Check.yes("negative count", Zelvo.ZLVgetsosname(env, lp, 2, 0, st) == null && st[0] == 1001);
    // The count is taken in 32 bits: past 2^31 - 1 it is negative too.
    Check.yes("count past 32 bits", Zelvo.ZLVgetsosname(env, lp, -5, Integer.MAX_VALUE, st) == null
        && st[0] == 1001);
    int[] idx = {-1};
    Check.eq("getsosindex", 0, Zelvo.ZLVgetsosindex(env, lp, "s1", idx));
    Check.eq("set index", 1, idx[0]);
    Check.eq("getsosindex of null", 1004, Zelvo.ZLVgetsosindex(env, lp, null, idx));
    int[] nz = {0}, beg = new int[3], ind = new int[6], sur = {0};
    byte[] types = new byte[3];
    double[] wts = new double[6];
    Check.eq("getsos", 0, Zelvo.ZLVgetsos(env, lp, nz, types, beg, ind, wts, 6, sur, 0, 2));
    Check.eq("members", 6, nz[0]);
    Check.yes("set types", types[0] == '1' && types[1] == '2');
    Check.eq("member", 5, ind[5]);
    Check.eq("getsos short space", 1207, Zelvo.ZLVSgetsos(env, lp, nz, types, beg, ind, wts, 2, sur, 0, 2));
    Check.eq("surplus", -4, sur[0]);
    int[] marks = {1, 0, 1};
    Check.eq("delsetsos", 0, Zelvo.ZLVdelsetsos(env, lp, marks));
    Check.yes("marks rewritten", marks[0] == -1 && marks[1] == 0 && marks[2] == -1);
    Check.eq("one set left", 1, Zelvo.ZLVSgetnumsos(env, lp));

    // Indicator: x0 = 1 -> x1 + x2 <= 1.
    Check.eq("addindconstr", 0, Zelvo.ZLVaddindconstr(env, lp, 0, 0, 2, 1.0, 'L', new int[] {1, 2},
        new double[] {1, 1}, "ind0"));
    Check.eq("getnumindconstrs", 1, Zelvo.ZLVgetnumindconstrs(env, lp));
    int[] col = {-1}, comp = {-1}, cnt = {-1}, lind = new int[2], lsur = {0};
    double[] rhs = {0}, lval = new double[2];
    byte[] sense = {0};
    Check.eq("getindconstr", 0, Zelvo.ZLVgetindconstr(env, lp, col, comp, cnt, rhs, sense, lind, lval, 2,
        lsur, 0));
    Check.yes("indicator read back", col[0] == 0 && comp[0] == 0 && cnt[0] == 2 && rhs[0] == 1.0
        && sense[0] == 'L' && lind[1] == 2);
    Check.same("getindconstrname", "ind0", Zelvo.ZLVgetindconstrname(env, lp, 0, st));
    Check.eq("its status", 0, st[0]);
    Check.yes("name of a bad index", Zelvo.ZLVgetindconstrname(env, lp, 4, st) == null && st[0] == 1200);
    Check.eq("getindconstrindex", 0, Zelvo.ZLVgetindconstrindex(env, lp, "ind0", idx));
    Check.eq("indicator index", 0, idx[0]);

    // MIP starts: nulls for efforts and names, then named ones.
    Check.eq("addmipstarts", 0, Zelvo.ZLVaddmipstarts(env, lp, 1, 2, new int[] {0}, new int[] {0, 1},
        new double[] {1, 0}, null, null));
    Check.eq("addmipstarts named", 0, Zelvo.ZLVaddmipstarts(env, lp, 2, 2, new int[] {0, 1}, new int[] {2, 3},
        new double[] {0, 1}, new int[] {1, 1}, new String[] {"ms1", null}));
    Check.eq("getnummipstarts", 3, Zelvo.ZLVgetnummipstarts(env, lp));
    String[] starts = Zelvo.ZLVgetmipstartname(env, lp, 1, 1, st);
    Check.yes("start name", st[0] == 0 && starts != null && starts[0].equals("ms1"));
    int[] snz = {0}, sbeg = new int[3], sind = new int[4], eff = new int[3], ssur = {0};
    double[] sval = new double[4];
    Check.eq("getmipstarts", 0, Zelvo.ZLVgetmipstarts(env, lp, snz, sbeg, sind, sval, eff, 4, ssur, 0, 2));
    Check.yes("start entries", snz[0] == 4 && sind[3] == 3 && sval[3] == 1);

    // A priority order.
    Check.eq("copyorder", 0, Zelvo.ZLVcopyorder(env, lp, 2, new int[] {3, 5}, new int[] {10, 20}, null));
    int[] ocnt = {0}, oind = new int[2], opri = new int[2], osur = {0};
    Check.eq("getorder", 0, Zelvo.ZLVgetorder(env, lp, ocnt, oind, opri, null, 2, osur));
    Check.yes("order read back", ocnt[0] == 2 && oind[1] == 5 && opri[1] == 20);
    Check.free(env, lp);
  }

  static Map<String, Double> optimal(String set) throws IOException {
    Map<String, Double> m = new HashMap<>();
    for (String line : Files.readAllLines(Paths.get(Check.data(set + "/optimal.tsv")))) {
      String[] f = line.split("\t");
      if (f.length == 2 && !f[0].equals("model")) m.put(f[0], Double.parseDouble(f[1]));
    }
    return m;
  }

  static void miplib(long env) throws IOException {
    Map<String, Double> opt = optimal("miplib3");
    for (String model : new String[] {"p0033", "flugpl", "egout", "stein27", "lseu", "mod008", "vpm1"}) {
      long lp = Check.problem(env, model);
      Check.eq(model + " read", 0,
          Zelvo.ZLVreadcopyprob(env, lp, Check.z(Check.data("miplib3/" + model + ".mps.gz")), null));
      Check.eq(model + " mipopt", 0, Zelvo.ZLVmipopt(env, lp));
      Check.eq(model + " optimal", 101, Zelvo.ZLVgetstat(env, lp));
      double[] obj = {0};
      Check.eq(model + " objective read", 0, Zelvo.ZLVgetobjval(env, lp, obj));
      Check.near(model + " objective", opt.get(model), obj[0], 1e-6);
      Check.free(env, lp);
    }
  }

  // Under call recording the counts the bridge reads to check an array's
  // length are not recorded as calls of the Java caller.
  static void recordedNeeds() throws IOException {
    java.io.File cwd = new java.io.File(".").getAbsoluteFile();
    java.util.Set<String> before = new java.util.HashSet<>();
    String[] listed = cwd.list();
    if (listed != null) before.addAll(java.util.Arrays.asList(listed));
    long env = Check.open();
    Check.eq("record", 0, Zelvo.ZLVsetintparam(env, 1162, 1));
    long lp = buildKnapsack(env);
    Check.eq("addsolnpoolrngfilter", 0, Zelvo.ZLVaddsolnpoolrngfilter(env, lp, 0.0, 2.0, 1, new int[] {3},
        new double[] {1}, "r"));
    Check.eq("delsetsolnpoolfilters", 0, Zelvo.ZLVdelsetsolnpoolfilters(env, lp, new int[] {1}));
    Zelvo.ZLVdelsetsolnpoolsolns(env, lp, new int[0]);  // no pool: the export refuses it
    // A refusal of the bridge is said on the error channel, unrecorded too.
    Check.eq("short array refused", 1003, Zelvo.ZLVgetobj(env, lp, new double[1], 0, 1));
    Check.free(env, lp);
    Check.close(env);
    StringBuilder text = new StringBuilder();
    listed = cwd.list();
    for (String f : listed == null ? new String[0] : listed) {
      if (!f.startsWith("zelvo.db.") || before.contains(f)) continue;
      java.nio.file.Path path = Paths.get(cwd.getPath(), f);
      text.append(new String(Files.readAllBytes(path), java.nio.charset.StandardCharsets.ISO_8859_1));
      Files.delete(path);
    }
    Check.yes("the caller's call recorded", text.indexOf("ZLVdelsetsolnpoolfilters") >= 0);
    Check.yes("no filter count recorded", text.indexOf("ZLVgetsolnpoolnumfilters") < 0);
    Check.yes("no pool count recorded", text.indexOf("ZLVgetsolnpoolnumsolns") < 0);
    Check.yes("nothing recorded of the refused call", text.indexOf("ZLVgetobj") < 0);
    for (String f : new String[] {"ZLVgetchannels", "ZLVgeterrorstring", "ZLVmsgstr"})
      Check.yes("no " + f + " recorded for the refusal", text.indexOf(f) < 0);
  }

  static double weightOf(double[] x) {
    double w = 0;
    for (int j = 0; j < x.length; j++) w += WEIGHT[j] * x[j];
    return w;
  }

  static void pool(long env) {
    long lp = buildKnapsack(env);
    Check.eq("populate limit", 0, Zelvo.ZLVsetintparam(env, POPULATELIM, 5));
    // At intensity 3 the first phase fixes nothing by the incumbent's
    // cutoff, so enough solutions stay for the deletions below.
    Check.eq("pool intensity", 0, Zelvo.ZLVsetintparam(env, POOLINTENSITY, 3));
    Check.eq("populate", 0, Zelvo.ZLVpopulate(env, lp));
    int n = Zelvo.ZLVgetsolnpoolnumsolns(env, lp);
    Check.yes("pool solutions: " + n, n >= 3);
    Check.eq("both widths count alike", n, Zelvo.ZLVSgetsolnpoolnumsolns(env, lp));
    double[] obj = {0}, x = new double[WEIGHT.length];
    Check.eq("getsolnpoolobjval", 0, Zelvo.ZLVgetsolnpoolobjval(env, lp, 0, obj));
    Check.eq("getsolnpoolx", 0, Zelvo.ZLVgetsolnpoolx(env, lp, 0, x, 0, WEIGHT.length - 1));
    double v = 0;
    for (int j = 0; j < x.length; j++) v += VALUE[j] * x[j];
    Check.near("pool point has its objective", obj[0], v, 1e-9);
    Check.eq("short pool array refused", 1003, Zelvo.ZLVgetsolnpoolx(env, lp, 0, new double[2], 0, 5));
    int[] st = {-1};
    String name = Zelvo.ZLVgetsolnpoolsolnname(env, lp, 0, st);
    Check.yes("pool solution name", st[0] == 0 && name != null);
    int[] idx = {-1};
    Check.eq("getsolnpoolsolnindex", 0, Zelvo.ZLVgetsolnpoolsolnindex(env, lp, name, idx));
    Check.eq("solution index", 0, idx[0]);
    Check.yes("name of a bad solution", Zelvo.ZLVgetsolnpoolsolnname(env, lp, n + 3, st) == null && st[0] != 0);
    double[] mean = {0};
    Check.eq("getsolnpoolmeanobjval", 0, Zelvo.ZLVgetsolnpoolmeanobjval(env, lp, mean));
    Check.yes("mean of the pool", mean[0] > 0 && mean[0] <= optimum() + 1e-9);
    double[] q = {-1}, qs = {-2};
    Check.eq("getsolnpooldblquality", 0, Zelvo.ZLVgetsolnpooldblquality(env, lp, 1, q, 1));
    Check.eq("Sgetsolnpooldblquality", 0, Zelvo.ZLVSgetsolnpooldblquality(env, lp, 1, qs, 1));
    Check.yes("bound violation of a pool point", q[0] == qs[0] && q[0] >= 0 && q[0] < 1e-6);
    int[] iq = {-5}, iqs = {-6};
    Check.eq("intquality twins", Zelvo.ZLVgetsolnpoolintquality(env, lp, 1, iq, 1),
        Zelvo.ZLVSgetsolnpoolintquality(env, lp, 1, iqs, 1));
    Check.eq("intquality value twins", iq[0], iqs[0]);
    double[] slack = {-1};
    Check.eq("Sgetsolnpoolslack", 0, Zelvo.ZLVSgetsolnpoolslack(env, lp, 0, slack, 0, 0));
    Check.near("slack of the capacity", CAPACITY - weightOf(x), slack[0], 1e-9);
    Check.eq("numreplaced twins", Zelvo.ZLVgetsolnpoolnumreplaced(env, lp),
        Zelvo.ZLVSgetsolnpoolnumreplaced(env, lp));
    Check.eq("solwritesolnpool", 0, Zelvo.ZLVsolwritesolnpool(env, lp, 0, Check.z(Check.tmp("pool0.sol"))));
    Check.eq("Ssolwritesolnpoolall", 0, Zelvo.ZLVSsolwritesolnpoolall(env, lp, Check.z(Check.tmp("pool.sol"))));
    // Marks rewritten by the export come back: kept solutions renumbered, deleted -1.
    int[] marks = new int[n];
    marks[0] = 1;
    Check.eq("delsetsolnpoolsolns", 0, Zelvo.ZLVdelsetsolnpoolsolns(env, lp, marks));
    Check.yes("marks rewritten", marks[0] == -1 && marks[1] == 0 && marks[n - 1] == n - 2);
    Check.eq("one solution fewer", n - 1, Zelvo.ZLVSgetsolnpoolnumsolns(env, lp));
    Check.eq("Sdelsolnpoolsolns", 0, Zelvo.ZLVSdelsolnpoolsolns(env, lp, 0, 0));
    Check.eq("two solutions fewer", n - 2, Zelvo.ZLVgetsolnpoolnumsolns(env, lp));

    // Filters: a diversity filter round trip, then a range filter.
    Check.eq("addsolnpooldivfilter", 0, Zelvo.ZLVaddsolnpooldivfilter(env, lp, 0.0, 10.0, 3,
        new int[] {0, 1, 2}, new double[] {1, 2, 3}, new double[] {1, 0, 1}, "div1"));
    Check.eq("addsolnpoolrngfilter", 0, Zelvo.ZLVaddsolnpoolrngfilter(env, lp, 0.0, 2.0, 2, new int[] {3, 4},
        new double[] {1, 1}, "rng1"));
    Check.eq("getsolnpoolnumfilters", 2, Zelvo.ZLVgetsolnpoolnumfilters(env, lp));
    double[] lo = {-1}, up = {-1}, w = new double[3], ref = new double[3];
    int[] cnt = {0}, ind = new int[3], sur = {0};
    Check.eq("getsolnpooldivfilter", 0, Zelvo.ZLVgetsolnpooldivfilter(env, lp, lo, up, cnt, ind, w, ref, 3,
        sur, 0));
    Check.yes("filter read back", lo[0] == 0 && up[0] == 10 && cnt[0] == 3 && ind[2] == 2 && w[2] == 3
        && ref[1] == 0);
    Check.eq("getsolnpooldivfilter short space", 1207,
        Zelvo.ZLVgetsolnpooldivfilter(env, lp, lo, up, cnt, ind, w, ref, 1, sur, 0));
    Check.eq("filter surplus", -2, sur[0]);
    double[] rlo = {-1}, rup = {-1}, rv = new double[2];
    int[] rcnt = {0}, rind = new int[2];
    Check.eq("Sgetsolnpoolrngfilter", 0, Zelvo.ZLVSgetsolnpoolrngfilter(env, lp, rlo, rup, rcnt, rind, rv, 2,
        sur, 1));
    Check.yes("range filter read back", rlo[0] == 0 && rup[0] == 2 && rcnt[0] == 2 && rind[1] == 4 && rv[1] == 1);
    Check.eq("getsolnpoolrngfilter short space", 1207,
        Zelvo.ZLVgetsolnpoolrngfilter(env, lp, rlo, rup, rcnt, rind, rv, 1, sur, 1));
    Check.eq("range filter surplus", -1, sur[0]);
    Check.same("getsolnpoolfiltername", "div1", Zelvo.ZLVgetsolnpoolfiltername(env, lp, 0, st));
    Check.eq("getsolnpoolfilterindex", 0, Zelvo.ZLVgetsolnpoolfilterindex(env, lp, "div1", idx));
    Check.eq("filter index", 0, idx[0]);
    Check.eq("filter index of a null name", 1004, Zelvo.ZLVgetsolnpoolfilterindex(env, lp, null, idx));
    Check.eq("solution index of a null name", 1004, Zelvo.ZLVgetsolnpoolsolnindex(env, lp, null, idx));
    int[] type = {-1};
    Check.eq("getsolnpoolfiltertype", 0, Zelvo.ZLVgetsolnpoolfiltertype(env, lp, type, 1));
    Check.yes("types differ", type[0] >= 0);
    String file = Check.tmp("filters.flt");
    Check.eq("fltwrite", 0, Zelvo.ZLVfltwrite(env, lp, Check.z(file)));
    Check.eq("delsolnpoolfilters", 0, Zelvo.ZLVdelsolnpoolfilters(env, lp, 0, 1));
    Check.eq("no filters", 0, Zelvo.ZLVgetsolnpoolnumfilters(env, lp));
    Check.eq("readcopysolnpoolfilters", 0, Zelvo.ZLVreadcopysolnpoolfilters(env, lp, Check.z(file)));
    Check.eq("filters read back", 2, Zelvo.ZLVgetsolnpoolnumfilters(env, lp));
    int[] fmarks = {0, 1};
    Check.eq("Sdelsetsolnpoolfilters", 0, Zelvo.ZLVSdelsetsolnpoolfilters(env, lp, fmarks));
    Check.yes("filter marks rewritten", fmarks[0] == 0 && fmarks[1] == -1);
    Check.eq("one filter left", 1, Zelvo.ZLVSgetsolnpoolnumfilters(env, lp));
    Check.eq("unnamed diversity filter", 0, Zelvo.ZLVaddsolnpooldivfilter(env, lp, 1.0, 5.0, 1, new int[] {0},
        null, new double[] {1}, null));
    Check.eq("two filters", 2, Zelvo.ZLVgetsolnpoolnumfilters(env, lp));
    // Fixing the integers at a pool solution: type and solution index in that order.
    Check.eq("chgprobtypesolnpool", 0, Zelvo.ZLVSchgprobtypesolnpool(env, lp, 3, 0));
    Check.eq("fixed MILP", 3, Zelvo.ZLVgetprobtype(env, lp));
    Check.free(env, lp);
  }
}
