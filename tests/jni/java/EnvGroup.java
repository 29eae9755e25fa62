import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static java.nio.charset.StandardCharsets.UTF_8;

import java.nio.file.Files;
import java.nio.file.Path;
import qelt.zelvo.Zelvo;

/** Environment life cycle, texts, clocks, parameters, parameter sets, channels. */
public class EnvGroup {
  static final int ADVIND = 1001, EPOPT = 1014, SIMDISPLAY = 1019, WORKDIR = 1064, APIENCODING = 1130;

  public static void main(String[] args) throws Exception {
    openClose();
    texts();
    parameters();
    paramSets();
    channels();
    System.exit(Check.finish("EnvGroup"));
  }

  static void openClose() {
    // Close clears element 0 and calls "CleanCallbacks" with the address:
    // the records of the environment's callbacks are freed.
    long env = Check.open();
    long[] res = {0}, warn = {0}, err = {0}, log = {0};
    Check.eq("getchannels", 0, Zelvo.ZLVgetchannels(env, res, warn, err, log));
    Check.eq("addfuncdest", 0, Zelvo.ZLVaddfuncdest(env, res[0], null, new Object() {
      @SuppressWarnings("unused")
      public void callIt(Object handle, byte[] bytes) {}
    }));
    Check.eq("a record held", 1, Zelvo.liveCallbacks(env, -2));
    long[] h = {env};
    Check.eq("close", 0, Zelvo.ZLVcloseZELVO(h));
    Check.eq("element 0 cleared", 0, h[0]);
    Check.eq("records freed by CleanCallbacks", 0, Zelvo.liveCallbacks(env, -2));
    // A handle of 0, null and empty arrays close nothing.
    Check.eq("close of 0", 0, Zelvo.ZLVcloseZELVO(h));
    Check.eq("close null", 0, Zelvo.ZLVcloseZELVO(null));
    Check.eq("close empty", 0, Zelvo.ZLVcloseZELVO(new long[0]));

    // A null status array still opens; the S width opens too.
    long e2 = Zelvo.ZLVopenZELVO(null);
    Check.yes("open without status", e2 != 0);
    Check.close(e2);
    int[] st = {-1};
    long e3 = Zelvo.ZLVSopenZELVO(st);
    Check.yes("S open", e3 != 0 && st[0] == 0);
    Check.close(e3);
  }

  static void texts() {
    long env = Check.open();
    byte[] v = Zelvo.ZLVversion(env);
    Check.yes("version not empty", v != null && v.length > 0);
    for (byte b : v) Check.yes("version without NUL", b != 0);
    int[] num = {0};
    Check.eq("versionnumber", 0, Zelvo.ZLVversionnumber(env, num));
    Check.yes("version number", num[0] > 0);

    byte[] buf = new byte[1024];
    Check.yes("error text found", Zelvo.ZLVgeterrorstring(env, 1001, buf) != 0);
    Check.yes("error text", Check.text(buf).contains("Out of memory"));
    Check.yes("error text without env", Zelvo.ZLVgeterrorstring(0, 1219, buf) != 0);
    Check.yes("1219 text", Check.text(buf).contains("No names exist"));
    Check.eq("unknown code", 0, Zelvo.ZLVgeterrorstring(env, 999999, buf));
    // A short buffer receives a cut, terminated text and nothing past its end.
    byte[] small = new byte[6];
    Check.yes("short buffer", Zelvo.ZLVgeterrorstring(env, 1001, small) != 0);
    Check.eq("cut text terminated", 0, small[5]);
    Check.eq("cut text length", 5, Check.text(small).length());
    Check.yes("status text", Zelvo.ZLVgetstatstring(env, 1, buf) != 0 && Check.text(buf).length() > 0);

    double[] t = {-1}, d = {-1};
    Check.eq("gettime", 0, Zelvo.ZLVgettime(env, t));
    Check.eq("getdettime", 0, Zelvo.ZLVgetdettime(env, d));
    Check.yes("clock values", t[0] >= 0 && d[0] >= 0);
    Check.close(env);
  }

