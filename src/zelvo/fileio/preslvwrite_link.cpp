// Fills presolve's table of SAV writers.
#include "zelvo/presolve/preslvwrite_link.h"

#include "zelvo/fileio/savwrite.h"

namespace {

const PreslvwriteLink kPreslvwriteLink = {
    savwrite_write_file,
    savwrite_write_device,
};

}  // namespace

void preslvwrite_register_links() { preslvwrite_link = &kPreslvwriteLink; }
