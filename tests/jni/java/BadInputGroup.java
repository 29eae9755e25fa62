import qelt.vorlan.QelException;
import qelt.zelvo.Zelvo;
import qelt.zelvo.ZelvoTest;

/** Bad input as a table: handles, short arrays, nulls, injected holder failures. */
public class BadInputGroup {
  interface Case {
    void run(long env, long lp);
  }

  public static void main(String[] args) {
    long env = Check.open();
    long lp = LpGroup.build(env, LpGroup.COLS, LpGroup.ROWS);
    Check.eq("lpopt", 0, Zelvo.ZLVlpopt(env, lp));

    Object[][] table = {
      {"a handle of another kind is the export's to refuse", (Case) (e, p) -> {
          Check.eq("getx", 1806, Zelvo.ZLVgetx(e, e, new double[3], 0, 2));
          int[] st = {-1};
          Check.eq("cloneprob", 0, Zelvo.ZLVcloneprob(e, e, st));
          Check.eq("cloneprob status", 1009, st[0]);
        }},
      {"a text without its 0 byte is refused, the library reads nothing past it", (Case) (e, p) -> {
          Check.eq("readcopyparam", 1003, Zelvo.ZLVreadcopyparam(e, "no-such.prm".getBytes()));
          Check.eq("writeprob", 1003, Zelvo.ZLVwriteprob(e, p, "x.lp".getBytes(), null));
          Check.yes("with its 0 byte it reaches the library",
                    Zelvo.ZLVreadcopyparam(e, Check.z("no-such.prm")) != 1003);
        }},
      {"a null environment is 1002", (Case) (e, p) ->
          Check.eq("getx", 1002, Zelvo.ZLVgetx(0, p, new double[3], 0, 2))},
      {"short double[] refused, nothing written", (Case) (e, p) -> {
          double[] x = {-7, -7};
          Check.eq("getx", 1003, Zelvo.ZLVgetx(e, p, x, 0, 2));
          Check.yes("untouched", x[0] == -7 && x[1] == -7);
        }},
      {"short array after a taken one: the first stays unwritten", (Case) (e, p) -> {
          int[] nz = {-5}, beg = new int[2], sur = {-5};
          Check.eq("getcols", 1003, Zelvo.ZLVgetcols(e, p, nz, beg, null, null, 0, sur, 0, 2));
          Check.yes("untouched", nz[0] == -5 && sur[0] == -5);
        }},
      {"short values of a change list", (Case) (e, p) -> {
          Check.eq("chgobj", 1003, Zelvo.ZLVchgobj(e, p, 2, new int[] {0, 1}, new double[] {9}));
          double[] x = new double[3];
          Check.eq("objective unchanged", 0, Zelvo.ZLVgetx(e, p, x, 0, 2));
          Check.near("x0", 1.5, x[0], 1e-9);
        }},
      {"short solution vector", (Case) (e, p) ->
          Check.eq("solution", 1003, Zelvo.ZLVsolution(e, p, null, null, new double[2], null, null, null))},
      {"short basis arrays", (Case) (e, p) ->
          Check.eq("getbase", 1003, Zelvo.ZLVgetbase(e, p, new int[3], new int[1]))},
      {"short one-element result", (Case) (e, p) ->
          Check.eq("getobjval", 1003, Zelvo.ZLVgetobjval(e, p, new double[0]))},
      {"short names of a copy", (Case) (e, p) -> {
          long q = Check.problem(e, "q");
          Check.eq("copylpwnames", 1003, Zelvo.ZLVcopylpwnames(e, q, 3, 2, 1, LpGroup.OBJ,
              LpGroup.RHS, LpGroup.SENSE, LpGroup.BEG, LpGroup.CNT, LpGroup.IND, LpGroup.VAL,
              LpGroup.LB, LpGroup.UB, null, new String[] {"a", "b"}, LpGroup.ROWS));
          Check.eq("nothing loaded", 0, Zelvo.ZLVgetnumcols(e, q));
          Check.free(e, q);
        }},
      {"matrix entries beyond the index array", (Case) (e, p) -> {
          long q = Check.problem(e, "q");
          Check.eq("copylp", 1003, Zelvo.ZLVcopylp(e, q, 3, 2, 1, LpGroup.OBJ, LpGroup.RHS,
              LpGroup.SENSE, LpGroup.BEG, LpGroup.CNT, new int[] {0, 1, 0}, LpGroup.VAL, LpGroup.LB,
              LpGroup.UB, null));
          Check.free(e, q);
        }},
      {"a null String[] element", (Case) (e, p) -> {
          long q = Check.problem(e, "q");
          int s = Zelvo.ZLVcopylpwnames(e, q, 3, 2, 1, LpGroup.OBJ, LpGroup.RHS, LpGroup.SENSE,
              LpGroup.BEG, LpGroup.CNT, LpGroup.IND, LpGroup.VAL, LpGroup.LB, LpGroup.UB, null,
              new String[] {"a", null, "c"}, LpGroup.ROWS);
          int[] st = {-1};
          String[] names = Zelvo.ZLVgetcolname(e, q, 0, 2, st);
          // The null entry reaches the export as a null pointer, which names
          // that column by default.
          Check.eq("copylpwnames", 0, s);
          Check.eq("names", 0, st[0]);
          Check.same("names read back", "[a, x1, c]", java.util.Arrays.toString(names));
          Check.free(e, q);
        }},
      {"null byte[] texts are the export's 1004", (Case) (e, p) -> {
          Check.eq("readcopyprob", 1004, Zelvo.ZLVreadcopyprob(e, p, null, null));
          Check.eq("setstrparam", 1004, Zelvo.ZLVsetstrparam(e, 1064, null));
        }},
      {"freeprob of a null array and of 0", (Case) (e, p) -> {
          Check.eq("null", 1004, Zelvo.ZLVfreeprob(e, null));
          long[] h = {0};
          Check.eq("zero", 0, Zelvo.ZLVfreeprob(e, h));
          Check.eq("still zero", 0, h[0]);
        }},
      {"createprob status and handles", (Case) (e, p) -> {
          int[] st = {-1};
          Check.eq("no name", 0, Zelvo.ZLVcreateprob(e, st, null));
          Check.eq("no name status", 1004, st[0]);
          Check.eq("clone of a non-problem", 0, Zelvo.ZLVcloneprob(e, e, st));
          Check.eq("clone status", 1009, st[0]);
        }},
      {"an injected holder failure leaves earlier holders untouched", (Case) (e, p) -> {
          int[] nz = {-5}, beg = {-6, -6, -6}, sur = {-7};
          ZelvoTest.testAllocFailure(2);  // the copy of the second int[]
          Check.eq("getcols", 1001, Zelvo.ZLVgetcols(e, p, nz, beg, null, null, 0, sur, 0, 2));
          ZelvoTest.testAllocFailure(0);
          Check.yes("untouched", nz[0] == -5 && beg[0] == -6 && sur[0] == -7);
          int[] st = {-1};
          ZelvoTest.testAllocFailure(1);
          Check.eq("open under failure", 0, Zelvo.ZLVcreateprob(e, st, "x"));
          ZelvoTest.testAllocFailure(0);
          Check.eq("1001 in the status array", 1001, st[0]);
        }},
      {"byte[][] values: checked, copied, given back on a failure", (Case) (e, p) -> {
          int[] num = {1064}, tst = {-9};
          byte[][] vals = {Check.z("/tmp"), new byte[0], null};
          int s = Zelvo.ZLVtuneparam(e, p, 0, null, null, 0, null, null, 3, new int[] {1064, 1064, 1064},
              vals, tst);
          Check.yes("taken and passed on: " + s, s != 1001 && s != 1003);
          Check.same("element kept", "/tmp", Check.text(vals[0]));
          Check.eq("short byte[][]", 1003,
              Zelvo.ZLVtuneparam(e, p, 0, null, null, 0, null, null, 2, num, vals, tst));
          tst[0] = -9;
          Check.eq("a value without its 0 byte", 1003, Zelvo.ZLVtuneparam(e, p, 0, null, null, 0, null, null, 1,
              num, new byte[][] {"/tmp".getBytes(java.nio.charset.StandardCharsets.UTF_8)}, tst));
          Check.eq("a file name without its 0 byte", 1003, Zelvo.ZLVtuneparamprobset(e, 1,
              new byte[][] {"x.lp".getBytes(java.nio.charset.StandardCharsets.UTF_8)}, null, 0, null, null, 0, null,
              null, 0, null, null, tst));
          Check.eq("no tuning status written", -9, tst[0]);
          tst[0] = -9;
          ZelvoTest.testAllocFailure(5);  // the copy of the first element
          Check.eq("injected", 1001,
              Zelvo.ZLVtuneparam(e, p, 0, null, null, 0, null, null, 1, num, vals, tst));
          ZelvoTest.testAllocFailure(0);
          Check.yes("nothing written", num[0] == 1064 && tst[0] == -9);
          Check.same("element intact", "/tmp", Check.text(vals[0]));
        }},
      {"empty arrays are taken as valid, empty arguments", (Case) (e, p) -> {
          Check.eq("chgobj", 0, Zelvo.ZLVchgobj(e, p, 0, new int[0], new double[0]));
          Check.eq("chgcolname", 0, Zelvo.ZLVchgcolname(e, p, 0, new int[0], new String[0]));
          Check.eq("tuneparam", Zelvo.ZLVtuneparam(e, p, 0, null, null, 0, null, null, 0, null, null,
              null), Zelvo.ZLVtuneparam(e, p, 0, new int[0], new int[0], 0, new int[0], new double[0],
              0, new int[0], new byte[0][], null));
        }},
      {"norms and sparse rows beyond their arrays", (Case) (e, p) -> {
          // Two rows and three columns: the row norms need 2 values, the
          // column norms the count given, the row entries up to the last begin.
          Check.eq("short row norms", 1003,
              Zelvo.ZLVcopypnorms(e, p, new double[] {1, 1, 1}, new double[] {1}, 3));
          Check.eq("short column norms", 1003,
              Zelvo.ZLVcopypnorms(e, p, new double[] {1}, new double[] {1, 1}, 3));
          Check.eq("short row entries", 1003, Zelvo.ZLVgetweight(e, p, 1, new int[] {0, 2},
              new int[] {0}, new double[] {1, 1}, new double[1], 0));
          Check.eq("short row values", 1003, Zelvo.ZLVSgetweight(e, p, 1, new int[] {0, 2},
              new int[] {0, 1}, new double[] {1}, new double[1], 0));
          Check.yes("with room", Zelvo.ZLVgetweight(e, p, 1, new int[] {0, 2}, new int[] {0, 1},
              new double[] {1, 1}, new double[1], 0) != 1003);
        }},
      {"crushed vectors sized by the presolved problem", (Case) (e, p) -> {
          // min x0 + x1 + x2  s.t.  x0 + 2 x1 + 3 x2 >= 6,  3 x0 + 2 x1 + x2 >= 6,
          // 0 <= x <= 10: nothing for presolve to remove.
          long q = Check.problem(e, "dense");
          Check.eq("copylp", 0, Zelvo.ZLVcopylp(e, q, 3, 2, 1, new double[] {1, 1, 1},
              new double[] {6, 6}, new byte[] {'G', 'G'}, new int[] {0, 2, 4}, new int[] {2, 2, 2},
              new int[] {0, 1, 0, 1, 0, 1}, new double[] {1, 3, 2, 2, 3, 1}, LpGroup.LB,
              LpGroup.UB, null));
          Check.eq("presolve", 0, Zelvo.ZLVpresolve(e, q, 2));
          long[] red = {0};
          Check.eq("getredlp", 0, Zelvo.ZLVgetredlp(e, q, red));
          int n = Zelvo.ZLVgetnumcols(e, red[0]), m = Zelvo.ZLVgetnumrows(e, red[0]);
          Check.yes("reduced sizes " + n + " x " + m, n > 0 && m > 0);
          double[] x = {1.5, 0.5, 0};
          Check.eq("short crushed x", 1003, Zelvo.ZLVcrushx(e, q, x, new double[n - 1]));
          Check.eq("crushed x with room", 0, Zelvo.ZLVcrushx(e, q, x, new double[n]));
          Check.eq("short x to uncrush", 1003, Zelvo.ZLVuncrushx(e, q, new double[3], new double[n - 1]));
          Check.eq("short crushed pi", 1003, Zelvo.ZLVcrushpi(e, q, new double[2], new double[m - 1]));
          Check.eq("short pi to uncrush", 1003,
              Zelvo.ZLVSuncrushpi(e, q, new double[2], new double[m - 1]));
          // A crushed form has up to one entry per presolved column.
          int[] form = {0, 1, 2}, plen = {-1};
          double[] coef = {1, 1, 1}, off = {0};
          Check.eq("short crushed form indices", 1003,
              Zelvo.ZLVcrushform(e, q, 3, form, coef, plen, off, new int[n - 1], new double[n]));
          Check.eq("short crushed form values", 1003,
              Zelvo.ZLVScrushform(e, q, 3, form, coef, plen, off, new int[n], new double[n - 1]));
          Check.eq("crushed form with room", 0,
              Zelvo.ZLVcrushform(e, q, 3, form, coef, plen, off, new int[n], new double[n]));
          Check.yes("crushed form length " + plen[0], plen[0] >= 0 && plen[0] <= n);
          int[] pre = {-1};
          Check.eq("short presolved column map", 1003,
              Zelvo.ZLVgetprestat(e, q, pre, new int[3], new int[2], new int[n - 1], new int[m]));
          Check.eq("short presolved row map", 1003,
              Zelvo.ZLVgetprestat(e, q, pre, new int[3], new int[2], new int[n], new int[m - 1]));
          Check.eq("maps with room", 0,
              Zelvo.ZLVgetprestat(e, q, pre, new int[3], new int[2], new int[n], new int[m]));
          Check.eq("presolved", 1, pre[0]);
          Check.free(e, q);
        }},
      {"network maps: one arc per column and per slack, one node per row and the root", (Case) (e, p) -> {
          // x0 from node 0 to node 1, x1 from node 1 to node 0; both rows are
          // inequalities, so the network has a slack arc for each: 4 arcs.
          long q = Check.problem(e, "flow");
          Check.eq("copylp", 0, Zelvo.ZLVcopylp(e, q, 2, 2, 1, new double[] {1, 1},
              new double[] {4, -1}, new byte[] {'L', 'G'}, new int[] {0, 2}, new int[] {2, 2},
              new int[] {0, 1, 0, 1}, new double[] {1, -1, -1, 1}, new double[] {0, 0},
              new double[] {10, 10}, null));
          int[] st = {-1};
          long net = Zelvo.ZLVNETcreateprob(e, st, null);
          Check.eq("createprob", 0, st[0]);
          Check.eq("arc map of one entry per column", 1003,
              Zelvo.ZLVNETextract(e, net, q, new int[2], new int[3]));
          Check.eq("short node map", 1003, Zelvo.ZLVNETextract(e, net, q, new int[4], new int[2]));
          Check.eq("maps with room", 0, Zelvo.ZLVNETextract(e, net, q, new int[4], new int[3]));
          Check.yes("arcs " + Zelvo.ZLVNETgetnumarcs(e, net), Zelvo.ZLVNETgetnumarcs(e, net) <= 4);
          Check.eq("freeprob", 0, Zelvo.ZLVNETfreeprob(e, new long[] {net}));
          Check.free(e, q);
        }},
      {"robust row budgets, one per row", (Case) (e, p) -> {
          long q = LpGroup.build(e, LpGroup.COLS, LpGroup.ROWS);
          long lo = Check.problem(e, "lower"), up = Check.problem(e, "upper");
          Check.eq("short budgets", 1003, Zelvo.ZLVrobustopt(e, q, lo, up, 0, new double[1]));
          Check.yes("with room", Zelvo.ZLVrobustopt(e, q, lo, up, 0, new double[2]) != 1003);
          Check.free(e, q);
          Check.free(e, lo);
          Check.free(e, up);
        }},
      {"the exception of the bridge", (Case) (e, p) -> {
          for (int code : new int[] {1001, 1009}) {
            try {
              ZelvoTest.testThrow(code);
              Check.fail("no exception");
            } catch (QelException ex) {
              Check.same("message", "exception for ZELVO error code " + code, ex.getMessage());
            }
          }
        }},
      {"a native cell of 0", (Case) (e, p) -> {
          Check.eq("get", 0, Zelvo.getNativeInt(0));
          Zelvo.setNativeInt(0, 5);
          Zelvo.deleteNativeInt(0);
        }},
      {"conflict natives answer as their exports", (Case) (e, p) -> {
          long q = Check.problem(e, "infeasible");
          // x0 + x1 + x2 >= 2 and x0 - x1 <= 1 with every bound at 0 except x0 <= 0.5.
          Check.eq("copylp", 0, Zelvo.ZLVcopylp(e, q, 3, 2, 1, LpGroup.OBJ, LpGroup.RHS,
              LpGroup.SENSE, LpGroup.BEG, LpGroup.CNT, LpGroup.IND, LpGroup.VAL, LpGroup.LB,
              new double[] {0.5, 0, 0}, null));
          int[] rows = {-1}, cols = {-1};
          int s = Zelvo.ZLVrefineconflict(e, q, rows, cols);
          Check.yes("refineconflict " + s, s == 1811 || (s == 0 && rows[0] + cols[0] > 0));
          if (s == 0) {
            Check.eq("refineconflict without count arrays", 0, Zelvo.ZLVrefineconflict(e, q, null, null));
            // Arrays sized by the refiner's counts are what the lists need;
            // one entry short is refused.
            int[] stat = {-1}, nr = {-1}, nc = {-1};
            int[] ri = new int[rows[0]], rs = new int[rows[0]], ci = new int[cols[0]], cs = new int[cols[0]];
            Check.eq("conflict arrays of the conflict's size", 0,
                Zelvo.ZLVgetconflict(e, q, stat, ri, rs, nr, ci, cs, nc));
            Check.yes("conflict counts", nr[0] == rows[0] && nc[0] == cols[0]);
            if (rows[0] > 0)
              Check.eq("short conflict row arrays", 1003, Zelvo.ZLVgetconflict(e, q, stat,
                  new int[rows[0] - 1], rs, nr, ci, cs, nc));
            if (cols[0] > 0)
              Check.eq("short conflict column arrays", 1003, Zelvo.ZLVgetconflict(e, q, stat, ri, rs, nr,
                  ci, new int[cols[0] - 1], nc));
            // A grouped refinement over the two rows; the sizing call of
            // its groups gives the space they need as a negative surplus.
            Check.eq("refineconflictext", 0, Zelvo.ZLVrefineconflictext(e, q, 2, 2, new double[] {1, 1},
                new int[] {0, 1}, new int[] {0, 1}, new byte[] {3, 3}));
            Check.eq("getconflictnumgroups", 2, Zelvo.ZLVgetconflictnumgroups(e, q));
            int[] nm = {-1}, gb = {-1, -1}, surplus = {0};
            Check.eq("getconflictgroups sizing call", 1207,
                Zelvo.ZLVgetconflictgroups(e, q, nm, new double[2], gb, null, null, 0, surplus, 0, 1));
            Check.eq("surplus of the sizing call", -2, surplus[0]);
            int[] gs = {9, 9};
            Check.eq("getconflictext", 0, Zelvo.ZLVSgetconflictext(e, q, gs, 0, 1));
            for (int g : gs) Check.yes("group status " + g, g == -1 || g == 0 || g == 3);
            Check.eq("getconflictext without its array", 0, Zelvo.ZLVgetconflictext(e, q, null, 0, 1));
          } else {
            Check.eq("no conflict", 1719, Zelvo.ZLVgetconflict(e, q, new int[1], new int[1],
                new int[2], new int[1], new int[3], new int[3], new int[1]));
          }
          Check.free(e, q);
        }},
    };
    for (Object[] row : table) {
      System.out.println("case: " + row[0]);
      ((Case) row[1]).run(env, lp);
    }
    Check.free(env, lp);
    Check.close(env);
    refusalsOnTheErrorChannel();
    staleHandles();
    System.exit(Check.finish("BadInputGroup"));
  }