  static void parameters() throws Exception {
    long env = Check.open();
    byte[] enc = new byte[512];
    Check.eq("encoding read", 0, Zelvo.ZLVgetstrparam(env, APIENCODING, enc));
    Check.same("opened with UTF-8", "UTF-8", Check.text(enc));
    // A text an export fills is measured against the caller's byte[]: too
    // short gives 1003 and leaves it as it was; just long enough holds it.
    Object[][] texts = {
      {"getstrparam", (java.util.function.Function<byte[], Integer>) b -> Zelvo.ZLVgetstrparam(env, APIENCODING, b),
          "UTF-8"},
      {"getparamname", (java.util.function.Function<byte[], Integer>) b -> Zelvo.ZLVgetparamname(env, ADVIND, b),
          null},
      {"infostrparam", (java.util.function.Function<byte[], Integer>) b -> Zelvo.ZLVinfostrparam(env, APIENCODING, b),
          null},
    };
    for (Object[] row : texts) {
      @SuppressWarnings("unchecked")
      java.util.function.Function<byte[], Integer> call = (java.util.function.Function<byte[], Integer>) row[1];
      byte[] full = new byte[512];
      Check.eq(row[0] + " into 512 bytes", 0, call.apply(full));
      String text = Check.text(full);
      if (row[2] != null) Check.same(row[0] + " text", row[2], text);
      int need = text.getBytes(java.nio.charset.StandardCharsets.UTF_8).length + 1;
      byte[] shortBuf = new byte[need - 1];
      java.util.Arrays.fill(shortBuf, (byte) 'x');
      Check.eq(row[0] + " into " + (need - 1) + " bytes", 1003, call.apply(shortBuf));
      Check.yes(row[0] + " short buffer untouched", new String(shortBuf, java.nio.charset.StandardCharsets.UTF_8)
          .equals("x".repeat(need - 1)));
      byte[] exact = new byte[need];
      Check.eq(row[0] + " into " + need + " bytes", 0, call.apply(exact));
      Check.same(row[0] + " exact text", text, Check.text(exact));
    }

    int[] iv = {-1};
    Check.eq("setintparam", 0, Zelvo.ZLVsetintparam(env, ADVIND, 0));
    Check.eq("getintparam", 0, Zelvo.ZLVgetintparam(env, ADVIND, iv));
    Check.eq("int value", 0, iv[0]);
    Check.eq("S getintparam", 0, Zelvo.ZLVSgetintparam(env, ADVIND, iv));
    Check.eq("S int value", 0, iv[0]);
    double[] dv = {0};
    Check.eq("setdblparam", 0, Zelvo.ZLVsetdblparam(env, EPOPT, 1e-7));
    Check.eq("getdblparam", 0, Zelvo.ZLVgetdblparam(env, EPOPT, dv));
    Check.near("dbl value", 1e-7, dv[0], 1e-12);
    int[] def = {-1}, min = {-1}, max = {-1};
    Check.eq("infointparam", 0, Zelvo.ZLVinfointparam(env, ADVIND, def, min, max));
    Check.yes("info range", min[0] <= def[0] && def[0] <= max[0]);
    Check.eq("bad parameter", 1013, Zelvo.ZLVsetintparam(env, 424242, 1));
    // A value written into an int[] or long[] needs no element: an empty
    // array gets the call's room for one, nothing is copied back. A double[]
    // has no such room and must hold its value.
    int[] none = new int[0];
    long[] noLong = new long[0];
    Object[][] empties = {
      {"getintparam", 0, (java.util.function.IntSupplier) () -> Zelvo.ZLVgetintparam(env, ADVIND, none)},
      {"Sgetparamtype", 0, (java.util.function.IntSupplier) () -> Zelvo.ZLVSgetparamtype(env, ADVIND, none)},
      {"infointparam", 0, (java.util.function.IntSupplier) () -> Zelvo.ZLVinfointparam(env, ADVIND, none, none,
          none)},
      {"getchannels", 0, (java.util.function.IntSupplier) () -> Zelvo.ZLVgetchannels(env, noLong, noLong, noLong,
          noLong)},
      {"versionnumber", 0, (java.util.function.IntSupplier) () -> Zelvo.ZLVversionnumber(env, none)},
      {"getdblparam", 1003, (java.util.function.IntSupplier) () -> Zelvo.ZLVgetdblparam(env, EPOPT,
          new double[0])},
      {"paramsetfree", 1003, (java.util.function.IntSupplier) () -> Zelvo.ZLVparamsetfree(env, noLong)},
    };
    for (Object[] row : empties)
      Check.eq(row[0] + " with an empty array", (Integer) row[1],
          ((java.util.function.IntSupplier) row[2]).getAsInt());

    // The changed list through a space too small: 1207 and the surplus.
    int[] cnt = {0}, sur = {0};
    Check.eq("getchgparam sizing", 1207, Zelvo.ZLVgetchgparam(env, cnt, null, 0, sur));
    Check.yes("surplus negative", sur[0] < 0);
    int[] nums = new int[-sur[0]];
    Check.eq("getchgparam", 0, Zelvo.ZLVgetchgparam(env, cnt, nums, nums.length, sur));
    Check.eq("changed count", nums.length, cnt[0]);

    // A parameter file written and read back into a default environment.
    String file = Check.tmp("env.prm");
    Check.eq("writeparam", 0, Zelvo.ZLVwriteparam(env, Check.z(file)));
    Check.yes("file header",
        Files.readString(Path.of(file), UTF_8).startsWith("ZELVO Parameter File Version"));
    Check.eq("setdefaults", 0, Zelvo.ZLVsetdefaults(env));
    // The API encoding stays UTF-8 for the Java environment, in both widths.
    for (int width = 0; width < 2; width++) {
      Check.eq("setdefaults", 0, width == 0 ? Zelvo.ZLVsetdefaults(env) : Zelvo.ZLVSsetdefaults(env));
      java.util.Arrays.fill(enc, (byte) 0);
      Check.eq("encoding after setdefaults", 0, Zelvo.ZLVgetstrparam(env, APIENCODING, enc));
      Check.same("still UTF-8", "UTF-8", Check.text(enc));
    }
    Check.eq("readcopyparam", 0, Zelvo.ZLVreadcopyparam(env, Check.z(file)));
    Check.eq("getdblparam after read", 0, Zelvo.ZLVgetdblparam(env, EPOPT, dv));
    Check.near("value from the file", 1e-7, dv[0], 1e-12);
    Check.close(env);
  }

