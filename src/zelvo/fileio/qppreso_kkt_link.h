// Fills the KKT presolve's table of the problem writer.
#pragma once

void qppreso_kkt_register_links();
