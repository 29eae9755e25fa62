// Fills the barrier driver's table of QP presolve, cone optimiser and crossover.
#pragma once

void hybopt_register_links();
