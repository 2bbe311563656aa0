// The PATH an AUTOEXEC.BAT sets, by a table of start-up files: the forms of
// the command, remarks and labels, later settings over earlier ones,
// %PATH% in a value, line ends, control bytes and lines cut at their limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos_image/autoexec_path.h"

namespace {

using namespace std::string_literals;
using entries = std::vector<std::string>;

entries path_of(const std::string& file) {
    autoexec_path setting;
    setting.feed(file);
    return path_entries(setting.finish());
}

TEST(dos_image_autoexec, each_way_of_setting_path_is_read_and_the_last_setting_wins) {
    struct file_case {
        const char* what;
        std::string file;
        entries path;
    };
    const std::vector<file_case> cases = {
        {"nothing set", "@ECHO OFF\r\nPROMPT $P$G\r\n", {}},
        {"PATH and a blank", "PATH C:\\DOS;C:\\QM\r\n", {"C:\\DOS", "C:\\QM"}},
        {"PATH=, lower case", "path=c:\\qm\r\n", {"c:\\qm"}},
        {"PATH = with blanks", "PATH = C:\\QM\r\n", {"C:\\QM"}},
        {"SET PATH=", "SET PATH=C:\\QM\r\n", {"C:\\QM"}},
        {"set in mixed case", "sEt PaTh=C:\\QM\r\n", {"C:\\QM"}},
        {"@ and blanks before",
         "  @ PATH C:\\QM\r\n\t@SET PATH=%PATH%;D:\\\r\n",
         {"C:\\QM", "D:\\"}},
        {"a later setting replaces", "PATH C:\\A\r\nSET PATH=C:\\B\r\n", {"C:\\B"}},
        {"%PATH% is the setting so far",
         "PATH C:\\A\r\nSET PATH=%path%;C:\\B\r\nPATH C:\\C;%Path%\r\n",
         {"C:\\C", "C:\\A", "C:\\B"}},
        {"%PATH% before any setting is empty", "SET PATH=%PATH%;C:\\QM\r\n", {"C:\\QM"}},
        {"another variable is left as it is", "PATH %WINDIR%;C:\\QM\r\n", {"%WINDIR%", "C:\\QM"}},
        {"REM sets nothing", "PATH C:\\A\r\nREM PATH C:\\B\r\nrem SET PATH=C:\\C\r\n", {"C:\\A"}},
        {"a label and :: set nothing", "PATH C:\\A\r\n:: PATH C:\\B\r\n:SKIP\r\n", {"C:\\A"}},
        {"PATH alone only shows it", "PATH C:\\A\r\nPATH\r\nPATH   \r\n", {"C:\\A"}},
        {"PATH ; clears it", "PATH C:\\A\r\nPATH ;\r\n", {}},
        {"SET PATH= removes it", "PATH C:\\A\r\nSET PATH=\r\n", {}},
        {"SET PATH = names another variable", "PATH C:\\A\r\nSET PATH =C:\\B\r\n", {"C:\\A"}},
        {"longer words are other commands", "PATHS C:\\B\r\nSETPATH=C:\\C\r\nXPATH C:\\D\r\n", {}},
        {"empty entries and blanks around them", "PATH  C:\\A ; ;C:\\B;\r\n", {"C:\\A", "C:\\B"}},
        {"LF and CR alone end lines",
         "PATH C:\\A\nPATH C:\\B\rSET PATH=%PATH%;C:\\C",
         {"C:\\B", "C:\\C"}},
        {"no line end after the last line", "PATH C:\\QM", {"C:\\QM"}},
        {"a control byte is part of its line",
         "PATH C:\\A\x1a\r\nSET PATH=%PATH%;C:\\B\0\r\nPATH %PATH%;C:\\C\r\n"s,
         {"C:\\A\x1a", "C:\\B\0"s, "C:\\C"}},
        {"a control byte before a command makes it another",
         "PATH C:\\A\r\n\x01PATH C:\\B\r\n",
         {"C:\\A"}},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(path_of(c.file), c.path);
    }
}

TEST(dos_image_autoexec, a_file_fed_in_pieces_reads_as_the_whole) {
    const std::string file = "@ECHO OFF\r\nPATH C:\\DOS\r\nSET PATH=%PATH%;C:\\QM\r\nREM end\r\n";
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        autoexec_path setting;
        for (std::size_t at = 0; at < file.size(); at += piece)
            setting.feed(std::string_view(file).substr(at, piece));
        EXPECT_EQ(path_entries(setting.finish()), (entries{"C:\\DOS", "C:\\QM"}));
    }
}

TEST(dos_image_autoexec, an_overlong_line_is_cut_and_the_lines_after_it_still_count) {
    const std::string long_dir(autoexec_path::longest_line, 'X');
    // The setting itself is cut at the limit...
    EXPECT_EQ(path_of("PATH C:\\" + long_dir + "\r\n"),
              (entries{"C:\\" + long_dir.substr(0, autoexec_path::longest_line - 8)}));
    // ...and what follows the cut is not taken for a line of its own.
    EXPECT_EQ(path_of("REM " + long_dir + "PATH C:\\NO\r\nPATH C:\\QM\r\n"), (entries{"C:\\QM"}));
}

} // namespace
