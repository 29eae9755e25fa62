// Warm-start record of a node: dual steepest-edge norms with their basis
// heads and primal norms of columns and rows, held as floats, with copy,
// deletion adjustment and the node-file form (little-endian: three counts,
// dual norms, dual heads, primal column norms, primal row norms).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct MipNormsRecord {
  int32_t *dual_heads;  // v >= 0 column v, v < 0 slack of row -v - 1
  float *dual_norms;
  float *primal_cols;
  float *primal_rows;
  int32_t ndual;
  int32_t nprimal;
  int32_t nrows;
  // Changed atomically: twice the owners beyond the first, plus 1 once the
  // node figures counted the record.
  int32_t shares;
  // The node store that holds the record's byte charge (its charge id, 0
  // none) and how many of its nodes hold the record; see
  // mipnode_store_charge.
  uint32_t charge_store;
  int32_t charge_holders;
};
// Marks the record counted by the node figures; whether it was before.
bool mipnorms_mark_counted(MipNormsRecord *rec);

// Replaces *rec by the pricing norms of lp's basis: with force both kinds,
// otherwise the dual norms under dual steepest-edge pricing (2 or 3) and the
// primal norms under primal steepest edge (2). No norms leave *rec null.
// 0 or 1001 (*rec then null).
int mipnorms_save(ZLVENV *env, ZLVLP *lp, int force, MipNormsRecord **rec);
// As mipnorms_save, and shares the record with *last when both hold the
// same norms: siblings packed from one LP basis keep one copy, freed with
// its last owner. *last holds an owner's share of the record saved last
// (taken and put back atomically; released with mipnorms_free). Records
// saved this way must not be changed in place.
int mipnorms_save_shared(ZLVENV *env, ZLVLP *lp, int force, MipNormsRecord **rec, MipNormsRecord **last);
// Owners of the record (1 for a record nobody shares); 0 for null.
int32_t mipnorms_owners(const MipNormsRecord *rec);
// Installs the record's norms into lp; a part that does not fit lp's rows
// is skipped. 0, 1001 or the status of the install.
int mipnorms_restore(ZLVENV *env, ZLVLP *lp, const MipNormsRecord *rec);
// Doubles to floats; magnitudes beyond the largest float become 3.4028235e38.
float mipnorms_to_float(double v);
MipNormsRecord *mipnorms_copy(ZLVENV *env, const MipNormsRecord *rec);
// Replace one part (created empty when *rec is null); 0 or 1001.
int mipnorms_set_dual(ZLVENV *env, MipNormsRecord **rec, int32_t count, const double *norms,
                      const int32_t *heads);
int mipnorms_set_primal(ZLVENV *env, MipNormsRecord **rec, int32_t count, const double *colnorms,
                        int32_t rowcount, const double *rownorms);
// Gives up the caller's ownership: the record is freed with its last owner.
void mipnorms_free(ZLVENV *env, MipNormsRecord **rec);
int64_t mipnorms_size(const MipNormsRecord *rec);
uint8_t *mipnorms_write(const MipNormsRecord *rec, uint8_t *buffer, DetClock *clock);
// Reads one record and advances *cursor; null for two zero counts. avail
// bounds the bytes that may be read: a record that does not fit, or a
// negative count, gives null and 1003.
MipNormsRecord *mipnorms_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status);
void mipnorms_delete(MipNormsRecord *rec, int32_t firstrow, int32_t lastrow, int32_t firstcol,
                     int32_t lastcol, DetClock *clock);
