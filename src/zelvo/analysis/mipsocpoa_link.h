// Fills the outer approximation's table of the quality query.
#pragma once

void mipsocpoa_register_links();
