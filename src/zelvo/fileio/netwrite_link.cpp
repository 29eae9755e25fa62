/*
 * Publishes four file-layer functions through the netwrite_link pointer; the table is a static
 * constant, so the stored address stays valid.
 */
#include "zelvo/fileio/netwrite_link.h"

#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/network/netwrite_link.h"

namespace {

constexpr NetwriteLink kNetwriteLink = {lpwrite_format_number, rwutil_file_encoding,
                                        rwutil_writeprob, rwutil_writeprobdev};

}  // namespace

void netwrite_register_links() { netwrite_link = &kNetwriteLink; }
