#include "app/mistakes.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/run_options.h"
#include "app/verbs.h"
#include "colour/region.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"
#include "colour/words.h"
#include "console/shown_text.h"

namespace {

// The edit distance of two words without regard to case, a swap of two
// neighbouring letters counting as one edit.
size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = ascii_lower(a[i - 1]) == ascii_lower(b[j - 1]);
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && ascii_lower(a[i - 1]) == ascii_lower(b[j - 2]) &&
                ascii_lower(a[i - 2]) == ascii_lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "did you mean 'a' or 'b'?" after `before`, or "".
std::string did_you_mean(const char* before, std::string_view typed,
                         const std::vector<std::string>& known) {
    const std::vector<std::string> near = near_words(typed, known);
    if (near.empty()) return "";
    std::string text = std::string(before) + "did you mean ";
    for (size_t i = 0; i < near.size(); ++i)
        text += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + quoted_word(near[i]);
    return text + "?";
}

// The region words of the command line, in lower case: the keywords first.
std::vector<std::string> region_words() {
    std::vector<std::string> words;
    for (region r : {region::bw, region::laptop, region::color1, region::color2})
        words.push_back(ascii_lowered(facts_of(r).keyword));
    for (region r : {region::color1, region::color2})
        words.push_back(ascii_lowered(facts_of(r).spelled_also));
    return words;
}

// Every word the command line knows first: keywords, regions and verbs.
std::vector<std::string> first_words() {
    std::vector<std::string> words;
    for (int scheme : {scheme_spring, scheme_summer, scheme_fall, scheme_winter, scheme_default1,
                       scheme_default2})
        words.emplace_back(scheme_word(scheme));
    words.push_back(ascii_lowered(restore_word));
    const std::vector<std::string> regions = region_words();
    words.insert(words.end(), regions.begin(), regions.end());
    words.push_back(ascii_lowered(noback_word));
    const std::vector<std::string> verbs = verb_words();
    words.insert(words.end(), verbs.begin(), verbs.end());
    return words;
}

// The options every command-line program takes, spelled exactly.
bool is_option(std::string_view word) {
    return word == "--help" || word == "-h" || word == "--version";
}

bool is_known(std::string_view word, const std::vector<std::string>& known) {
    return std::any_of(known.begin(), known.end(),
                       [&](const std::string& k) { return same_ignoring_case(word, k); });
}

} // namespace

std::vector<std::string> near_words(std::string_view typed, const std::vector<std::string>& known) {
    // One edit in a short word, about one in three letters in a longer one:
    // near enough to be a slip of the finger, not another word altogether.
    const size_t allowed = std::clamp<size_t>(typed.size() / 3, 1, 3);
    size_t best = allowed;
    std::vector<std::string> nearest;
    for (const std::string& word : known) {
        const size_t d = distance(typed, word);
        if (d == 0 || d > best) continue;
        if (d < best) nearest.clear();
        best = d;
        if (std::find(nearest.begin(), nearest.end(), word) == nearest.end())
            nearest.push_back(word);
    }
    return nearest;
}

std::string quoted_word(std::string_view typed) {
    return "'" + con::shown_text(typed) + "'";
}

std::string region_word_mistake(std::string_view word) {
    if (region_of_keyword(word)) return "";
    return quoted_word(word) + " is no region (b&w, laptop, color1, color2)" +
           did_you_mean("; ", word, region_words());
}

std::string command_line_mistake(const std::vector<std::string>& words) {
    if (words.empty()) return "";
    // The options before the keyword: a mistake in them, or in what follows.
    run_options options;
    std::string in_options;
    if (const size_t taken = take_run_options(words, options, in_options); taken > 0) {
        if (!in_options.empty()) return in_options;
        return command_line_mistake(std::vector<std::string>(words.begin() + taken, words.end()));
    }
    if (!in_options.empty()) return in_options;
    if (std::string verb = verb_mistake(words); !verb.empty()) return verb;
    const std::string& first = words[0];
    if (!first.empty() && first[0] == '-' && !is_option(first))
        return "unknown option " + quoted_word(first) + " (--help, -h, --version, " + image_option +
               ", " + dir_option + ")";
    const bool known = is_known(first, first_words()) || first == "?" || is_option(first);
    if (known && words.size() > 1)
        return quoted_word(ascii_lowered(first)) + " takes no word after it: one keyword at a time";
    const std::string near = did_you_mean(" (", first, first_words());
    return "unknown keyword " + quoted_word(first) + near + (near.empty() ? "" : ")");
}

void explain_mistake(const std::vector<std::string>& words) {
    std::fprintf(stderr, "dovariz: %s\n", command_line_mistake(words).c_str());
    std::fflush(stderr);
}
