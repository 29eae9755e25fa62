// Registration of the structure modules' functions in mipopt_link.h's table.
#pragma once

// Called once at library start-up, before any environment opens.
void mipopt_register_links();
