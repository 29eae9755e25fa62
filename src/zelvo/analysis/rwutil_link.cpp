/*
 * Points the file code's rwutil_link at a constant table of zlvmultiobj functions; the table is
 * filled by position, so its order must match the fields of RwutilLink.
 */
#include "zelvo/analysis/rwutil_link.h"

#include "zelvo/analysis/quality.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/fileio/rwutil_link.h"

namespace {

constexpr RwutilLink kRwutilLink = {
    zlvmultiobj_new,         zlvmultiobj_free,      zlvmultiobj_build,
    zlvmultiobj_count,       zlvmultiobj_name,      zlvmultiobj_get_fields,
    zlvmultiobj_append_coef, zlvmultiobj_normalise, zlvmultiobj_objective_values,
    zlvmultiobj_write_sav,   zlvmultiobj_read_sav};

}  // namespace

void rwutil_register_links() { rwutil_link = &kRwutilLink; }
