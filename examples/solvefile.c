/* solvefile: the first program a user runs.
 *
 * Usage: solvefile [options] model-file
 *
 * Opens an environment with the library's log on the screen, prints the
 * library version, applies the options, reads the model file (MPS, LP, SAV
 * or network; plain, gzip or bzip2), prints its size, optimises it with the
 * optimiser its type calls for and prints the solution status, the objective
 * value, for a mixed-integer model the best bound and the gap, and the solve
 * time.
 * A value that does not exist is printed as "none" (or "-" for a gap).
 * Every failure is printed with the library's text (and, for a file that
 * cannot be read, the system's reason) and ends the program with a nonzero
 * exit status. */
/* getopt is POSIX: declared also under a strict -std=c11. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zelvo.h"

/* Bounds and gaps at or beyond this size mean that there is none. */
#define NO_VALUE 1e75

static double magnitude(double v) { return v < 0 ? -v : v; }

static const char usage_text[] =
    "Usage: solvefile [options] model-file\n"
    "Reads a model (MPS, LP, SAV or network; plain, .gz or .bz2), optimises\n"
    "it with the optimiser its type calls for (linear, mixed-integer,\n"
    "quadratic, quadratically constrained) and prints the outcome with the\n"
    "library's log.\n"
    "Options:\n"
    "  -t seconds   time limit of the optimisation\n"
    "  -j threads   number of threads (0: automatic)\n"
    "  -p file      read parameters from a parameter file first\n"
    "  -s file      write the solution to file after the optimisation\n"
    "  -w file      write the model as read to file (type from its name)\n"
    "  -h           print this text\n";

/* The first line the library wrote on the error channel for the code of
 * the latest failure ("ZELVO Error %5d: text.\n", names and values filled
 * in). The first, since a failed open of a file is tried again with the
 * default extension appended and its last line names that second name. */
static char kept_error[4096];
static int kept_error_code = 0;

static void keep_error_line(void *handle, const char *text) {
  (void)handle;
  int code = 0;
  if (sscanf(text, "ZELVO Error %d:", &code) != 1 || code == kept_error_code) return;
  kept_error_code = code;
  snprintf(kept_error, sizeof kept_error, "%s", text);
}

/* The library's text of a code: its own line when it printed one for the
 * code, otherwise the error table's text, whose values to fill in only
 * the library's line has. */
static void print_error(ZLVENVptr env, int status) {
  char text[4096];
  const char *own = strchr(kept_error, ':');
  if (own != NULL)
    while (*++own == ' ') continue;
  if (status == kept_error_code && own != NULL && *own != '\0')
    fputs(own, stderr);
  else if (ZLVgeterrorstring(env, status, text) == NULL)
    fprintf(stderr, "status %d.\n", status);
  else if (strchr(text, '%') != NULL)
    fputs("see the library's message above.\n", stderr);
  else
    fputs(text, stderr);
}

static int failed(ZLVENVptr env, const char *what, int status) {
  fprintf(stderr, "%s failed with status %d: ", what, status);
  print_error(env, status);
  return 1;
}

/* After a failed read of a file: the system's reason when the file itself
 * cannot be read (a missing file, one without read permission, a
 * directory), an empty file, a file of no kind the name or the first
 * character tells, and for a file that opens, a read that failed part-way. */
static void print_file_reason(const char *path, int status) {
  struct stat info;
  int reason = 0;
  if (stat(path, &info) != 0) {
    reason = errno;
  } else if (S_ISDIR(info.st_mode)) {
    reason = EISDIR;
  } else {
    FILE *file = fopen(path, "rb");
    if (file == NULL)
      reason = errno;
    else
      fclose(file);
  }
  if (reason != 0)
    fprintf(stderr, "%s: %s\n", path, strerror(reason));
  else if (S_ISREG(info.st_mode) && info.st_size == 0)
    fprintf(stderr, "%s: the file is empty\n", path);
  else if (status == 1424)
    fprintf(stderr,
            "%s: the kind of file is taken from the name's extension (.mps, .qps, .lp, .sav, .net or .min, "
            "also before .gz or .bz2), otherwise from the first character, and neither tells one\n",
            path);
  else if (status == 1426)
    fprintf(stderr, "%s: the data could not be read to its end (as when compressed data is cut short or damaged)\n",
            path);
}

