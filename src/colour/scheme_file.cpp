/*
 * Reads the INI text of a scheme file into a scheme_file, writes such text from records, and
 * builds a region's record from a parsed section. parse_scheme_file cuts the text into lines and
 * feeds them in order to one parser object, which remembers the current section and the line where
 * each key or section first stood. A fault comes back as a filled optional and ends the reading at
 * once, so `out` then holds whatever was stored before it. section_record and scheme_file_text
 * both walk field_keys, so they cover the same fields.
 */
#include "colour/scheme_file.h"

#include <cstdio>
#include <utility>

#include "colour/colour_names.h"
#include "colour/field_keys.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "colour/words.h"
#include "console/shown_text.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool starts_comment(char c) {
    return c == ';' || c == '#';
}

// The part of a region section's value before its comment.
std::string_view without_comment(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (starts_comment(text[i])) return trimmed(text.substr(0, i));
    return trimmed(text);
}

// Why a line is not text, or "" when it is.
std::string text_fault(std::string_view line) {
    for (size_t at = 0; at < line.size();) {
        const auto c = static_cast<unsigned char>(line[at]);
        const size_t length = con::utf8_length(line, at);
        // Must return before the step below: adding a length of 0 would keep the loop on the same
        // byte forever.
        if (length == 0) return "not UTF-8 text";
        // C0 but the tab, DEL, and C1 as UTF-8 (U+0080 to U+009F): terminal controls.
        if (c != '\t' && con::control_code(con::utf8_code(line, at, length)))
            return "a control character (not a text file?)";
        at += length;
    }
    return "";
}

// The file's own text in a fault, as the terminal may show it.
std::string quoted(std::string_view text) {
    return "'" + con::shown_text(text) + "'";
}

// State kept from line to line during one reading. Lines count from 1, so 0 in scheme_line,
// scheme_keys_on and region_on means "not seen yet", and any other value is the line that a
// duplicate's message names.
struct parser {
    scheme_file& out;
    int line = 0;
    int scheme_line = 0;                 // of [scheme], 0 while none
    int section = -1;                    // -1 none, 0 [scheme], 1-4 a region
    std::array<int, 4> scheme_keys_on{}; // name, author, description, base
    // Indexed by region number, which starts at 1; element 0 stays unused.
    std::array<int, region_count_max + 1> region_on{};

    std::optional<scheme_problem> fault(std::string what) const {
        return scheme_problem{line, std::move(what)};
    }

    std::optional<scheme_problem> header(std::string_view text) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return fault("a section name without its ']'");
        std::string_view rest = trimmed(text.substr(close + 1));
        // Blanks or a comment may follow the bracket: "[Color1] ; mine" passes, "[Color1] mine" is
        // a fault.
        if (!rest.empty() && !starts_comment(rest.front()))
            return fault("text after the section name " + quoted(text.substr(0, close + 1)));
        // one_line calls this only for text beginning with "[", so the name starts at 1. In "[
        // Color1 ]" the bracket is at 9, and the 8 characters before it trim to "Color1".
        const std::string_view name = trimmed(text.substr(1, close - 1));
        const std::string shown = "[" + con::shown_text(name) + "]";
        int* first_on = nullptr;
        if (same_ignoring_case(name, "scheme")) {
            section = 0;
            first_on = &scheme_line;
        } else if (int region = region_of_label(name)) {
            section = region;
            first_on = &region_on[static_cast<size_t>(region)];
        } else {
            return fault("unknown section " + shown + " (scheme, B&W, Laptop, Color1 or Color2)");
        }
        // first_on points at the slot of whichever section was named, so one check and one store
        // serve [scheme] and the regions alike.
        if (*first_on != 0)
            return fault("duplicate section " + shown + " (first on line " +
                         std::to_string(*first_on) + ")");
        *first_on = line;
        // A region's section is appended as soon as its heading is read, so field_entry can write
        // to the last element, and a heading with no keys under it still yields a section with
        // every value at -1.
        if (section > 0) {
            scheme_section fresh;
            fresh.region = section;
            fresh.line = line;
            out.sections.push_back(fresh);
        }
        return std::nullopt;
    }

    std::optional<scheme_problem> scheme_entry(std::string_view key, std::string_view value) {
        static const char* const keys[4] = {"name", "author", "description", "base"};
        for (size_t k = 0; k < 4; ++k) {
            if (!same_ignoring_case(key, keys[k])) continue;
            if (scheme_keys_on[k] != 0) return duplicate(key, scheme_keys_on[k]);
            scheme_keys_on[k] = line;
            std::string* texts[3] = {&out.name, &out.author, &out.description};
            // Tested before texts is indexed, because texts has three elements and k is 3 for
            // "base".
            if (k < 3) {
                *texts[k] = std::string(value);
                return std::nullopt;
            }
            out.base = scheme_of_name(value);
            if (out.base < 0)
                return fault("unknown base " + quoted(value) +
                             " (default1, default2, spring, summer, fall or winter)");
            return std::nullopt;
        }
        return fault("unknown key " + quoted(key) +
                     " in [scheme] (name, author, description or base)");
    }

    std::optional<scheme_problem> field_entry(std::string_view key, std::string_view value) {
        const int byte = record_byte_of_key(key);
        if (byte < 0)
            return fault("unknown key " + quoted(key) + " (the field keys are in dovariz(1))");
        // entry comes here only when section is above 0, and header has appended that section by
        // then, so back() exists and is the current one.
        scheme_section& current = out.sections.back();
        const auto at = static_cast<size_t>(byte);
        // Checked before the value is looked at, so a repeated key is reported as a duplicate even
        // when its second value is malformed. set_on has a meaning only where value is not -1.
        if (current.value[at] >= 0) return duplicate(key, current.set_on[at]);
        // "1E ; note" becomes "1E". A value that is nothing but a comment becomes empty and gets
        // the "no value" fault below.
        value = without_comment(value);
        if (value.empty()) return fault("no value for " + quoted(key));
        attribute_value parsed = parse_attribute(value);
        if (parsed.byte < 0) return fault(parsed.problem);
        current.value[at] = parsed.byte;
        current.set_on[at] = line;
        return std::nullopt;
    }

    std::optional<scheme_problem> duplicate(std::string_view key, int first) const {
        return fault("duplicate key " + quoted(key) + " (first on line " + std::to_string(first) +
                     ")");
    }

    std::optional<scheme_problem> entry(std::string_view text) {
        const size_t equals = text.find('=');
        const std::string_view key =
            equals == std::string_view::npos ? std::string_view{} : trimmed(text.substr(0, equals));
        // A line without "=" and a line such as "= 1E" both arrive with an empty key and share
        // this fault. Past this point `equals` is a real position, which the substr below relies
        // on.
        if (key.empty()) return fault("not a 'key = value' line");
        if (section < 0) return fault(quoted(key) + " is outside a section");
        // Split at the first "=", so later ones belong to the value; with nothing after it, the
        // value is empty.
        const std::string_view value = trimmed(text.substr(equals + 1));
        return section == 0 ? scheme_entry(key, value) : field_entry(key, value);
    }

    std::optional<scheme_problem> one_line(std::string_view text) {
        // The CR of a CRLF line end has to go before text_fault, which would report it as a
        // control character. That check also comes before comments are skipped, so a comment must
        // be clean UTF-8 too.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (std::string why = text_fault(text); !why.empty()) return fault(why);
        text = trimmed(text);
        if (text.empty() || starts_comment(text.front())) return std::nullopt;
        if (text.front() == '[') return header(text);
        return entry(text);
    }
};

} // namespace

