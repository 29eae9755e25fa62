// Registration of the structure modules' functions in mipbb_link.h's table.
#pragma once

// Called once at library start-up, before any environment opens.
void mipbb_register_links();