/* After a parameter file was refused for a name or number that is no
 * parameter (1028, 1013) or a value outside the parameter's range (1014,
 * 1015), which the library reports without the line: the first line of the
 * file with that fault. Plain files only; a compressed one is left unread. */
static void print_parameter_line(ZLVENVptr env, const char *path, int status) {
  if (status != 1028 && status != 1013 && status != 1014 && status != 1015) return;
  FILE *file = fopen(path, "r");
  if (file == NULL) return;
  /* The lookups below fail for the name or number at fault: their error
   * lines stay off the screen, which shows the library's line already. */
  ZLVINT screen = 0;
  if (ZLVgetintparam(env, ZLV_PARAM_SCRIND, &screen) == 0) ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  char line[4096];
  int number = 0, settings = 0;
  while (fgets(line, sizeof line, file) != NULL) {
    if (number++ == 0 && ((unsigned char)line[0] == 0x1f || strncmp(line, "BZh", 3) == 0)) break;
    /* A '#' outside double quotes starts a comment. */
    int quoted = 0;
    for (char *c = line; *c != '\0'; ++c) {
      if (*c == '"') quoted = !quoted;
      if (*c == '#' && !quoted) {
        *c = '\0';
        break;
      }
    }
    char token[4096], value[4096];
    const int words = sscanf(line, "%4095s %4095s", token, value);
    if (words < 1) continue;
    if (settings++ == 0 && strstr(line, "ZELVO Parameter File Version") != NULL) continue;
    int id = 0, type = 0;
    if (sscanf(token, "%d", &id) != 1 && ZLVgetparamnum(env, token, &id) != 0) {
      if (status != 1028) continue;
      fprintf(stderr, "%s, line %d: '%s' is not the name of a parameter\n", path, number, token);
      break;
    }
    if (ZLVgetparamtype(env, id, &type) != 0 || type < 1 || type > 4) {
      if (status != 1013) continue;
      fprintf(stderr, "%s, line %d: %s is not the number of a parameter\n", path, number, token);
      break;
    }
    if (words < 2 || type == 3 || (status != 1014 && status != 1015)) continue;
    double v = 0.0, least = 0.0, greatest = 0.0;
    if (type == 2) {
      double def = 0.0;
      if (sscanf(value, "%lf", &v) != 1 || ZLVinfodblparam(env, id, &def, &least, &greatest) != 0) continue;
    } else {
      long long n = 0;
      ZLVINT idef = 0, ilo = 0, ihi = 0;
      ZLVLONG ldef = 0, llo = 0, lhi = 0;
      if (sscanf(value, "%lld", &n) != 1) continue;
      if (type == 1 && ZLVinfointparam(env, id, &idef, &ilo, &ihi) != 0) continue;
      if (type == 4 && ZLVinfolongparam(env, id, &ldef, &llo, &lhi) != 0) continue;
      v = (double)n;
      least = type == 1 ? ilo : (double)llo;
      greatest = type == 1 ? ihi : (double)lhi;
    }
    if ((status == 1014 && v < least) || (status == 1015 && v > greatest)) {
      fprintf(stderr, "%s, line %d: %s %s is %s the parameter's range, %.10g to %.10g\n", path, number, token,
              value, status == 1014 ? "below" : "above", least, greatest);
      break;
    }
  }
  fclose(file);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, screen);
}

static int is_mip(int type) {
  return type == ZLV_PROBTYPE_MILP || type == ZLV_PROBTYPE_MIQP || type == ZLV_PROBTYPE_MIQCP;
}

