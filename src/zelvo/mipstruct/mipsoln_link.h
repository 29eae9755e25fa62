// Registration of the structure modules' functions in mipsoln_link.h's table.
#pragma once

// Called once at library start-up, before any environment opens.
void mipsoln_register_links();
