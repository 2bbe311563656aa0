// The stable names of the 36 colour fields in scheme files, made from the
// editor box's labels ("Dialog Boxes" / "Inverse" is dialog.inverse), and the
// names of the four regions.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "colour/colour.h"
#include "colour/region.h"

struct field_key {
    int record_byte;
    const char* key;
};

// In the editor box's order (field index 0-35): row by row, then the function
// key bar and the menu bar.
extern const std::array<field_key, item_count> field_keys;

// The record byte a key names (any case), or -1.
int record_byte_of_key(std::string_view key);
// The key of a record byte that carries a field, or nullptr.
const char* key_of_record_byte(int record_byte);

// The editor's label of the field at a record byte, without the marks that
// tell QM 3.x items apart: "Panels, Edit: Normal", "Menu Bar: Inverse Colors".
std::string field_label(int record_byte);

// Region 1-4 (B&W, Color1, Laptop, Color2) by its name in scheme files and
// on the command line.
const char* region_label(int number);
// The region a name (any case) stands for, or 0.
int region_of_label(std::string_view name);
// "B&W, Color1 and Laptop": the regions whose bits (n - 1 for region n) are set.
std::string regions_text(int regions);
