// Fills the file readers' and writers' table of objective-set operations and the quality query.
#pragma once

void rwutil_register_links();
