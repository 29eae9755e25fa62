// Fills the network writer's table of the file layer's writers.
#pragma once

void netwrite_register_links();
