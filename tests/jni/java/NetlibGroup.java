import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;
import qelt.zelvo.Zelvo;

/** Small netlib models read, solved, written and read back through the file natives. */
public class NetlibGroup {
  static final String[] MODELS = {"afiro", "sc50a", "sc50b", "adlittle", "blend", "kb2", "sc105",
      "stocfor1", "share2b", "recipe"};

  public static void main(String[] args) throws Exception {
    Map<String, Double> optimal = new HashMap<>();
    for (String line : Files.readAllLines(Path.of(Check.data("netlib/optimal.tsv")))) {
      String[] f = line.split("\t");
      if (f.length == 2 && !f[0].equals("model")) optimal.put(f[0], Double.parseDouble(f[1]));
    }
    long env = Check.open();
    for (String m : MODELS) {
      long lp = Check.problem(env, m);
      Check.eq(m + " read", 0,
          Zelvo.ZLVreadcopyprob(env, lp, Check.z(Check.data("netlib/" + m + ".mps.gz")), null));
      double want = optimal.get(m);
      Check.near(m + " objective", want, solve(env, lp), 1e-6);
      String out = Check.tmp(m + ".lp");
      Check.eq(m + " write", 0, Zelvo.ZLVwriteprob(env, lp, Check.z(out), Check.z("LP")));
      long back = Check.problem(env, m + "-back");
      Check.eq(m + " read back", 0, Zelvo.ZLVreadcopyprob(env, back, Check.z(out), null));
      Check.eq(m + " same columns", Zelvo.ZLVgetnumcols(env, lp), Zelvo.ZLVgetnumcols(env, back));
      Check.near(m + " objective read back", want, solve(env, back), 1e-6);
      Check.free(env, back);
      Check.free(env, lp);
    }
    long lp = Check.problem(env, "missing");
    Check.yes("missing file refused",
        Zelvo.ZLVreadcopyprob(env, lp, Check.z(Check.tmp("no-such-file.mps")), null) != 0);
    Check.free(env, lp);
    Check.close(env);
    System.exit(Check.finish("NetlibGroup"));
  }

  static double solve(long env, long lp) {
    Check.eq("lpopt", 0, Zelvo.ZLVlpopt(env, lp));
    Check.eq("optimal", 1, Zelvo.ZLVgetstat(env, lp));
    double[] obj = {0};
    Check.eq("getobjval", 0, Zelvo.ZLVgetobjval(env, lp, obj));
    return obj[0];
  }
}
