// The SAV writers that write a presolved problem. The file-format role
// fills the table at library start-up (preslvwrite_register_links).
#pragma once

#include "zelvo.h"

struct PreslvwriteLink {
  int (*savwrite_write_file)(ZLVENV *env, ZLVLP *lp, const char *path);
  int (*savwrite_write_device)(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);
};

extern const PreslvwriteLink *preslvwrite_link;

// Fills preslvwrite_link; called once from library start-up.
void preslvwrite_register_links();
