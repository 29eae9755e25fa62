// Model-file dispatch and the problem builder: the kind of a model file
// from its type string, name or content; reading a whole model into a
// problem through one reader and the model changes; choosing the writer
// of a problem by type or extension.
//
// The readers the builder calls all have the ReaderFunction shape of
// fileio/readmat.h: lpread_read, zlvlpread_read, mpsread_read and
// savread_read_legacy (env, file name, stream, ReaderOutput *). The writers
// are mpswrite_write_file, mpswrite_write_generic, lpwrite_write_file,
// lpwrite_write_rlp, lpwrite_write_alp, savwrite_write_file (env, problem,
// file name) and their device forms mpswrite_write_device,
// mpswrite_write_generic_device, lpwrite_write_lp_dev, lpwrite_write_rlp_dev,
// lpwrite_write_alp_dev, savwrite_write_device (env, problem, name, device).
// Every file kind has its reader and every write type its writers.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct ReaderOutput;

// Kind letters.
enum : char {
  RWUTIL_KIND_LP = 'l',
  RWUTIL_KIND_MPS = 'm',
  RWUTIL_KIND_SAV = 's',
  RWUTIL_KIND_NETWORK = 'n',
  RWUTIL_KIND_UNKNOWN = '?',
};

// Kind from a type string (a case-insensitive prefix "LP", "MPS", "SAV",
// "MIN", "NET"); always 0. default_ext may be null.
int rwutil_type_from_string(ZLVENV *env, const char *type, char *kind, int *text,
                            const char **default_ext);
// Kind from the type string, else the name's extension, else the content
// of the probe streams (either may be null). 0, 1424 for an empty text
// file, or a stream status.
int rwutil_type_from_file(ZLVENV *env, const char *name, const char *type, ZLVFILE *binary,
                          ZLVFILE *textprobe, char *kind, int *text, const char **default_ext);

// Bodies of the model read from a path and from a memory block. Only a
// successful read changes the problem, and names it after the file.
int rwutil_readcopyprob(ZLVENV *env, ZLVLP *lp, const char *filename, const char *type);
int rwutil_readcopyprob_ext(ZLVENV *env, ZLVLP *lp, const char *name, const void *data,
                            int64_t length, const char *type);

// Bodies of the basis-file read from a path and from a memory block: the
// statuses (and values of superbasic files) become the problem's start.
int rwutil_readcopybase(ZLVENV *env, ZLVLP *lp, const char *filename);
int rwutil_readcopybase_ext(ZLVENV *env, ZLVLP *lp, const char *name, const void *data,
                            int64_t length);

// Bodies of the solution and start-information reads (the two behave
// alike) from a path and from a memory block: the vectors of the first
// solution become the problem's start. Mixed-integer problems take every
// MIP start of the file instead.
int rwutil_readcopystartinfo(ZLVENV *env, ZLVLP *lp, const char *filename);
int rwutil_readcopysol(ZLVENV *env, ZLVLP *lp, const char *filename);
int rwutil_readcopystartinfo_ext(ZLVENV *env, ZLVLP *lp, const char *name, const void *data,
                                 int64_t length);

// Perturbed copies written as binary model files: column bounds relaxed
// (primal) or costs moved (dual) by draws of the environment's generator
// restarted at its seed; the problem and the generator are put back. 1421
// for a missing name before anything changes.
int rwutil_pperwrite(ZLVENV *env, ZLVLP *lp, const char *filename, double epsilon);
int rwutil_dperwrite(ZLVENV *env, ZLVLP *lp, const char *filename, double epsilon);

// Bodies of the model write to a file and to a caller's device.
int rwutil_writeprob(ZLVENV *env, ZLVLP *lp, const char *filename, const char *type);
int rwutil_writeprobdev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device,
                        const char *type);

// Runs the reader of the kind letter ('l', 'm', 's'; else 1424) on the
// stream and loads what it read into the problem.
int rwutil_build_problem(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVFILE *stream,
                         char kind);
// Loads a filled reader output into the problem and frees the output on
// every path. The model is built in a new problem that replaces the
// problem's content only when every step succeeded. legacy_sav: the output
// came from a legacy binary file (its type array is always kept).
int rwutil_load_output(ZLVENV *env, ZLVLP *lp, ReaderOutput *out, int legacy_sav);
// Start capacities of a reader output from the environment's parameters.
void rwutil_init_output(ZLVENV *env, ReaderOutput *out);

// The file-encoding parameter's value, "ISO-8859-1" when it is empty;
// buffer holds a string parameter's size.
void rwutil_file_encoding(ZLVENV *env, char *buffer);
