// dovariz-sample --image, as built: the hard disk's C: and the floppy's A:
// hold the directory form's VUDIDU.EXE, dated as its version is, and an
// AUTOEXEC.BAT whose PATH leads to it; fsck.fat finds nothing to mend,
// mtools reads the exact bytes, and the program's own disk code finds the
// drive. The same options make the same bytes, and nothing already at the
// image's path is ever replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "disk/disk.h"
#include "fat_fixture.h"

namespace {

// Quoted once here, so a build directory with spaces or quotes in its name still reaches the shell
// as one word.
const std::string maker = shell_quoted(std::string(DOVARIZ_BUILD_DIR) + "/dovariz-sample");

// The arguments are shell text: options part at the spaces, so "--floppy --qm3" arrives as two,
// and callers must pass every path through shell_quoted themselves.
command_result make(const std::string& arguments) {
    return run_command(maker + " " + arguments);
}

class sample_disk_test : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so each test works with its own
    // scratch_dir.
    scratch_dir scratch;
};

// Makes the directory form and the image from the same version choice, then takes the directory's
// VUDIDU.EXE as the reference for what comes out of the image. No fixed copy of the host is kept,
// so a change to the sample host needs no change here unless its date moves.
TEST_F(sample_disk_test, ImageHoldsTheSampleHostAlongItsAutoexecPath) {
    struct image_case {
        const char* options;
        char drive;
        // The hard disk is 40 << 20 = 41943040 bytes with its volume at sector 2048, byte 1048576.
        // The floppy is 2880 sectors of 512 bytes, and its volume starts at byte 0 because it has
        // no partition table.
        uint64_t bytes, volume_offset;
        const char* autoexec;
        const char* date;
        // Whether the root lists a DOS directory. It goes with the PATH above: C:\DOS is named
        // there on the hard disk, and the floppy's PATH has A:\QM alone.
        bool has_dos;
    };
    const image_case cases[] = {
        {"", 'C', 40 << 20, 2048 * 512, "@ECHO OFF\r\nPATH C:\\DOS;C:\\QM\r\nPROMPT $P$G\r\n",
         "1993-05-14", true},
        {"--qm3", 'C', 40 << 20, 2048 * 512, "@ECHO OFF\r\nPATH C:\\DOS;C:\\QM\r\nPROMPT $P$G\r\n",
         "1992-06-01", true},
        {"--floppy", 'A', 1474560, 0, "@ECHO OFF\r\nPATH A:\\QM\r\nPROMPT $P$G\r\n", "1993-05-14",
         false},
        {"--floppy --qm3", 'A', 1474560, 0, "@ECHO OFF\r\nPATH A:\\QM\r\nPROMPT $P$G\r\n",
         "1992-06-01", false},
    };
    // Numbers the names, stepping on after the second use so that dir0 goes with disk0.img. Each
    // case needs a new image path, since the maker refuses one that is taken.
    int n = 0;
    for (const image_case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string dir = scratch.file("dir" + std::to_string(n));
        const std::string path = scratch.file("disk" + std::to_string(n++) + ".img");
        // Only --qm3 is handed on to the directory form; --floppy with a directory is a usage
        // error.
        const bool qm3 = std::string(c.options).find("--qm3") != std::string::npos;
        ASSERT_EQ(make(std::string(qm3 ? "--qm3 " : "") + shell_quoted(dir)).status, 0);
        const command_result made = make(std::string(c.options) + " --image " + shell_quoted(path));
        ASSERT_EQ(made.status, 0) << made.out;
        EXPECT_NE(made.out.find(std::string(1, c.drive) + ":\\QM\\VUDIDU.EXE"), std::string::npos)
            << made.out;
        // This path is expected bare, with no quoting around it, and the newline in the searched
        // text pins it to the end of its line.
        EXPECT_NE(made.out.find("    dovariz --image " + path + "\n"), std::string::npos)
            << made.out;
        EXPECT_EQ(file_bytes(path).size(), c.bytes);

        std::string error;
        auto disk = disk_image::open(path, image_access::read_only, error);
        ASSERT_TRUE(disk) << error;
        ASSERT_EQ(disk->volumes().size(), 1u);
        EXPECT_EQ(disk->volumes()[0].drive, c.drive);
        EXPECT_EQ(disk->volumes()[0].offset, c.volume_offset);
        // Copied out before disk.reset() destroys the object that volumes() belongs to. The image
        // is closed again before the outside tools read it.
        const uint64_t length = disk->volumes()[0].length;
        disk.reset();

        // fat_image takes a name inside the scratch directory, so the path is cut after its last
        // slash, leaving for example "disk0.img".
        fat_image image(scratch, path.substr(path.rfind('/') + 1));
        // On the hard disk the file system begins past the partition table, so the tools must be
        // told where it lies. The floppy's file is the volume itself and needs no offset.
        if (c.volume_offset != 0) image.at_offset(c.volume_offset, length);
        EXPECT_EQ(image.fsck_complaints(), "");
        EXPECT_EQ(image.type("\\AUTOEXEC.BAT"), c.autoexec);
        const std::vector<uint8_t> host = file_bytes(dir + "/VUDIDU.EXE");
        const std::string typed = image.type("\\QM\\VUDIDU.EXE");
        // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the whole
        // binary.
        EXPECT_TRUE(typed == std::string(host.begin(), host.end()))
            << typed.size() << " bytes read, " << host.size() << " expected";
        const std::string listing = image.dir("\\QM");
        EXPECT_TRUE(std::regex_search(
            listing,
            std::regex("VUDIDU +EXE +" + std::to_string(host.size()) + " +" + c.date + " +15:22")))
            << listing;
        EXPECT_EQ(std::regex_search(image.dir("\\"), std::regex("DOS +<DIR>")), c.has_dos);
    }
}