static const char *type_name(int type) {
  switch (type) {
    case ZLV_PROBTYPE_LP: return "LP";
    case ZLV_PROBTYPE_MILP: return "MILP";
    case ZLV_PROBTYPE_QP: return "QP";
    case ZLV_PROBTYPE_MIQP: return "MIQP";
    case ZLV_PROBTYPE_QCP: return "QCP";
    case ZLV_PROBTYPE_MIQCP: return "MIQCP";
    default: return "other";
  }
}

/* Parses a number option; 0 when it is not one. */
static int parse_number(const char *text, double *value) {
  char *end = NULL;
  *value = strtod(text, &end);
  return end != text && *end == '\0' && *value - *value == 0.0; /* finite */
}

/* Optimises the model and prints the outcome; 0 when the optimiser ran. */
static int optimise(ZLVENVptr env, ZLVLPptr lp, const char *solution_file) {
  const int type = ZLVgetprobtype(env, lp);
  double start = 0.0, end = 0.0;
  ZLVgettime(env, &start);
  int status;
  if (is_mip(type))
    status = ZLVmipopt(env, lp);
  else if (type == ZLV_PROBTYPE_QP)
    status = ZLVqpopt(env, lp);
  else if (type == ZLV_PROBTYPE_QCP)
    status = ZLVbaropt(env, lp);
  else
    status = ZLVlpopt(env, lp);
  ZLVgettime(env, &end);
  if (status != 0) return failed(env, "Optimising", status);

  char text[512];
  const int stat = ZLVgetstat(env, lp);
  printf("Solution status: %d (%s)\n", stat, ZLVgetstatstring(env, stat, text) != NULL ? text : "unknown");
  /* The objective exists only with a solution (a point of some kind) of a
   * model that is not unbounded. */
  const int unbounded = stat == ZLV_STAT_UNBOUNDED || stat == ZLV_STAT_INFEASIBLE_OR_UNBOUNDED ||
                        stat == ZLV_STAT_MIP_UNBOUNDED || stat == ZLV_STAT_MIP_INFEASIBLE_OR_UNBOUNDED;
  int method = 0, soltype = 0, pfeas = 0, dfeas = 0;
  double objval = 0.0;
  const int have_solution = !unbounded && ZLVsolninfo(env, lp, &method, &soltype, &pfeas, &dfeas) == 0 &&
                            soltype != 0 && ZLVgetobjval(env, lp, &objval) == 0;
  if (have_solution)
    printf("Objective value: %.10g\n", objval);
  else
    printf("Objective value: none\n");
  if (is_mip(type)) {
    double bound = 0.0, gap = 0.0;
    if (ZLVgetbestobjval(env, lp, &bound) == 0 && magnitude(bound) < NO_VALUE)
      printf("Best bound: %.10g\n", bound);
    else
      printf("Best bound: none\n");
    if (have_solution && ZLVgetmiprelgap(env, lp, &gap) == 0 && magnitude(gap) < NO_VALUE)
      printf("Relative gap: %.6g\n", gap);
    else
      printf("Relative gap: -\n");
  }
  printf("Solve time: %.3f seconds\n", end - start);
  if (solution_file != NULL) {
    if (!have_solution) {
      fprintf(stderr, "No solution to write to %s.\n", solution_file);
      return 1;
    }
    status = ZLVsolwrite(env, lp, solution_file);
    if (status != 0) return failed(env, "Writing the solution", status);
    printf("Solution written to %s\n", solution_file);
  }
  return 0;
}

