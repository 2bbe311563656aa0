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
} // namespace own_file

// Whether two file names are one to DOS: equal with ASCII case ignored.
bool same_dos_name(std::string_view a, std::string_view b);

// What the file called `name` (a last path component, in any case) is among
// the program's own files, as a few words ("the history"), or nullptr when
// it is none of them. The host's own name is not among them.
const char* own_file_role(std::string_view name);
