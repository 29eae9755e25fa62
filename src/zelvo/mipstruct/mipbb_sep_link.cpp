/*
 * Gathers the functions of the cut separators and their helpers in one constant table and
 * publishes its address through a shared pointer. Callers go through that pointer, so they need
 * the table's type but not the headers of the single separators. The entries cover the life of the
 * separators' data: building and detecting at the root, separating, copying, and freeing.
 * Registration has to come before the first call through the pointer. The table is constant and
 * holds no state of its own; what the functions work on is passed to them by the caller.
 */
#include "zelvo/mipstruct/mipbb_sep_link.h"

#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mipstruct/mipagg.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipclcut.h"
#include "zelvo/mipstruct/mipcsalldiff.h"
#include "zelvo/mipstruct/mipcscomplmir.h"
#include "zelvo/mipstruct/mipcscov.h"
#include "zelvo/mipstruct/mipcsfrac.h"
#include "zelvo/mipstruct/mipcsgcs.h"
#include "zelvo/mipstruct/mipcslandp.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/mipstruct/mipcsmix.h"
#include "zelvo/mipstruct/mipcsprocg.h"
#include "zelvo/mipstruct/mipcszerohalf.h"
#include "zelvo/mipstruct/mipdisj.h"
#include "zelvo/mipstruct/mipfpath.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/mipstruct/mipqcsbqp.h"
#include "zelvo/mipstruct/mipqcsrlt.h"
#include "zelvo/mipstruct/mipscov.h"
#include "zelvo/mipstruct/mipslack.h"
#include "zelvo/mipstruct/mipxor.h"
#include "zelvo/mipstruct/subgradient.h"

namespace {

// The cut framework and the separators as the search calls them.
const MipSepLink sep_link = {
    .mipcck_context_new = mipcck_context_new,
    .mipcck_context_free = mipcck_context_free,
    .mipscov_separate = mipscov_separate,
    .mipcscov_separate_covers = mipcscov_separate_covers,
    .mipcsgcs_separate = mipcsgcs_separate,
    .mipclcut_separate = mipclcut_separate,
    .mipcsalldiff_separate = mipcsalldiff_separate,
    .mipcszerohalf_separate = mipcszerohalf_separate,
    .mipcsmix_separate_round = mipcsmix_separate_round,
    .mipcscomplmir_separate = mipcscomplmir_separate,
    .mipfpath_separate_round = mipfpath_separate_round,
    .mipcsmcf_separate_round = mipcsmcf_separate_round,
    .mipdisj_separate_objdisj = mipdisj_separate_objdisj,
    .mipdisj_separate = mipdisj_separate,
    .mipcsfrac_separate = mipcsfrac_separate,
    .mipcslandp_separate = mipcslandp_separate,
    .mipcsprocg_separate = mipcsprocg_separate,
    .mipqcsbqp_separate = mipqcsbqp_separate,
    .mipqcsrlt_separate = mipqcsrlt_separate,
    .mipscov_data = mipscov_data,
    .mipcscomplmir_data = mipcscomplmir_data,
    .mipcsprocg_data = mipcsprocg_data,
    .mipqcsbqp_data = mipqcsbqp_data,
    .mipagg_state_pairs = mipagg_state_pairs,
    .mipcscomplmir_count = mipcscomplmir_count,
    .mipcsprocg_count_stored = mipcsprocg_count_stored,
    .mipcslandp_root_passes = mipcslandp_root_passes,
    .mipcslandp_state_new = mipcslandp_state_new,
    .mipcslandp_state_free = mipcslandp_state_free,
    .mipslack_face_search = mipslack_face_search,
    .mipslack_shift_binaries = mipslack_shift_binaries,
    .mipknap_classify_rows = mipknap_classify_rows,
    .mipxor_parity_detect = mipxor_parity_detect,
    .mipxor_parity_propagate = mipxor_parity_propagate,
    .mipxor_prepare_landp = mipxor_prepare_landp,
    .mipgublink_build = mipgublink_build,
    .mipqcsbqp_prepare = mipqcsbqp_prepare,
    .mipcsprocg_detect = mipcsprocg_detect,
    .mipcsprocg_setup = mipcsprocg_setup,
    .mipagg_build = mipagg_build,
    .mipcscov_prepare_root = mipcscov_prepare_root,
    .mipscov_build_root = mipscov_build_root,
    .mipcscomplmir_setup = mipcscomplmir_setup,
    .mipcsalldiff_setup = mipcsalldiff_setup,
    .mipcsmcf_root_detect = mipcsmcf_root_detect,
    .subgradient_prepare_kkt = subgradient_prepare_kkt,
    .mipgublink_copy = mipgublink_copy,
    .mipxor_parity_clone = mipxor_parity_clone,
    .mipcscomplmir_copy = mipcscomplmir_copy,
    .mipcsprocg_copy = mipcsprocg_copy,
    .mipcsprocg_copy_detected = mipcsprocg_copy_detected,
    .mipcsalldiff_copy = mipcsalldiff_copy,
    .mipqcsbqp_data_clone = mipqcsbqp_data_clone,
    .mipagg_copy = mipagg_copy,
    .mipcscomplmir_copy_words = mipcscomplmir_copy_words,
    .mipcsprocg_copy_words = mipcsprocg_copy_words,
    .mipcsalldiff_copy_words = mipcsalldiff_copy_words,
    .mipqcsbqp_data_copy_words = mipqcsbqp_data_copy_words,
    .mipgublink_free = mipgublink_free,
    .mipcsprocg_free = mipcsprocg_free,
    .mipcsalldiff_free = mipcsalldiff_free,
    .mipcsmcf_free_networks = mipcsmcf_free_networks,
    .mipqcsbqp_data_free = mipqcsbqp_data_free,
    .mipagg_free = mipagg_free,
    .mipagg_drop_row = mipagg_drop_row,
};

}  // namespace

// Stores the address of a table with static storage, so there is nothing to release and a second
// call changes nothing. When a separator is added, its member must be declared in MipSepLink and
// its initialiser placed at the same position in the list above, because designated initialisers
// have to follow declaration order. A forgotten initialiser is not a compile error: without a
// default in the struct the member is null, and the failure appears at the first call through it.
void mipbb_sep_register_links() { mipsep_link = &sep_link; }
