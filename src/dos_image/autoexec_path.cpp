/*
 * Gathers the bytes of a start-up file into lines and lets each finished line act on one
 * remembered setting, so the last assignment wins and may build on those before it. The unfinished
 * line and its cut flag are kept between calls, so the pieces may be split anywhere. The end must
 * be announced, because a last line without a line end is acted on only then. A separate function
 * splits the resulting value into directories.
 */
#include "dos_image/autoexec_path.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    // Only ASCII letters change; other bytes compare as they are, whatever the locale.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    return text;
}

// The command's name: up to the first blank, "=", ";" or ",", which end a
// command's name in COMMAND.COM.
std::string_view command_word(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && !blank(text[end]) && text[end] != '=' && text[end] != ';' &&
           text[end] != ',')
        ++end;
    return text.substr(0, end);
}

// `value` with each "%PATH%" (any case) replaced by `before`.
std::string expanded(std::string_view value, const std::string& before) {
    constexpr std::string_view variable = "%PATH%";
    std::string out;
    while (!value.empty()) {
        if (value.size() >= variable.size() &&
            same_word(value.substr(0, variable.size()), variable)) {
            // The inserted text is not scanned again, so a "%PATH%" within it cannot loop. With
            // "C:\DOS" before, "%path%;C:\QM" becomes "C:\DOS;C:\QM".
            out += before;
            value.remove_prefix(variable.size());
        } else {
            out += value.front();
            value.remove_prefix(1);
        }
    }
    return out;
}

} // namespace

void autoexec_path::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            // CR LF ends a line twice; the second one is empty, and take_line ignores it.
            take_line(pending_);
            pending_.clear();
            cut_ = false;
        } else if (!cut_) {
            pending_ += c;
            // Once the limit is reached, further bytes are dropped up to the next line end, and
            // the part kept still counts as the line.
            cut_ = pending_.size() >= longest_line;
        }
    }
}

std::string autoexec_path::finish() {
    if (!pending_.empty()) take_line(pending_);
    pending_.clear();
    cut_ = false;
    return path_;
}

void autoexec_path::take_line(std::string_view line) {
    line = skip_blanks(line);
    if (!line.empty() && line.front() == '@') line = skip_blanks(line.substr(1));
    if (line.empty() || line.front() == ':') return; // a label, or "::" as a remark
    const std::string_view command = command_word(line);
    std::string_view rest = line.substr(command.size());
    if (same_word(command, "PATH")) {
        // "PATH dirs", "PATH=dirs"; "PATH" alone shows the setting, and
        // "PATH ;" clears it.
        while (!rest.empty() && (blank(rest.front()) || rest.front() == '=' || rest.front() == ','))
            rest.remove_prefix(1);
        // "PATH ;" stores ";" itself, which path_entries splits into no directories.
        if (!rest.empty()) path_ = expanded(rest, path_);
    } else if (same_word(command, "SET")) {
        // "SET PATH=dirs": the name runs to the "=", so "SET PATH =" names
        // another variable; an empty value removes the setting.
        rest = skip_blanks(rest);
        const std::size_t equals = rest.find('=');
        if (equals != std::string_view::npos && same_word(rest.substr(0, equals), "PATH"))
            path_ = expanded(rest.substr(equals + 1), path_);
    }
}

std::vector<std::string> path_entries(std::string_view path) {
    std::vector<std::string> entries;
    while (!path.empty()) {
        const std::size_t cut = path.find(';');
        std::string_view entry = skip_blanks(path.substr(0, cut));
        while (!entry.empty() && blank(entry.back()))
            entry.remove_suffix(1);
        if (!entry.empty()) entries.emplace_back(entry);
        // The last entry has no ";" after it. Going on would loop for ever, as npos + 1 wraps to 0
        // and removes nothing.
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return entries;
}
