// SAV files: the record layer through which every section of a SAV file is
// written and read (nested [APPLICATION n] elements, typed values, shared
// composite elements, codec statuses turned into library error codes), and
// the file container (header, the sections in their fixed order, the probe,
// the stream adapters and the format selector ZELVO_SAVFILE_VERSION).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/fileio/ber.h"

constexpr int ASN1_MAX_DEPTH = 128;
// The header text of every SAV file.
constexpr const char *ASN1_HEADER_TEXT = "ZELVO binary SAV file";

// Application tag numbers of the SAV vocabulary.
enum : int {
  ASN1_TAG_FILE = 1,
  ASN1_TAG_HEADER = 2,
  ASN1_TAG_OBJNAME = 3,
  ASN1_TAG_LP = 4,
  ASN1_TAG_MIP = 5,
  ASN1_TAG_QP = 6,
  ASN1_TAG_INDICATORS = 7,
  ASN1_TAG_SPARSE_VECTOR = 8,
  ASN1_TAG_SPARSE_MATRIX = 9,
  ASN1_TAG_BASIS = 10,
  ASN1_TAG_ROW_BLOCK = 11,
  ASN1_TAG_COLTYPES = 15,
  ASN1_TAG_RANGES = 16,
  ASN1_TAG_NAMES = 19,
  ASN1_TAG_NAMESET = 20,
  ASN1_TAG_ROWNAMES = 22,
  ASN1_TAG_COLNAMES = 23,
  ASN1_TAG_TEXT = 24,
  ASN1_TAG_START = 25,
  ASN1_TAG_GENCONSTRS = 30,
  ASN1_TAG_MULTIOBJ = 33,
};

struct SavElement {
  int64_t offset;  // writer: start offset; reader: end offset (-1 indefinite)
  int64_t limit;   // reader: end of the nearest enclosing definite element
  int32_t tag;
};

struct SavWriter {
  BerWriter *ber;
  ZLVENV *env;
  SavElement elements[ASN1_MAX_DEPTH];
  int32_t depth;
  int32_t format_version;
  int32_t extra_data;
};

struct SavReader {
  BerReader *ber;
  ZLVENV *env;
  SavElement elements[ASN1_MAX_DEPTH];
  int32_t depth;
  int32_t format_version;
  int32_t extra_data;
};

// Codec status to library error code: 0, 1564 for BER_OVERFLOW, else 1561.
int asn1_status(int ber_status);

// ---- elements ----
int asn1_begin_element(SavWriter *w, int tag);
int asn1_end_element(SavWriter *w, int tag);
int asn1_enter_section(SavReader *r, int tag);
int asn1_leave_section(SavReader *r, int tag);
// *flag = 1 when the next element of the innermost one is universal or
// application with tag number `tag`; consumes nothing.
int asn1_expect_int(SavReader *r, int tag, int32_t *flag);
// End offset of the innermost entered element, as a reading limit.
int64_t asn1_limit(const SavReader *r);
// 1561 when count items of at least `octets` octets each cannot lie in what
// is left of the innermost element with a definite end, so that a corrupt
// count is refused before anything is allocated for it; 0 otherwise (also
// without such an end, where the items' own reads find a shortage).
int asn1_check_count(const SavReader *r, int64_t count, int64_t octets);

// ---- scalars ----
int asn1_write_bool(SavWriter *w, int32_t v);
int asn1_read_bool(SavReader *r, int32_t *v);
int asn1_write_char(SavWriter *w, char c);
int asn1_read_char(SavReader *r, char *c);
int asn1_write_short(SavWriter *w, int16_t v);
int asn1_read_short(SavReader *r, int16_t *v);
int asn1_write_int(SavWriter *w, int32_t v);
int asn1_read_int(SavReader *r, int32_t *v);
int asn1_write_int64(SavWriter *w, int64_t v);
int asn1_read_int64(SavReader *r, int64_t *v);
int asn1_write_size(SavWriter *w, int64_t v);
int asn1_read_size(SavReader *r, int64_t *v);
int asn1_write_ushort(SavWriter *w, uint16_t v);
int asn1_read_ushort(SavReader *r, uint16_t *v);
int asn1_write_uint(SavWriter *w, uint32_t v);
int asn1_read_uint(SavReader *r, uint32_t *v);
int asn1_write_uint64(SavWriter *w, uint64_t v);
int asn1_read_uint64(SavReader *r, uint64_t *v);
int asn1_write_double(SavWriter *w, double v);
int asn1_read_double(SavReader *r, double *v);