// Nothing in the image comes from the clock: images made more than the two
// seconds of a FAT stamp apart are the same.
TEST_F(sample_disk_test, TheSameOptionsMakeTheSameImage) {
    // The empty string is the plain hard disk, and its files are named just "first" and "second";
    // the others add their option, as in "first--floppy".
    const char* const options[] = {"", "--floppy", "--qm3"};
    // ASSERT_EQ returns from the lambda only, so after a failed make the test still goes on to the
    // comparisons, where the absent file shows up too.
    const auto make_each = [&](const std::string& name) {
        for (const char* o : options)
            ASSERT_EQ(
                make(std::string(o) + " --image " + shell_quoted(scratch.file(name + o))).status,
                0);
    };
    make_each("first");
    sleep(3);
    make_each("second");
    for (const char* o : options)
        EXPECT_TRUE(file_bytes(scratch.file(std::string("first") + o)) ==
                    file_bytes(scratch.file(std::string("second") + o)))
            << o;
}

// An image named with control bytes is named escaped, and the line to
// open the editor on it names it exactly for the shell.
TEST_F(sample_disk_test, ImageOfAnyNameIsNamedEscapedAndExactly) {
    // The name mixes ESC and BEL, which must not reach a terminal raw, with a semicolon, a space
    // and an apostrophe, which the shell would act on if they were not quoted.
    const std::string path = scratch.file("qm\x1b]52;c;SGk=\a it's.img");
    const command_result made = make("--image " + shell_quoted(path));
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(made.out.find('\x1b'), std::string::npos) << made.out;
    EXPECT_EQ(made.out.find('\a'), std::string::npos) << made.out;
    const std::size_t at = made.out.find("dovariz --image ");
    ASSERT_NE(at, std::string::npos) << made.out;
    // "dovariz --image " is 16 characters long, so the word runs from there up to the end of that
    // line.
    const std::string word = made.out.substr(at + 16, made.out.find('\n', at) - at - 16);
    // The printed word is not decoded here but given to bash as it stands. cmp returns 0 only if
    // bash turns it into a name whose file holds the same bytes as the image.
    EXPECT_EQ(
        run_command("bash -c " + shell_quoted("cmp " + word + " " + shell_quoted(path))).status, 0)
        << word;
}

TEST_F(sample_disk_test, AnythingAlreadyAtTheImagePathIsLeftAlone) {
    const std::string file = scratch.file("taken.img"), target = scratch.file("target");
    std::ofstream(file, std::ios::binary) << "mine";
    std::ofstream(target, std::ios::binary) << "theirs";
    const std::string link = scratch.file("link.img"), dangling = scratch.file("dangling.img");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // A check that follows links would find nothing at a dangling link, and creating the image
    // would then write through it. That is why "nowhere" must still be absent at the end.
    ASSERT_EQ(symlink(scratch.file("nowhere").c_str(), dangling.c_str()), 0);
    // The last path is the scratch directory itself, so a plain file, a link to a file, a dangling
    // link and a directory are each tried with both kinds of disk.
    for (const std::string& path : {file, link, dangling, scratch.native()}) {
        SCOPED_TRACE(path);
        for (const char* options : {"", "--floppy "}) {
            const command_result r = make(std::string(options) + "--image " + shell_quoted(path));
            // A refused path ends with 1, apart from the 2 of a usage error.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find("dovariz-sample: " + path + " is already there"),
                      std::string::npos)
                << r.out;
        }
    }
    EXPECT_EQ(file_bytes(file), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
    EXPECT_EQ(file_bytes(target).size(), 6u);
    EXPECT_FALSE(file_exists(scratch.file("nowhere")));
}

TEST_F(sample_disk_test, ImageOptionsOutOfPlaceAreAUsageError) {
    const std::string disk = shell_quoted(scratch.file("disk.img"));
    // --image needs one path that is not empty, may be given once and takes no directory beside
    // it; --floppy means something only together with --image.
    const std::string usage_errors[] = {
        "--image",
        "--image ''",
        "--floppy",
        "--floppy " + shell_quoted(scratch.file("dir")),
        "--image " + disk + " " + shell_quoted(scratch.file("dir")),
        "--image " + disk + " --image " + disk,
    };
    for (const std::string& arguments : usage_errors) {
        SCOPED_TRACE(arguments);
        const command_result r = make(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("usage: dovariz-sample"), std::string::npos) << r.out;
    }
    // The arguments must be judged before anything is made: several of the cases name disk.img or
    // dir, and neither may exist after them.
    EXPECT_FALSE(file_exists(scratch.file("disk.img")));
    EXPECT_FALSE(file_exists(scratch.file("dir")));
}

} // namespace
