// Records and saved-colours files for the tests of the restore.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sample/sample_host.h"

// Colours unlike the sample host's, with 0 where records always have it.
inline region_record record_of(uint8_t base) {
    region_record r{};
    for (int i = 0; i < 40; ++i)
        r[i] = static_cast<uint8_t>(base + i);
    for (int unused : {6, 7, 30, 31})
        r[unused] = 0;
    return r;
}

// A saved-colours file: the region byte and four records.
inline std::vector<uint8_t> saved_file(uint8_t region,
                                       const std::array<region_record, 4>& records) {
    std::vector<uint8_t> bytes{region};
    for (const auto& r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}
