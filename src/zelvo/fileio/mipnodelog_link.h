// Fills the node log's table of the solution file writer.
#pragma once

void mipnodelog_register_links();
