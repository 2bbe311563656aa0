// 8.3 names and the 32-byte directory entry: name, attributes, first
// cluster, size and the date and time of the last change.
#include <cstring>

#include "fat/fat_internal.h"

namespace fat_detail {

namespace {

// Changes ASCII letters only, whatever the locale, so code page letters keep their case.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Characters DOS does not allow in a name; bytes of 0x80 and above (the code
// page's letters) are taken as they are.
bool allowed(char c) {
    // Where char is signed, a byte such as 0x82 would be negative and fail the comparison with
    // 0x20. That comparison also keeps out NUL, which strchr would find at the end of its list.
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && std::strchr("\"*+,./:;<=>?[\\]|\x7f", c) == nullptr;
}

// Bytes past the end of `part` are left alone, so the padding must already be there; a refusal can
// leave the field partly written.
bool fill(std::string_view part, uint8_t* field, std::size_t width) {
    if (part.size() > width) return false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (!allowed(part[i])) return false;
        field[i] = static_cast<uint8_t>(upper(part[i]));
    }
    return true;
}

} // namespace

// Turns "readme.txt" into "README  TXT", padded with blanks and without the dot. On false, `name`
// may hold part of the result.
bool short_name_of(std::string_view component, uint8_t name[11]) {
    std::memset(name, ' ', 11);
    // These two need their own path, since a dot is not an allowed character; for the same reason
    // a second dot, as in "a.b.c", is refused in the extension.
    if (component == "." || component == "..") {
        std::memcpy(name, component.data(), component.size());
        return true;
    }
    const std::size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : component.substr(dot + 1);
    if (base.empty() || (dot != std::string_view::npos && ext.empty())) return false;
    if (!fill(base, name, 8) || !fill(ext, name + 8, 3)) return false;
    // A first byte equal to the deleted mark would make the entry look deleted, so another value
    // is stored; shown_name() turns it back.
    if (name[0] == deleted_entry) name[0] = escaped_e5;
    return true;
}

std::string shown_name(const uint8_t* raw) {
    std::string name;
    for (int i = 0; i < 8 && raw[i] != ' '; ++i)
        name += static_cast<char>(i == 0 && raw[0] == escaped_e5 ? deleted_entry : raw[i]);
    if (raw[8] != ' ') name += '.';
    for (int i = 8; i < 11 && raw[i] != ' '; ++i)
        name += static_cast<char>(raw[i]);
    return name;
}

bool same_name(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 11; ++i)
        if (upper(static_cast<char>(a[i])) != upper(static_cast<char>(b[i]))) return false;
    return true;
}

entry_kind kind_of(const uint8_t* raw) {
    // These two marks come first because they decide whatever the attribute byte says.
    if (raw[0] == end_of_directory) return entry_kind::end;
    if (raw[0] == deleted_entry) return entry_kind::deleted;
    // The long-name attribute includes the volume label bit, so it must be tested before that bit
    // alone, and with all its bits. Directories come out as `file`.
    if ((raw[11] & fat_attribute::long_name) == fat_attribute::long_name)
        return entry_kind::long_name;
    if (raw[11] & fat_attribute::volume_label) return entry_kind::volume_label;
    return entry_kind::file;
}

uint32_t first_cluster_of(const uint8_t* raw, fat_kind kind) {
    // The high half counts only on FAT32; the mask then drops the top four bits, which are not
    // part of a cluster number.
    const uint32_t high = kind == fat_kind::fat32 ? uint32_t{get16(raw + 20)} << 16 : 0;
    return (high | get16(raw + 26)) & 0x0fffffff;
}

void decode_entry(const uint8_t* raw, fat_kind kind, fat_entry& entry) {
    entry.name = shown_name(raw);
    entry.attributes = raw[11];
    entry.first_cluster = first_cluster_of(raw, kind);
    entry.size = get32(raw + 28);
    entry.stamp = {get16(raw + 24), get16(raw + 22)};
}

// Leaves the name and the remaining bytes of `raw` as they are, so an existing entry can be
// updated in place.
void encode_fields(const fat_entry& entry, fat_kind kind, uint8_t* raw) {
    raw[11] = entry.attributes;
    if (kind == fat_kind::fat32) put16(raw + 20, entry.first_cluster >> 16);
    put16(raw + 26, entry.first_cluster & 0xffff);
    put32(raw + 28, entry.size);
    put16(raw + 22, entry.stamp.time);
    put16(raw + 24, entry.stamp.date);
}

// The name is not written here: the caller puts it into `raw`.
void encode_new_entry(const fat_entry& entry, fat_kind kind, uint8_t* raw) {
    encode_fields(entry, kind, raw);
    put16(raw + 14, entry.stamp.time); // created
    put16(raw + 16, entry.stamp.date);
    put16(raw + 18, entry.stamp.date); // last read
}

// Rotates the sum right by one bit, then adds the next byte modulo 256: after "A" (0x41), "B"
// gives 0xa0 + 0x42 = 0xe2. It runs over the stored, padded name; mark_deleted() compares it with
// byte 13 of long-name entries.
uint8_t short_name_checksum(const uint8_t* raw) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + raw[i]);
    return sum;
}

} // namespace fat_detail
