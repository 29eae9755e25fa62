// Fills the MIP start conflict's table of the conflict refiners.
#pragma once

void mipstart_conflict_register_links();
