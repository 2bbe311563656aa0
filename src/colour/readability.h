// The ratios a scheme is held to: every text field at least 4.5:1 against its
// background, and the fields that only mark or frame (the pull-down menu's
// hot key and border, the function key numbers) at least 3:1.
#pragma once

#include <cstdint>

#include "colour/vision.h"

// The least contrast the field at a record byte needs.
double needed_contrast(int record_byte);

struct readability {
    double lowest_text = 21; // the lowest ratio of a field that needs 4.5:1
    double lowest_mark = 21; // ... of a field that needs 3:1
    int below = 0;           // fields under what they need
};
// A region record's fields as a reader of that vision sees them.
readability readability_of(const uint8_t* record, vision v = vision::normal);
