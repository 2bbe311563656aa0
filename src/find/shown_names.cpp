#include "find/shown_names.h"

#include <string_view>

#include "console/shown_text.h"

namespace {

std::string shown_path(const dos_files& files, const std::string& path) {
    if (!inside_image(files)) return con::shown_text(path);
    return shown_dos_path(path) + " in " + con::shown_text(files.medium());
}

// The current directory of the current drive as DOS names it ("C:\QM").
std::string current_dos_directory(dos_files& files) {
    std::string dir;
    if (files.getcurdir(0, dir) != 0) dir = "?";
    return std::string(1, static_cast<char>('A' + files.getdisk())) + ":\\" + dir;
}

} // namespace

std::string shown_dos_path(std::string_view path) {
    std::string shown;
    for (size_t start = 0;;) {
        const size_t slash = path.find('\\', start);
        shown += con::shown_text(path.substr(start, slash - start));
        if (slash == std::string_view::npos) return shown;
        shown += '\\';
        start = slash + 1;
    }
}

std::string directory_part(const std::string& path, char separator) {
    const size_t at = path.rfind(separator);
    if (at == std::string::npos) return ".";
    if (at == 0 || path[at - 1] == ':') return path.substr(0, at + 1);
    return path.substr(0, at);
}

std::string shown_file(dos_files& files, const char* name) {
    std::string resolved;
    if (!files.resolve(name, resolved)) resolved = name;
    return shown_path(files, resolved);
}

std::string shown_directory(dos_files& files, const char* name) {
    const bool image = inside_image(files);
    std::string resolved;
    if (!files.resolve(name, resolved))
        return image ? shown_path(files, current_dos_directory(files)) : ".";
    return shown_path(files, directory_part(resolved, image ? '\\' : '/'));
}
