// DOS names taken apart against the current drive and the current directory
// of the drive they name: "VUDIDU.EXE", "\QM\VUDIDU.EXE", "D:QM", "D:\QM".
#include <cctype>
#include <cerrno>
#include <string_view>
#include <vector>

#include "dos_image/image_files.h"

namespace {

// Adds the parts of `text` (split on "\" or "/") to `parts`: empty parts
// and "." are dropped, ".." takes the part before it away but never climbs
// above the root.
void append_parts(std::vector<std::string>& parts, std::string_view text) {
    while (!text.empty()) {
        const std::size_t cut = text.find_first_of("\\/");
        const std::string_view part = text.substr(0, cut);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
}

} // namespace

bool image_files::place_of(const char* name, place& out) {
    if (!name || !*name) {
        failed(ENOENT, "no file named");
        return false;
    }
    std::string_view text = name;
    int number = current_;
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        number = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
        text.remove_prefix(2);
    }
    drive* d = drive_numbered(number);
    if (!d) {
        failed(ENOENT, "the image has no drive " + std::string(1, char('A' + number)) + ":");
        return false;
    }
    if (fat_result r = mount(*d); !r.ok()) {
        failed(r);
        return false;
    }
    std::vector<std::string> parts;
    if (text.empty() || (text.front() != '\\' && text.front() != '/')) append_parts(parts, d->dir);
    append_parts(parts, text);
    out = place{};
    out.on = d;
    out.has_path = !text.empty();
    for (const std::string& part : parts)
        out.path += "\\" + part;
    if (parts.empty())
        out.path = "\\";
    else
        out.last = parts.back();
    return true;
}