  // A refusal of the bridge says on the error channel which argument of
  // which export was refused and why, after the code's error line.
  static void refusalsOnTheErrorChannel() {
    long env = Check.open();
    long lp = LpGroup.build(env, LpGroup.COLS, LpGroup.ROWS);
    long[] res = {0}, warn = {0}, err = {0}, log = {0};
    Check.eq("getchannels", 0, Zelvo.ZLVgetchannels(env, res, warn, err, log));
    StringBuilder said = new StringBuilder();
    Check.eq("addfuncdest", 0, Zelvo.ZLVaddfuncdest(env, err[0], null, new Object() {
      @SuppressWarnings("unused")
      public void callIt(Object handle, byte[] bytes) {
        said.append(new String(bytes, java.nio.charset.StandardCharsets.UTF_8));
      }
    }));
    Object[][] cases = {
      {1003, (java.util.function.IntSupplier) () -> Zelvo.ZLVwriteprob(env, lp, "x.lp".getBytes(), null),
       "ZLVwriteprob: argument 3: text without its terminating 0 byte"},
      {1003, (java.util.function.IntSupplier) () -> Zelvo.ZLVgetx(env, lp, new double[2], 0, 2),
       "ZLVgetx: argument 3: array of length 2, the call needs 3"},
      {1003, (java.util.function.IntSupplier) () -> Zelvo.ZLVgetparamname(env, 1067, new byte[2]),
       "ZLVgetparamname: argument 3: byte[] of length 2, the text needs"},
    };
    for (Object[] c : cases) {
      said.setLength(0);
      Check.eq((String) c[2], (Integer) c[0], ((java.util.function.IntSupplier) c[1]).getAsInt());
      String text = said.toString();
      Check.yes("error line in: " + text, text.contains("1003"));
      Check.yes("refused argument in: " + text, text.contains((String) c[2]));
    }
    // The sizing calls of the name natives and of getcols print nothing.
    said.setLength(0);
    int[] st = {-1};
    Check.yes("names", Zelvo.ZLVgetcolname(env, lp, 0, 2, st) != null && st[0] == 0);
    String[] pn = {null};
    Check.eq("problem name", 0, Zelvo.ZLVgetprobname(env, lp, pn));
    Check.eq("getcols sizing", 1207, Zelvo.ZLVgetcols(env, lp, new int[1], new int[3], null, null, 0,
        new int[1], 0, 2));
    Check.same("sizing calls silent", "", said.toString());
    // A code the export gives itself is printed by the library alone.
    said.setLength(0);
    Check.yes("getx out of range refused", Zelvo.ZLVgetx(env, lp, new double[9], 0, 8) != 0);
    Check.yes("no bridge line: " + said, !said.toString().contains("argument"));
    Check.free(env, lp);
    Check.close(env);
  }

