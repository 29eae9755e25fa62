// Fills the table through which adding, changing and deleting model data
// calls the array-room, problem-type, quadratic, objective-set and
// indicator operations (model/uchange_link.h). Called once at library
// start-up.
#pragma once

void uchange_register_links();
