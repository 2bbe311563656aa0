// Naming a mistake on the command line: the one line that comes before the
// usage text, saying which word was wrong and, where a known word is near
// it, which one was probably meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The known words nearest to `typed` by edit distance (without regard to
// case; a swap of two neighbours counts as one edit), when they are near
// enough to be a typing mistake: none, one, or several equally near, in the
// order given.
std::vector<std::string> near_words(std::string_view typed, const std::vector<std::string>& known);

// "'word'" with its control bytes escaped: a word the user typed, in a message.
std::string quoted_word(std::string_view typed);

// The mistake line of a region word that names no region, or "" for a region.
std::string region_word_mistake(std::string_view word);

// What is wrong with a command line that is a mistake (`words` without the
// program's name), as one line without "dovariz: " and the line end.
std::string command_line_mistake(const std::vector<std::string>& words);

// Prints "dovariz: " and that line on standard error.
void explain_mistake(const std::vector<std::string>& words);
