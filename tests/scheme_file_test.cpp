/*
 * Checks the text form of colour schemes from the smallest parts up: field keys, colour names and
 * attribute values first, then whole files. parse_scheme_file fills a scheme_file and returns
 * either nothing or a problem with its line and message. section_record then lays the fields of
 * one section over the base scheme, or over the caller's current record when there is no base, to
 * give a 40-byte record. scheme_file_text goes the other way, and the last two tests feed what it
 * writes back to the parser. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "colour/colour_names.h"
#include "colour/field_keys.h"
#include "colour/scheme_file.h"
#include "colour/scheme_names.h"
#include "colour/schemes.h"

namespace {

// The sets drop duplicates, so a size of 36 proves that no two fields share a key or a record
// byte. A record has 40 bytes, which leaves four that no key names.
TEST(field_keys, OneKeyPerFieldInTheEditorBoxOrder) {
    std::set<std::string> keys;
    std::set<int> bytes;
    for (size_t i = 0; i < field_keys.size(); ++i) {
        keys.insert(field_keys[i].key);
        bytes.insert(field_keys[i].record_byte);
        for (const colour_item& item : colour_items)
            if (item.record_byte == field_keys[i].record_byte) {
                // An item's field_index must be its position in field_keys, so reordering that
                // array means renumbering the items with it.
                EXPECT_EQ(item.field_index, static_cast<int>(i)) << field_keys[i].key;
            }
        EXPECT_EQ(record_byte_of_key(field_keys[i].key), field_keys[i].record_byte);
    }
    EXPECT_EQ(keys.size(), 36u);
    EXPECT_EQ(bytes.size(), 36u);
    // Keys are matched without regard to case, and a group name alone, such as "dialog", is no key
    // and gives -1.
    EXPECT_EQ(record_byte_of_key("Dialog.Inverse"), 9);
    EXPECT_EQ(record_byte_of_key("pulldown.border"), 32);
    EXPECT_EQ(record_byte_of_key("menubar.inverse"), 29);
    EXPECT_EQ(record_byte_of_key("dialog"), -1);
    EXPECT_EQ(field_label(0), "Panels, Edit: Normal");
    EXPECT_EQ(field_label(4), "Function Key Bar: Function Number");
    EXPECT_EQ(field_label(28), "Menu Bar: Normal Colors");
}

// Case, spaces, hyphens and underscores make no difference, and "grey" is taken for "gray". The
// whole name must match, though: "light" and "grayish" give -1.
TEST(colour_names, SpellingsThatNameTheSameColour) {
    const struct {
        const char* name;
        int colour;
    } cases[] = {{"black", 0},      {"Blue", 1},          {"LIGHTGRAY", 7},
                 {"light grey", 7}, {"Light-Gray", 7},    {"light_grey", 7},
                 {"dark gray", 8},  {"lightmagenta", 13}, {"Light Magenta", 13},
                 {"yellow", 14},    {"white", 15},        {"purple", -1},
                 {"", -1},          {"light", -1},        {"grayish", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(colour_of_name(c.name), c.colour) << c.name;
    // Every name the program writes must read back to its own number, or written schemes would
    // change colour.
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(colour_of_name(colour_name(colour)), colour);
    // The low four bits are the foreground, the next three the background and the top bit is
    // blinking. 0x1E is 14 on 1, yellow on blue; 0x9F is 15 on 1 with the blink bit set.
    EXPECT_EQ(attribute_words(0x1E), "yellow on blue");
    EXPECT_EQ(attribute_words(0x9F), "white on blue, blinking");
}

// Hex is tried with and without 0x and with a single digit, and names in the spellings of the
// colour test. A background has three bits, so "white on light-gray" gives 7 * 16 + 15 = 0x7F,
// while lightblue is above 7 and is refused.
TEST(scheme_values, HexAndNamedValues) {
    const struct {
        const char* text;
        int byte;
        const char* problem; // part of the message when byte is -1
    } cases[] = {
        {"1E", 0x1E, ""},
        {"1e", 0x1E, ""},
        {"0x1E", 0x1E, ""},
        {"9F", 0x9F, ""},
        {"0", 0x00, ""},
        {"yellow on blue", 0x1E, ""},
        {"Light Grey  on  Black", 0x07, ""},
        {"light_gray ON black", 0x07, ""},
        {"white on light-gray", 0x7F, ""},
        {"1FF", -1, "byte 1FF is out of range (00 to FF)"},
        {"100", -1, "out of range"},
        {"purple on blue", -1, "unknown colour name 'purple'"},
        {"yellow on mauve", -1, "unknown colour name 'mauve'"},
        {"white on lightblue", -1, "'lightblue' is not a background"},
        {"yellow", -1, "neither a byte in hex"},
        {"on blue", -1, "not 'FOREGROUND on BACKGROUND'"},
        {"yellow on", -1, "not 'FOREGROUND on BACKGROUND'"},
        {"1E 2F", -1, "neither a byte in hex"},
        {"0x", -1, "neither a byte in hex"},
    };
    for (const auto& c : cases) {
        attribute_value v = parse_attribute(c.text);
        EXPECT_EQ(v.byte, c.byte) << c.text;
        // The message is compared only for refused values; for accepted ones the byte alone
        // counts.
        if (c.byte < 0) {
            EXPECT_NE(v.problem.find(c.problem), std::string::npos) << v.problem;
        }
    }
}

// A scheme answers to its title, "Default #1", and to its keyword, "default2", in any case. An
// unknown name gives -1, the same value that means no base in a scheme_file.
TEST(scheme_names, TitlesAndKeywordsInAnyCase) {
    EXPECT_EQ(scheme_of_name("Default #1"), scheme_default1);
    EXPECT_EQ(scheme_of_name("DEFAULT2"), scheme_default2);
    EXPECT_EQ(scheme_of_name("winter"), scheme_winter);
    EXPECT_EQ(scheme_of_name("autumn"), -1);
}

TEST(scheme_file, HandWrittenFileWithNamesCommentsCrlfAndBase) {
    // The byte order mark stands directly before a comment, so the parser must step over it to see
    // the semicolon. Each line ends in CRLF, and the keys and section names vary in case and
    // spacing.
    const std::string text = "\xEF\xBB\xBF; my first scheme\r\n"
                             "[Scheme]\r\n"
                             "name = Harbour ; night\r\n"
                             "author = Åsa\r\n"
                             "base = Default #2\r\n"
                             "\r\n"
                             "# the panels\r\n"
                             "[color1]\r\n"
                             "panels.normal = yellow on blue   ; like the default\r\n"
                             "  Panels.Tagged=4e\r\n"
                             "dialog.inverse = white on cyan # readable\r\n"
                             "[b&w]\r\n"
                             "menubar.inverse = 0x70\r\n";
    scheme_file file;
    auto problem = parse_scheme_file(text, file);
    ASSERT_FALSE(problem) << problem->line << ": " << problem->what;
    EXPECT_EQ(file.name, "Harbour ; night"); // a [scheme] value is its whole line
    EXPECT_EQ(file.author, "Åsa");
    EXPECT_EQ(file.base, scheme_default2);
    // Sections stay in the order of the file, Color1 before B&W, and carry their region number, so
    // a caller must go by region and not by position.
    ASSERT_EQ(file.sections.size(), 2u);
    EXPECT_EQ(file.sections[0].region, 2);
    EXPECT_EQ(file.sections[1].region, 1);

    // Stands for the host's present colours, in one value that is easy to tell from the scheme's.
    uint8_t current[40];
    for (int i = 0; i < 40; ++i)
        current[i] = 0x11;
    // With a base set, the fields left out come from Default #2 and current plays no part. The
    // three keys given set bytes 0, 2 and 9; white on cyan is 3 * 16 + 15 = 0x3F.
    auto color1 = section_record(file, file.sections[0], current);
    auto expected = scheme_record(scheme_default2);
    expected[0] = 0x1E;
    expected[2] = 0x4E;
    expected[9] = 0x3F;
    EXPECT_EQ(color1, expected);
    // set_on is indexed by record byte and holds the line that set it: dialog.inverse is on the
    // eleventh line, counting blank lines and comments.
    EXPECT_EQ(file.sections[0].set_on[9], 11);

    // Without a base the fields left out are the host's.
    file.base = -1;
    // Only byte 29 is set in this section. The unused bytes come out as 0 even though current
    // holds 0x11 there, so stray values in them are not carried along.
    auto bandw = section_record(file, file.sections[1], current);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(bandw[i], i == 29 ? 0x70 : is_unused_byte(i) ? 0 : 0x11) << i;
}

// Lines count from 1, and the parser stops at a fault with its line and message. Duplicates are
// found without regard to case but quoted as written, with the line of the first. Text is checked
// even in comments, and there for controls of the form C2 80 to C2 9F too. Quoted text is escaped,
// so a tab shows as \x09 and a backslash is doubled.
TEST(scheme_file, EveryFaultNamesItsLine) {
    const struct {
        const char* text;
        int line;
        const char* what;
    } cases[] = {
        {"[scheme]\nname = x\n[Color3]\n", 3, "unknown section [Color3]"},
        {"[Color1]\npanels.normal = 1E\npanels.bogus = 1E\n", 3, "unknown key 'panels.bogus'"},
        {"[scheme]\ncolour = blue\n", 2, "unknown key 'colour' in [scheme]"},
        {"[Color1]\n\npanels.normal = yellow on teal\n", 3, "unknown colour name 'teal'"},
        {"[Color1]\nhelp.normal = 123\n", 2, "byte 123 is out of range"},
        {"[Color1]\nhelp.normal = 1E\nHELP.NORMAL = 1F\n", 3,
         "duplicate key 'HELP.NORMAL' (first on line 2)"},
        {"[scheme]\nname = a\nname = b\n", 3, "duplicate key 'name' (first on line 2)"},
        {"[Laptop]\n[laptop]\n", 2, "duplicate section [laptop] (first on line 1)"},
        {"[Color1]\npanels.normal 1E\n", 2, "not a 'key = value' line"},
        {"[Color1]\n= 1E\n", 2, "not a 'key = value' line"},
        {"panels.normal = 1E\n", 1, "'panels.normal' is outside a section"},
        {"[Color1]\npanels.normal =\n", 2, "no value for 'panels.normal'"},
        {"[Color1]\npanels.normal = ; nothing\n", 2, "no value for 'panels.normal'"},
        {"[scheme]\nbase = autumn\n", 2, "unknown base 'autumn'"},
        {"[Color1\n", 1, "a section name without its ']'"},
        {"[Color1] x\n", 1, "text after the section name"},
        {"[Color1]\r\npanels.normal = 1E\r\nname = \xFF\r\n", 3, "not UTF-8 text"},
        {"[Color1]\npanels.normal = 1E\x01\n", 2, "a control character"},
        {"[scheme]\nname = \xc2\x9bm\n", 2, "a control character"}, // C1 in UTF-8
        {"[scheme]\nauthor = \xc2\x80\n", 2, "a control character"},
        {"; \xc2\x9f\n", 1, "a control character"},
        {"[scheme]\nna\tme = x\n", 2, "unknown key 'na\\x09me'"}, // quoted as shown
        {"[Color1]\npanels.normal = yellow on t\\eal\n", 2, "unknown colour name 't\\\\eal'"},
        {"\n\n[B&W]\nalert.inverse = white on lightred\n", 4, "not a background"},
    };
    for (const auto& c : cases) {
        scheme_file file;
        auto problem = parse_scheme_file(c.text, file);
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(problem->line, c.line) << c.text;
        EXPECT_NE(problem->what.find(c.what), std::string::npos) << problem->what;
    }
    scheme_file file;
    auto problem = parse_scheme_file(std::string(scheme_file_limit + 1, '\n'), file);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->line, 0);
    EXPECT_EQ(problem->what, "too large");
    EXPECT_FALSE(parse_scheme_file(std::string(scheme_file_limit, '\n'), file));
}

// Every region of a block, every field, written and read back: the same bytes.
TEST(scheme_file, WrittenTextReadsBackToTheSameRecords) {
    // The fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random(19);
    for (int round = 0; round < 20; ++round) {
        uint8_t block[160] = {};
        // The unused bytes have to stay 0: section_record gives 0 there, and random values would
        // not come back.
        for (int i = 0; i < 160; ++i)
            block[i] = is_unused_byte(i % 40) ? 0 : static_cast<uint8_t>(random());
        // Odd rounds write three regions. The block still holds a random fourth record then, and
        // the count of sections shows that it was left out.
        const int regions = round % 2 ? 3 : 4;
        scheme_file header;
        header.name = "line\nbreak";
        const std::string text = scheme_file_text(header, block, regions);
        scheme_file file;
        auto problem = parse_scheme_file(text, file);
        ASSERT_FALSE(problem) << problem->line << ": " << problem->what << "\n" << text;
        EXPECT_EQ(file.name, "line\\x0abreak"); // one line, in the form a terminal shows
        ASSERT_EQ(file.sections.size(), static_cast<size_t>(regions));
        // Passed as the current colours, so a field missing from the written text would not come
        // back with its value from the block.
        const uint8_t nothing[40] = {};
        for (const scheme_section& section : file.sections) {
            auto record = section_record(file, section, nothing);
            // Regions count from 1, so region 3 is compared with the 40 bytes from 80 on.
            EXPECT_TRUE(
                std::equal(record.begin(), record.end(), block + 40 * (section.region - 1)));
        }
    }
}

// What the header holds is written so that the reader takes it back: as it
// is when it can, else in its shown form (a directory's name in Latin-1, or
// with controls, in the description).
TEST(scheme_file, HeaderTextsAreWrittenAsTextTheReaderTakes) {
    // The choice falls on the whole text and not on each character. The first path is valid as it
    // is and keeps its single backslashes; the third holds the byte E9, which is not UTF-8 there,
    // so it is escaped throughout and its backslashes are doubled. A tab passes unchanged, while a
    // line break would end the header line and is escaped.
    const struct {
        const char* given;
        const char* read_back;
    } cases[] = {
        {"The colours of C:\\QM\\VUDIDU.EXE", "The colours of C:\\QM\\VUDIDU.EXE"},
        {"Åsa\tand ┌─┐", "Åsa\tand ┌─┐"},
        {"C:\\caf\xe9\\VUDIDU.EXE", "C:\\\\caf\\xe9\\\\VUDIDU.EXE"},
        {"qm\x1b]52;c;SGk=\x07", "qm\\e]52;c;SGk=\\x07"},
        {"\xc2\x9bK", "\\x9bK"},
        {"two\r\nlines", "two\\x0d\\x0alines"},
    };
    // The colours do not matter here, so they are all zero.
    const uint8_t block[160] = {};
    for (const auto& c : cases) {
        scheme_file header;
        header.description = c.given;
        scheme_file file;
        auto problem = parse_scheme_file(scheme_file_text(header, block, 4), file);
        ASSERT_FALSE(problem) << c.given << ": " << problem->what;
        EXPECT_EQ(file.description, c.read_back);
    }
}

} // namespace
