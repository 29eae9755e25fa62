/*
 * Hands the KKT presolve the problem writer through a table of function pointers.
 */
#include "zelvo/fileio/qppreso_kkt_link.h"

#include "zelvo/fileio/rwutil.h"
#include "zelvo/qp/qppreso_kkt_link.h"

namespace {

constexpr QppresoKktLink kQppresoKktLink = {rwutil_writeprob};

}  // namespace

void qppreso_kkt_register_links() { qppreso_kkt_link = &kQppresoKktLink; }
