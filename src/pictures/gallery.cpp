/*
 * Finds the scheme files that come with the program and reads them into memory. A search by name
 * loads the whole gallery on each call, so one unreadable or malformed file makes every search
 * come back empty.
 */
#include "pictures/gallery.h"

#include <algorithm>
#include <filesystem>

#include "colour/words.h"
#include "console/shown_text.h"
#include "dos_posix/user_files.h"

namespace {

namespace fs = std::filesystem;

// Lower case without blanks, "-" and "_".
std::string folded(std::string_view name) {
    // "Dark-Blue_2" becomes "darkblue2", so spellings that differ only in case or separators
    // compare equal.
    std::string out;
    for (const char c : name)
        if (c != ' ' && c != '-' && c != '_' && c != '\t') out += ascii_lower(c);
    return out;
}

} // namespace

std::string gallery_directory() {
    // The link leads to the running program itself, so the result does not depend on the working
    // directory.
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const fs::path dir = program.parent_path();
    // The build tree's copy beside the program, then the installed one.
    for (const fs::path& candidate :
         {dir / "share/dovariz/schemes", dir / "../share/dovariz/schemes"})
        if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().string();
    return "";
}

// Stops at the first bad file; `out` then still holds the schemes read before it, so use it only
// after true.
bool load_gallery(std::vector<gallery_scheme>& out, std::string& why) {
    out.clear();
    const std::string dir = gallery_directory();
    if (dir.empty()) {
        why = "The gallery of schemes is not installed (share/dovariz/schemes beside the program).";
        return false;
    }
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".ini" && entry.is_regular_file(ec))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting fixes the gallery's order and which scheme wins when
    // several match a name.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        gallery_scheme g{file.stem().string(), file.string(), {}};
        std::string text, reason;
        const int got = user_read_file(g.path, scheme_file_limit, text, reason);
        if (got != 0) {
            why = con::shown_text(g.path) + ": " + (got == 2 ? "too large" : reason) + ".";
            return false;
        }
        if (auto problem = parse_scheme_file(text, g.scheme)) {
            why = con::shown_text(g.path) + ":" + std::to_string(problem->line) + ": " +
                  problem->what + ".";
            return false;
        }
        out.push_back(std::move(g));
    }
    if (out.empty()) {
        why = "The gallery " + con::shown_text(dir) + " holds no scheme file.";
        return false;
    }
    return true;
}

// A name of nothing but blanks, "-" and "_" folds to nothing and is turned down before a file is
// read. Otherwise the first file in path order that matches by stem or by scheme name is taken, so
// an earlier name match beats a later stem match.
std::optional<gallery_scheme> find_gallery_scheme(std::string_view name) {
    std::vector<gallery_scheme> all;
    std::string why;
    if (folded(name).empty() || !load_gallery(all, why)) return std::nullopt;
    for (gallery_scheme& g : all)
        if (folded(g.stem) == folded(name) || folded(g.scheme.name) == folded(name))
            return std::move(g);
    return std::nullopt;
}