// ---- arrays (tag t >= 0: [APPLICATION t], negative: universal SEQUENCE) ----
int asn1_write_short_array(SavWriter *w, int64_t count, const int16_t *v);
int asn1_read_short_array(SavReader *r, int64_t count, int16_t *v);
int asn1_write_int_array(SavWriter *w, int64_t count, const int32_t *v);
int asn1_read_int_array(SavReader *r, int64_t count, int32_t *v);
int asn1_write_int64_array(SavWriter *w, int64_t count, const int64_t *v);
int asn1_read_int64_array(SavReader *r, int64_t count, int64_t *v);
int asn1_write_ushort_array(SavWriter *w, int64_t count, const uint16_t *v);
int asn1_write_uint_array(SavWriter *w, int64_t count, const uint32_t *v);
int asn1_write_uint64_array(SavWriter *w, int64_t count, const uint64_t *v);
int asn1_write_double_array(SavWriter *w, int64_t count, const double *v, int tag);
int asn1_read_double_array(SavReader *r, int64_t count, double *v, int tag);
int asn1_write_chars(SavWriter *w, int64_t count, const char *c, int tag);
int asn1_read_chars(SavReader *r, int64_t count, char *c, int tag);
// A counted array read into a new block of n + 1 items from the
// environment's allocator (the last one zeroed), which the caller frees.
// n must not be negative (else 1561). The count is checked against the
// definite end of the array or of an enclosing element before the block is
// allocated (1561 when it cannot lie there); without such an end the block
// grows with the items actually read, so a corrupt count fails with 1561
// at the data's end instead of allocating for it.
int asn1_read_new_int_array(SavReader *r, int64_t n, int32_t **out);
int asn1_read_new_int64_array(SavReader *r, int64_t n, int64_t **out);
int asn1_read_new_double_array(SavReader *r, int64_t n, double **out, int tag);
int asn1_read_new_chars(SavReader *r, int64_t n, char **out, int tag);
int asn1_write_string_array(SavWriter *w, int64_t count, const char *const *texts);
// Reads count texts back to back into pool (size octets), each with its
// NUL; texts beyond count are passed over; 1564 when they do not fit.
int asn1_read_string_array(SavReader *r, int64_t count, char **texts, int64_t size, char *pool);
// Reads count texts into a new pointer block (room for max(count, 1)) and
// a new pool of size octets (at least one), both from the environment's
// allocator, each text with its NUL; *used gets the octets they take. Both
// blocks grow with the texts read and the pool takes its full size only
// once every text is in, so a count larger than the data fails first.
// 1564 when they need more than size octets or the SEQUENCE holds more
// than count; 1561 when the count cannot lie in a definite end or the
// texts end early.
int asn1_read_new_string_array(SavReader *r, int64_t count, int64_t size, char ***texts,
                               char **pool, int64_t *used);

// ---- sequences with item functions ----
typedef int (*Asn1ItemWriter)(SavWriter *w, int64_t index, void *user);
typedef int (*Asn1ItemReader)(SavReader *r, int64_t index, void *user);
int asn1_write_sequence(SavWriter *w, int64_t count, Asn1ItemWriter item, void *user);
int asn1_read_sequence(SavReader *r, int64_t count, Asn1ItemReader item, void *user);

// ---- composite elements ----
int asn1_write_string(SavWriter *w, const char *text);
// *text: a new NUL-terminated text from the environment's allocator, or
// null for a missing text.
int asn1_read_string(SavReader *r, char **text);
int asn1_write_sparse_vector(SavWriter *w, int32_t count, const int32_t *ind, const double *val);
int asn1_read_sparse_vector(SavReader *r, int32_t *count, int32_t **ind, double **val);
int asn1_write_sparse_matrix(SavWriter *w, int64_t count, const int32_t *first,
                             const int32_t *second, const double *val);
int asn1_read_sparse_matrix(SavReader *r, int64_t *count, int32_t **first, int32_t **second,
                            double **val);
int asn1_write_basis(SavWriter *w, int32_t ncols, const int32_t *cstat, int32_t nrows,
                     const int32_t *rstat);
int asn1_read_basis(SavReader *r, int32_t *ncols, int32_t **cstat, int32_t *nrows,
                    int32_t **rstat);
int asn1_write_row_block(SavWriter *w, int32_t rows, int64_t nz, const int64_t *beg,
                         const int32_t *ind, const double *val, const char *sense,
                         const double *rhs);
int asn1_read_row_block(SavReader *r, int32_t *rows, int64_t *nz, int64_t **beg, int32_t **ind,
                        double **val, char **sense, double **rhs);

// A block of count items of size octets from the environment's allocator
// (one octet for 0 items); null when the size cannot be represented or the
// allocation fails.
void *asn1_alloc(ZLVENV *env, int64_t count, size_t size);

// ---- the container ----
int asn1_write_header(SavWriter *w);
int asn1_read_header(SavReader *r);
int asn1_write_savfile(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream);
// Reads a whole SAV file into a new problem that replaces the content of
// lp only when every section was read and installed.
int asn1_read_savfile(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream);
int asn1_is_savfile(ZLVENV *env, ZLVFILE *stream);
int asn1_savfile_version();

// Stream adapters handed to the codec.
int64_t asn1_stream_read(void *buffer, size_t size, size_t count, void *stream, int *error,
                         int *eof);
void asn1_stream_write(const void *data, size_t size, size_t count, void *stream, int *error);
int asn1_stream_flush(void *stream);
