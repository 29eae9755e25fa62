// Default bodies of the queries of a mixed-integer search: best bound,
// cutoff, relative gap, iteration, node and cut counts, the last node LP's
// method and status, the root ticks and the active cuts. Each checks the
// handles, the problem type and its outputs and calls the query core once.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Entry, the problem that holds the data, and the MIP check.
int enter_mip(ApiFrame &f, ZLVCLPptr handle, ZLVLP **lp) {
  int s = f.enter_data(handle, lp);
  if (s == 0) s = ouris_require_mip(*lp);
  return s;
}

// Cache sync and the search-state requirement of the counting queries.
int need_search(ApiFrame &f, ZLVLP *lp) {
  int s = cache_sync_lp(f.env(), lp);
  if (s == 0 && !mip_hassearchstate(lp)) s = 1217;
  return s;
}

using DoubleCore = int (*)(ZLVENV *, ZLVLP *, double *);

int double_query(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, DoubleCore core, double *out) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) {
    double v = 0;
    s = core(f.env(), p, &v);
    if (s == 0) *out = v;
  }
  return f.finish(s);
}

enum class Count { Iterations, Nodes, NodeInt, NodesLeft };

int64_t count_query(ApiFrame &f, ZLVCLPptr lp, Count which) {
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  int64_t v = 0;
  if (s == 0) {
    switch (which) {
      case Count::Iterations:
        v = mipquery_getmipitcnt(f.env(), p, &s);
        break;
      case Count::Nodes:
        s = need_search(f, p);
        if (s == 0) v = mipquery_getnodecnt(f.env(), p);
        break;
      case Count::NodeInt:
        v = mipquery_getincumbentseq(f.env(), p, &s);
        break;
      case Count::NodesLeft:
        v = mipquery_getnodeleftcnt(f.env(), p, &s);
        break;
    }
  }
  if (s != 0) {
    f.finish(s);
    return which == Count::NodeInt ? -1 : 0;
  }
  return v;
}

using IntCore = int (*)(ZLVENV *, ZLVLP *);

int int_query(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, IntCore core) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0) s = need_search(f, p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return core(f.env(), p);
}

template <class Nnz>
int grab_cuts(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, int *rows, Nnz *nnz, Nnz *begins, int *ind,
              double *val, char *senses, double *rhs, int row_space, Nnz nz_space, int *row_surplus,
              Nnz *nz_surplus) {
  // The handle's own search: a problem of a fixed type is not mapped to its
  // fixed form.
  ApiFrame f(env, routine);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) return f.finish(s);
  ZLVLP *p = const_cast<ZLVLP *>(static_cast<const ZLVLP *>(lp));
  if (row_space < 0 || nz_space < 0) return f.finish(1003);
  if ((row_space > 0 && (senses == nullptr || rhs == nullptr || begins == nullptr)) ||
      (nz_space > 0 && (ind == nullptr || val == nullptr)))
    return f.finish(1004);
  int64_t *wide = nullptr;
  if (row_space > 0) {
    wide = static_cast<int64_t *>(zlvsys_malloc(f.env()->allocator, sizeof(int64_t) * size_t(row_space)));
    if (wide == nullptr) return f.finish(1001);
  }
  int32_t r = 0, rsur = 0;
  int64_t z = 0, zsur = 0;
  s = mipquery_grabactivecuts(f.env(), p, &r, &z, wide, ind, val, senses, rhs, row_space, int64_t(nz_space), &rsur,
                              &zsur);
  for (int32_t i = 0; i < r && wide != nullptr; ++i) begins[i] = Nnz(wide[i]);
  zlvsys_free(f.env()->allocator, &wide);
  if (rows != nullptr) *rows = r;
  if (nnz != nullptr) *nnz = Nnz(z);
  if (row_surplus != nullptr) *row_surplus = rsur;
  if (nz_surplus != nullptr) *nz_surplus = Nnz(zsur);
  return f.finish(s, s == 1207 && row_space == 0 && nz_space == 0);
}

}  // namespace

int api_getbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *out) {
  return double_query(env, lp, "ZLVgetbestobjval", mipquery_getbestobjval, out);
}

int api_getcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *out) {
  return double_query(env, lp, "ZLVgetcutoff", mipquery_getcutoff, out);
}

int api_getmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *out) {
  return double_query(env, lp, "ZLVgetmiprelgap", mipquery_getmiprelgap, out);
}

#define MIP_COUNT(stem, which)                                  \
  ZLVCNT api_##stem(ZLVCENVptr env, ZLVCLPptr lp) {             \
    ApiFrame f(env, "ZLV" #stem);                               \
    const int64_t v = count_query(f, lp, which);                \
    return f.env() != nullptr ? f.narrow_result(v) : ZLVCNT(v); \
  }                                                             \
  ZLVSCNT apiS_##stem(ZLVCENVptr env, ZLVCLPptr lp) {           \
    ApiFrame f(env, "ZLVS" #stem);                              \
    return count_query(f, lp, which);                           \
  }

MIP_COUNT(getmipitcnt, Count::Iterations)
MIP_COUNT(getnodecnt, Count::Nodes)
MIP_COUNT(getnodeint, Count::NodeInt)
MIP_COUNT(getnodeleftcnt, Count::NodesLeft)

int api_getnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int type, int *out) {
  ApiFrame f(env, "ZLVgetnumcuts");
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0) s = need_search(f, p);
  if (s == 0 && (type < 0 || type > 21)) s = 1003;
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) s = mipquery_getnumcuts(f.env(), p, type, out);
  return f.finish(s);
}

int api_getsubmethod(ZLVCENVptr env, ZLVCLPptr lp) {
  return int_query(env, lp, "ZLVgetsubmethod", mipquery_getsubmethod);
}

int api_getsubstat(ZLVCENVptr env, ZLVCLPptr lp) {
  return int_query(env, lp, "ZLVgetsubstat", mipquery_getsubstat);
}

int api_Egetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *ticks, double *second) {
  ApiFrame f(env, "ZLVEgetrootticks", API_SILENT);
  int s = f.enter_frame_single(lp);
  if (s == 0 && (ticks == nullptr || second == nullptr)) s = 1004;
  if (s == 0) s = mipquery_getrootticks(f.env(), const_cast<ZLVLP *>(lp), ticks, second);
  return f.finish(s);
}

int api_Egrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *rows, ZLVNNZ *nnz, ZLVNNZ *begins, int *ind,
                        double *val, char *senses, double *rhs, int row_space, ZLVNNZ nz_space, int *row_surplus,
                        ZLVNNZ *nz_surplus) {
  return grab_cuts("ZLVEgrabactivecuts", env, lp, rows, nnz, begins, ind, val, senses, rhs, row_space, nz_space,
                   row_surplus, nz_surplus);
}

int apiL_Egrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *rows, ZLVLNNZ *nnz, ZLVLNNZ *begins, int *ind,
                         double *val, char *senses, double *rhs, int row_space, ZLVLNNZ nz_space,
                         int *row_surplus, ZLVLNNZ *nz_surplus) {
  return grab_cuts("ZLVLEgrabactivecuts", env, lp, rows, nnz, begins, ind, val, senses, rhs, row_space, nz_space,
                   row_surplus, nz_surplus);
}
