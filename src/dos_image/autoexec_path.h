// The PATH a DOS start-up file sets, read the way COMMAND.COM would run it:
// every line that sets PATH ("PATH dirs", "PATH=dirs", "SET PATH=dirs",
// without regard to case, blanks and an "@" allowed before the command)
// replaces the setting before it, and "%PATH%" in its value stands for that
// earlier setting. Remarks (REM) and labels (":", so also "::") set nothing.
// Only CR and LF end a line: any other control byte is part of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class autoexec_path {
  public:
    // Takes the next bytes of the file; a line may run on into the next piece.
    void feed(std::string_view bytes);
    // The PATH once the whole file has been fed ("" when none is set).
    std::string finish();

    // A line longer than this is cut there: what a file can make the
    // reader hold stays small, whatever its size.
    static constexpr std::size_t longest_line = 8192;

  private:
    void take_line(std::string_view line);
    std::string pending_; // the line not yet ended
    bool cut_ = false;    // pending_ reached longest_line
    std::string path_;
};

// The directories of a PATH value: split on ";", blanks around each entry
// dropped, empty entries left out.
std::vector<std::string> path_entries(std::string_view path);