int main(int argc, char **argv) {
  /* Line buffering keeps this program's lines in order with the library's
   * log and the error lines when the output is piped. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  double time_limit = -1.0, threads = -1.0;
  const char *param_file = NULL, *solution_file = NULL, *model_out = NULL;
  int opt;
  while ((opt = getopt(argc, argv, "t:j:p:s:w:h")) != -1) {
    switch (opt) {
      case 't':
        if (!parse_number(optarg, &time_limit) || time_limit < 0) {
          fprintf(stderr, "solvefile: -t takes a number of seconds, not '%s'\n", optarg);
          return 2;
        }
        break;
      case 'j':
        if (!parse_number(optarg, &threads) || threads < 0 || threads != (double)(long)threads || threads > 1e6) {
          fprintf(stderr, "solvefile: -j takes a count of threads, not '%s'\n", optarg);
          return 2;
        }
        break;
      case 'p': param_file = optarg; break;
      case 's': solution_file = optarg; break;
      case 'w': model_out = optarg; break;
      case 'h': fputs(usage_text, stdout); return 0;
      default: fputs(usage_text, stderr); return 2;
    }
  }
  if (optind != argc - 1) {
    fputs(usage_text, stderr);
    return 2;
  }
  const char *model = argv[optind];

  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL) {
    print_error(NULL, status);
    return 1;
  }
  int result = 0;
  /* The library's log goes to the screen. */
  if ((status = ZLVsetintparam(env, ZLV_PARAM_SCRIND, 1)) != 0) result = failed(env, "Showing the log", status);
  /* Error lines are also kept, so that a failure names its cause on
   * standard error even when the log goes elsewhere. */
  ZLVCHANNELptr results, warning, error, log;
  if (result == 0 && ((status = ZLVgetchannels(env, &results, &warning, &error, &log)) != 0 ||
                      (status = ZLVaddfuncdest(env, error, NULL, keep_error_line)) != 0))
    result = failed(env, "Connecting the error channel", status);
  const char *version = ZLVversion(env);
  printf("zelvo library version %s\n", version != NULL ? version : "(unknown)");

  /* The parameter file first, so that the options on the command line win. */
  if (result == 0 && param_file != NULL && (status = ZLVreadcopyparam(env, param_file)) != 0) {
    char what[4096];
    snprintf(what, sizeof what, "Reading the parameter file %s", param_file);
    result = failed(env, what, status);
    print_file_reason(param_file, status);
    print_parameter_line(env, param_file, status);
  }
  if (result == 0 && time_limit >= 0 && (status = ZLVsetdblparam(env, ZLV_PARAM_TILIM, time_limit)) != 0)
    result = failed(env, "Setting the time limit", status);
  if (result == 0 && threads >= 0 && (status = ZLVsetintparam(env, ZLV_PARAM_THREADS, (int)threads)) != 0)
    result = failed(env, "Setting the threads", status);

  if (result == 0) {
    ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
    if (lp == NULL) {
      result = failed(env, "Creating the problem", status);
    } else {
      status = ZLVreadcopyprob(env, lp, model, NULL);
      if (status != 0) {
        fprintf(stderr, "Reading %s failed with status %d: ", model, status);
        print_error(env, status);
        print_file_reason(model, status);
        result = 1;
      } else {
        printf("Model %s: %d rows, %d columns, %d nonzeros, %s, %s.\n", model, ZLVgetnumrows(env, lp),
               ZLVgetnumcols(env, lp), (int)ZLVgetnumnz(env, lp), type_name(ZLVgetprobtype(env, lp)),
               ZLVgetobjsen(env, lp) < 0 ? "maximisation" : "minimisation");
        if (model_out != NULL) {
          status = ZLVwriteprob(env, lp, model_out, NULL);
          if (status != 0) {
            result = failed(env, "Writing the model", status);
            if (status == 1424)
              fprintf(stderr, "%s: the format is taken from the name's extension (such as .lp, .mps or .sav, "
                      "also before .gz or .bz2)\n", model_out);
          } else
            printf("Model written to %s\n", model_out);
        }
        if (result == 0) result = optimise(env, lp, solution_file);
      }
      ZLVfreeprob(env, &lp);
    }
  }

  status = ZLVcloseZELVO(&env);
  if (status != 0) {
    fprintf(stderr, "Closing the environment failed with status %d.\n", status);
    return 1;
  }
  return result;
}
