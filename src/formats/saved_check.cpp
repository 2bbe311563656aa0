// The checks that keep the colour table findable, and the lines that explain
// a refused restore.
#include "formats/saved_check.h"

#include <cstdio>
#include <cstring>

#include "colour/colour.h"
#include "colour/region.h"
#include "scan/signature_scan.h"

namespace {} // namespace

// Judges bytes meant to be written back as region records and puts a refusal into words.
// check_saved_colours tests the length, then the region byte, then each record in turn, skipping
// those of zeros and passing the rest to check_record. That looks for stray bytes first, then has
// hides_table try the record in a made-up table against the search's own signature test. The first
// fault ends the check, and saved_fault_text turns the verdict into one line.
const char* const table_key_field = "Dialog Boxes, Inverse";

bool unsaved_record(const uint8_t* record) {
    for (int i = 0; i < record_size; ++i)
        if (record[i] != 0) return false;
    return true;
}

bool hides_table(const uint8_t* record, region r) {
    // A colour table as this program writes one (0 in the bytes that every
    // record leaves unused, something else in all the others), which the
    // search finds, with `record` in the place of region `r`: whether
    // the search still finds it is the search's own test.
    uint8_t table[record_size + block_size];
    std::memset(table, 1, sizeof table);
    for (int n = 0; n <= 4; ++n)
        for (int b : unused_bytes)
            table[record_size * n + b] = 0;
    std::memcpy(table + record_size * record_index(r), record, record_size);
    return !table_signature(table);
}

record_verdict check_record(const uint8_t* record, region r) {
    for (int b : unused_bytes)
        if (record[b] != 0) return {record_fault::stray_bytes, b};
    // The unused bytes are known to be 0 by now, so a record that still hides the table does it
    // with byte 9, and that byte is reported.
    if (hides_table(record, r)) return {record_fault::hides_table, table_key_byte};
    return {};
}

saved_verdict check_saved_colours(const uint8_t* image, long length) {
    saved_verdict v;
    v.length = length;
    // Both length tests come before image[0] is read: the fourth record ends at byte 160, so fewer
    // than 161 bytes would be read past their end.
    if (length < 0) return v.fault = saved_fault::unreadable, v;
    if (length < saved_size) return v.fault = saved_fault::too_short, v;
    v.region = image[0];
    if (v.region < 1 || v.region > 4) return v.fault = saved_fault::bad_region, v;

    bool any = false;
    for (int n = 1; n <= 4; ++n) {
        const uint8_t* record = image + 1 + record_size * (n - 1);
        // Must come before check_record, which would refuse the zeros of an unsaved region 1 to 3
        // because byte 9 is 0.
        if (unsaved_record(record)) continue;
        any = true;
        const record_verdict checked = check_record(record, static_cast<region>(n));
        // The region of the bad record replaces the file's region byte: if the file names region 2
        // and only byte 30 of record 3 is wrong, the verdict says region 3, byte 30, counted
        // within the record.
        if (checked.fault != record_fault::none)
            return {checked.fault == record_fault::stray_bytes ? saved_fault::stray_bytes
                                                               : saved_fault::hides_table,
                    length, n, checked.byte};
    }
    v.fault = any ? saved_fault::none : saved_fault::nothing_saved;
    return v;
}

std::string saved_fault_text(const saved_verdict& v) {
    char line[160];
    const std::optional<region> named = region_of_number(v.region);
    const char* name = named ? facts_of(*named).name : "";
    switch (v.fault) {
    case saved_fault::none:
    case saved_fault::not_checked:
        return "";
    case saved_fault::unreadable:
        return "Nothing restored: DOVARIZ.CLR cannot be found or read beside VUDIDU.EXE.\n";
    case saved_fault::too_short:
        std::snprintf(line, sizeof line,
                      "Nothing restored: DOVARIZ.CLR has %ld bytes; saved colors take %ld.\n",
                      v.length, saved_size);
        return line;
    case saved_fault::bad_region:
        std::snprintf(line, sizeof line,
                      "Nothing restored: DOVARIZ.CLR names region %d; regions are 1 to 4.\n",
                      v.region);
        return line;
    case saved_fault::stray_bytes:
        std::snprintf(line, sizeof line,
                      "Nothing restored: DOVARIZ.CLR is damaged (byte %d of %s is not 0).\n",
                      v.byte, name);
        return line;
    case saved_fault::hides_table:
        std::snprintf(line, sizeof line,
                      "Nothing restored: black on black for %s in %s would lock DOVARIZ out.\n",
                      table_key_field, name);
        return line;
    case saved_fault::nothing_saved:
        return "Nothing restored: DOVARIZ.CLR holds no saved colors.\n";
    // check_saved_colours never gives this fault, since it sees nothing of the host; its caller
    // has to set it.
    case saved_fault::nothing_fits:
        return "Nothing restored: VUDIDU.EXE has none of the regions saved in DOVARIZ.CLR.\n";
    }
    return "";
}
