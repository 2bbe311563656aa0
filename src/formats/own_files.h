// The names of the files DOVARIZ keeps beside the host, each with the
// temporary it is made under, in one table: for the code that writes them and
// for the code that must never write over them.
#pragma once

#include <string_view>

namespace own_file {
inline constexpr const char* host = "VUDIDU.EXE"; // QM's own: the host itself
inline constexpr const char* backup = "VUDIDU.BAK";
inline constexpr const char* backup_temporary = "VUDIDU.BA~";
inline constexpr const char* journal = "DOVARIZ.JNL";
inline constexpr const char* journal_temporary = "DOVARIZ.JN~";
inline constexpr const char* saved_colours = "DOVARIZ.CLR";
inline constexpr const char* saved_colours_temporary = "DOVARIZ.CL~";
inline constexpr const char* history = "DOVARIZ.HIS";
inline constexpr const char* history_temporary = "DOVARIZ.HI~";
// A damaged history moved aside: this, then a digit from 1 to 9.
inline constexpr const char* history_aside_stem = "DOVARIZ.HI";

// One of the program's own files (or its temporary), in the order a write
// looks for a directory in the way of one of them.
struct entry {
    const char* name;
    const char* role;       // what it is, as a few words
    bool backup_only;       // made only by a write with a backup
    const char* in_the_way; // the line of a write that a directory at the name stops
};
inline constexpr entry table[] = {
    {saved_colours, "the saved colours", false,
     "A directory is in the place of DOVARIZ.CLR.  Nothing was written.\n"},
    {saved_colours_temporary, "the saved colours while they are made", false,
     "A directory is in the place of DOVARIZ.CL~.  Nothing was written.\n"},
    {backup, "the backup of VUDIDU.EXE", true,
     "A directory is in the place of VUDIDU.BAK.  Nothing was written.\n"},
    {backup_temporary, "the backup of VUDIDU.EXE while it is made", true,
     "A directory is in the place of VUDIDU.BA~.  Nothing was written.\n"},
    {journal, "the journal of an unfinished write", true,
     "A directory is in the place of DOVARIZ.JNL.  Nothing was written.\n"},
    {journal_temporary, "the journal while it is made", true,
     "A directory is in the place of DOVARIZ.JN~.  Nothing was written.\n"},
    // A directory is never taken for a damaged history and moved aside.
    {history, "the history", false,
     "A directory is in the place of DOVARIZ.HIS.  Nothing was written.\n"},
    {history_temporary, "the history while it is made", false,
     "A directory is in the place of DOVARIZ.HI~.  Nothing was written.\n"},
};
} // namespace own_file

// Whether two file names are one to DOS: equal with ASCII case ignored.
bool same_dos_name(std::string_view a, std::string_view b);

// What the file called `name` (a last path component, in any case) is among
// the program's own files, as a few words ("the history"), or nullptr when
// it is none of them. The host's own name is not among them.
const char* own_file_role(std::string_view name);