  // Handles kept after freeprob or closeZELVO are refused before the
  // library reads the freed objects (a native whose result is a value gives
  // the export's value for a failed call: 0 for a count or a status); a
  // new object at a reused address is live again.
  static void staleHandles() {
    long env = Check.open();
    long lp = LpGroup.build(env, LpGroup.COLS, LpGroup.ROWS);
    Check.free(env, lp);
    Check.eq("lpopt on a freed problem", 1009, Zelvo.ZLVlpopt(env, lp));
    // The exports that take the problem alone answer 1002 for a handle that
    // denotes no problem.
    Check.eq("killdnorms on a freed problem", 1002, Zelvo.ZLVkilldnorms(lp));
    Check.eq("Skillpnorms on a freed problem", 1002, Zelvo.ZLVSkillpnorms(lp));
    Check.eq("getnumcols on a freed problem", 0, Zelvo.ZLVgetnumcols(env, lp));
    Check.eq("getstat on a freed problem", 0, Zelvo.ZLVgetstat(env, lp));
    Check.eq("getnumqconstrs on a freed problem", 0, Zelvo.ZLVgetnumqconstrs(env, lp));
    // Values whose failure answer is -1.
    Check.eq("getprobtype on a freed problem", -1, Zelvo.ZLVgetprobtype(env, lp));
    Check.eq("Sgetnodeint on a freed problem", -1, Zelvo.ZLVSgetnodeint(env, lp));
    // The 64-bit counters of the S width give the export's value too, with
    // no exception.
    Check.eq("Sgetitcnt on a freed problem", 0, Zelvo.ZLVSgetitcnt(env, lp));
    Check.eq("Sgetmipitcnt on a freed problem", 0, Zelvo.ZLVSgetmipitcnt(env, lp));
    Check.eq("Sgetconflictnumpasses on a freed problem", 0, Zelvo.ZLVSgetconflictnumpasses(env, lp));
    int[] nst = {-1};
    long net = Zelvo.ZLVNETcreateprob(env, nst, "n");
    Check.eq("network created", 0, nst[0]);
    Check.eq("network freed", 0, Zelvo.ZLVNETfreeprob(env, new long[] {net}));
    Check.eq("NETgetnumarcs on a freed network", 0, Zelvo.ZLVNETgetnumarcs(env, net));
    Check.eq("SNETgetitcnt on a freed network", 0, Zelvo.ZLVSNETgetitcnt(env, net));
    Check.eq("SNETgetphase1cnt on a freed network", 0, Zelvo.ZLVSNETgetphase1cnt(env, net));
    Check.eq("freeprob again", 1009, Zelvo.ZLVfreeprob(env, new long[] {lp}));
    int[] st = {-1};
    Check.eq("getcolname on a freed problem", 0, Zelvo.ZLVgetcolname(env, lp, 0, 0, st) == null ? 0 : 1);
    Check.eq("its status", 1009, st[0]);
    Check.eq("setGenericCallback on a freed problem", 1009, Zelvo.setGenericCallback(env, lp, new Object(), 2));
    Check.eq("setModelAsstCallback on a freed problem", 1009, Zelvo.setModelAsstCallback(env, lp, null));
    // Problems made until one lands on the freed address: it works.
    long again = 0;
    java.util.List<Long> made = new java.util.ArrayList<>();
    for (int i = 0; i < 64 && again == 0; i++) {
      long q = Check.problem(env, "q" + i);
      if (q == lp) again = q; else made.add(q);
    }
    if (again != 0) {
      Check.eq("a new problem at the freed address", 0, Zelvo.ZLVgetnumcols(env, again));
      made.add(again);
    }
    long kept = made.get(0);
    Check.eq("getnumcols of a live problem", 0, Zelvo.ZLVgetnumcols(env, kept));
    Check.close(env);
    Check.eq("getnumcols on a closed environment", 0, Zelvo.ZLVgetnumcols(env, kept));
    Check.eq("thread number of a closed environment", -1, Zelvo.ZLVEgetThreadNumber(env));
    Check.eq("lpopt on a closed environment", 1002, Zelvo.ZLVlpopt(env, kept));
    Check.eq("closeZELVO again", 1002, Zelvo.ZLVcloseZELVO(new long[] {env}));
    Check.eq("setintparam on a closed environment", 1002, Zelvo.ZLVsetintparam(env, 1067, 1));
    // Texts of codes answer as without an environment: error texts need none.
    byte[] text = new byte[256];
    Check.yes("error text on a closed environment", Zelvo.ZLVgeterrorstring(env, 1001, text) != 0
        && Check.text(text).contains("Out of memory"));
    Check.eq("status text on a closed environment", 0, Zelvo.ZLVgetstatstring(env, 1, text));
    Object[] qcb = {"x"}, qh = {"y"};
    Check.eq("getlpcallbackfunc on a closed environment", 1002, Zelvo.ZLVgetlpcallbackfunc(env, qcb, qh));
    Check.yes("no objects of a closed environment", qcb[0] == null && qh[0] == null);
    long other = Check.open();
    if (other != env) Check.eq("its problem with a live environment", 0, Zelvo.ZLVgetnumcols(other, kept));
    Check.close(other);
  }
}
