/*
 * Makes qpfactor_report_nonconvex reachable through the zlvbar_link pointer once
 * zlvbar_register_links has run.
 */
#include "zelvo/qp/zlvbar_link.h"

#include "zelvo/barrier/zlvbar_link.h"
#include "zelvo/qp/qpfactor.h"

namespace {

constexpr ZlvbarLink kZlvbarLink = {qpfactor_report_nonconvex};

}  // namespace

void zlvbar_register_links() { zlvbar_link = &kZlvbarLink; }
