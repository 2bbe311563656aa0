// How lines name the files the services reach: the directory part of a
// resolved path, in the directory tree ('/') and inside an image ('\').
#include <gtest/gtest.h>

#include "find/shown_names.h"

namespace {

TEST(shown_names, TheDirectoryPartKeepsARootsSeparator) {
    const struct {
        const char* path;
        char separator;
        const char* directory;
    } cases[] = {
        {"/home/me/qm/VUDIDU.EXE", '/', "/home/me/qm"},
        {"/VUDIDU.EXE", '/', "/"},
        {"VUDIDU.EXE", '/', "."},
        {"C:\\QM\\VUDIDU.EXE", '\\', "C:\\QM"},
        {"D:\\DOS\\QM\\VUDIDU.EXE", '\\', "D:\\DOS\\QM"},
        {"C:\\VUDIDU.EXE", '\\', "C:\\"},
        {"A:\\VUDIDU.EXE", '\\', "A:\\"},
        {"/odd\\name/VUDIDU.EXE", '/', "/odd\\name"}, // a backslash in a native name
    };
    for (const auto& c : cases)
        EXPECT_EQ(directory_part(c.path, c.separator), c.directory) << c.path;
}

} // namespace
