// Fills the quadratic constraints' table of the cone data's copy and release.
#pragma once

void qcon_register_links();