  static void paramSets() {
    long env = Check.open();
    int[] st = {-1};
    long set = Zelvo.ZLVparamsetcreate(env, st);
    Check.yes("set created", set != 0 && st[0] == 0);
    Check.eq("addint", 0, Zelvo.ZLVparamsetaddint(env, set, SIMDISPLAY, 0));
    int[] v = {-1};
    Check.eq("getint", 0, Zelvo.ZLVparamsetgetint(env, set, SIMDISPLAY, v));
    Check.eq("set value", 0, v[0]);
    Check.eq("write set", 0, Zelvo.ZLVparamsetwrite(env, set, Check.z(Check.tmp("set.prm"))));
    Check.eq("apply", 0, Zelvo.ZLVparamsetapply(env, set));
    Check.eq("applied", 0, Zelvo.ZLVgetintparam(env, SIMDISPLAY, v));
    Check.eq("applied value", 0, v[0]);
    long[] h = {set};
    Check.eq("free set", 0, Zelvo.ZLVparamsetfree(env, h));
    Check.eq("set handle cleared", 0, h[0]);
    Check.eq("create without env", 0, Zelvo.ZLVparamsetcreate(0, st));
    Check.eq("status of that", 1002, st[0]);
    Check.close(env);
  }

  static void channels() throws Exception {
    long env = Check.open();
    long[] res = {0}, warn = {0}, err = {0}, log = {0};
    Check.eq("getchannels", 0, Zelvo.ZLVgetchannels(env, res, warn, null, log));
    Check.yes("channels", res[0] != 0 && warn[0] != 0 && log[0] != 0);
    Check.eq("null array skipped", 0, err[0]);
    String file = Check.tmp("env.log");
    Check.eq("setlogfilename", 0, Zelvo.ZLVsetlogfilename(env, Check.z(file), "w"));
    Check.yes("msgstr", Zelvo.ZLVmsgstr(log[0], "bridge message é\n") >= 0);
    Check.eq("flush", 0, Zelvo.ZLVflushchannel(env, log[0]));
    Check.eq("msgstr without channel", 0, Zelvo.ZLVmsgstr(0, "x"));
    Check.eq("log closed", 0, Zelvo.ZLVsetlogfilename(env, null, null));
    // The message crossed as UTF-8 and the log file is written in the file
    // encoding (ISO-8859-1 by default): one byte for the é.
    Check.yes("message in the log file",
        Files.readString(Path.of(file), ISO_8859_1).contains("bridge message é"));
    Check.close(env);
  }
}