std::optional<scheme_problem> parse_scheme_file(std::string_view text, scheme_file& out) {
    out = scheme_file{};
    if (text.size() > scheme_file_limit) return scheme_problem{0, "too large"};
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // a byte-order mark
    parser reading{out};
    while (!text.empty()) {
        ++reading.line;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (auto problem = reading.one_line(line)) return problem;
        // The last line may lack its line end; then everything left is removed and the loop stops.
        // Text that ends in a line end gives no extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return std::nullopt;
}

// For each field the section's own value wins, then the base scheme's, then the one in `current`,
// which is read only when the file has no base. The test is for 0 or more because 0 is a real
// attribute byte and -1 means not set. Bytes that field_keys does not list keep the initial 0.
std::array<uint8_t, record_size>
section_record(const scheme_file& file, const scheme_section& section, const uint8_t* current) {
    std::array<uint8_t, record_size> record{};
    const std::array<uint8_t, record_size> base =
        file.base >= 0 ? scheme_record(file.base) : std::array<uint8_t, record_size>{};
    for (const field_key& field : field_keys) {
        const auto at = static_cast<size_t>(field.record_byte);
        const int set = section.value[at];
        record[at] = set >= 0 ? static_cast<uint8_t>(set) : file.base >= 0 ? base[at] : current[at];
    }
    return record;
}

namespace {

// A text of the header as one line that the reader takes back: as it is,
// or, when it holds a line end, another control or bytes that are not UTF-8
// (as a directory's name may), in the form the terminal shows it in.
std::string one_line_text(const std::string& text) {
    return text_fault(text).empty() ? text : con::shown_text(text);
}

} // namespace

std::string scheme_file_text(const scheme_file& header, const uint8_t* block, int region_count) {
    std::string text = "; DOVARIZ colour scheme. A value is the attribute byte in hex or\n"
                       "; FOREGROUND on BACKGROUND; the field keys are listed in dovariz(1).\n"
                       "[scheme]\n";
    const std::pair<const char*, const std::string*> texts[] = {
        {"name", &header.name}, {"author", &header.author}, {"description", &header.description}};
    // An empty text is written as "name =" with no blank after it, which scheme_entry reads back
    // as an empty value.
    for (const auto& [key, value] : texts)
        text +=
            std::string(key) + " =" + (value->empty() ? "" : " " + one_line_text(*value)) + "\n";
    if (header.base >= 0) text += std::string("base = ") + scheme_word(header.base) + "\n";
    for (int region = 1; region <= region_count; ++region) {
        text += std::string("\n[") + region_label(region) + "]\n";
        // Records lie end to end from region 1: region 1 starts at offset 0, region 3 at twice
        // record_size.
        const uint8_t* record = block + record_size * (region - 1);
        for (const field_key& field : field_keys) {
            const uint8_t byte = record[field.record_byte];
            char line[96];
            // On reading, without_comment drops the part from ";" on, so only the two hex digits
            // count. The buffer takes 95 characters; a longer key or colour name must still fit
            // with its line end, or the next field would run on in the same line.
            std::snprintf(line, sizeof line, "%-16s = %02X  ; %s\n", field.key, byte,
                          attribute_words(byte).c_str());
            text += line;
        }
    }
    return text;
}
