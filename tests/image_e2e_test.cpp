// The built program on QM inside disk images that Debian's tools made: a
// FAT12 floppy, an MBR disk with QM on FAT16 C: found along AUTOEXEC.BAT's
// PATH, a FAT32 logical D:, and the MBR disk as a fixed and a dynamic VHD.
// Every verb runs on the image and, side by side, on a twin of the same host
// in a directory: the two must print, end and leave the same. After every
// write fsck.fat finds nothing to mend, mtools reads the expected bytes, the
// host's directory entry keeps its date, and nothing outside QM's volume
// changed. What is refused is refused with one line, status 1, and an image
// left as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "colour/schemes.h"
#include "dos_image/image_files.h"
#include "durable/journal.h"
#include "formats/content_hash.h"
#include "sample/sample_host.h"
#include "support/disk_tools.h"
#include "support/e2e_fixture.h"
#include "support/program.h"
#include "support/qm_images.h"
#include "support/saved_files.h"

namespace {

struct binary_run {
    int status = -1;
    std::string out, err;
};

// The built program run in `dir` with PATH empty, ended by an alarm should it hang.
binary_run run_binary(const std::string& dir, const std::vector<std::string>& args) {
    const std::string out = dir + "/../run.out", err = dir + "/../run.err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(125);
        dup2(in, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        setenv("PATH", "", 1);
        std::vector<char*> argv{const_cast<char*>("dovariz")};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(60);
        execv(DOVARIZ_BINARY, argv.data());
        _exit(127);
    }
    binary_run run;
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return run;
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    const auto o = read_file(out), e = read_file(err);
    run.out.assign(o.begin(), o.end());
    run.err.assign(e.begin(), e.end());
    return run;
}

std::string text_of(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The time and date fields of a file's directory entry, found by its 8.3
// name ("VUDIDU  EXE") in the volume's bytes: exact to the two seconds.
std::string entry_stamp(const qm_disk& disk, const char* fat_name) {
    const std::vector<uint8_t> raw = read_file(disk.raw);
    const auto begin = raw.begin() + static_cast<long>(disk.volume_offset);
    const auto end = begin + static_cast<long>(disk.volume_length);
    for (auto at = std::search(begin, end, fat_name, fat_name + 11); at != end;
         at = std::search(at + 1, end, fat_name, fat_name + 11))
        if ((at - raw.begin()) % 32 == 0) return std::string(at + 22, at + 26);
    return "<none>";
}

// The raw disk's bytes outside QM's volume.
std::vector<uint8_t> outside_volume(const qm_disk& disk) {
    std::vector<uint8_t> raw = read_file(disk.raw);
    if (raw.size() < disk.volume_offset + disk.volume_length) return raw;
    raw.erase(raw.begin() + static_cast<long>(disk.volume_offset),
              raw.begin() + static_cast<long>(disk.volume_offset + disk.volume_length));
    return raw;
}

// A listing with its digits masked: the history's times are those of the run.
std::string digits_masked(const std::string& text) {
    return std::regex_replace(text, std::regex("[0-9]"), "#");
}

// The sample host with an odd second in its stamp, which a FAT entry keeps
// only to the two seconds; and saved colours that differ from it in Color1
// (Winter), so that a restore has something to write.
sample_host twin_host() {
    sample_host host;
    host.second = 47;
    return host;
}

std::vector<uint8_t> saved_unlike(const sample_host& host) {
    std::array<region_record, 4> records = host.regions;
    records[1] = scheme_record(scheme_winter);
    return saved_file(2, records);
}

// Which of the tools is missing, looked for also in the system directories.
std::string image_e2e_tools_missing() {
    for (const char* tool :
         {"mkfs.fat", "fsck.fat", "mcopy", "mtype", "mdir", "sfdisk", "qemu-img"})
        if (run_shell(std::string("command -v ") + tool) != 0) return tool;
    return "";
}

struct image_case {
    qm_layout layout;
    qm_container container;
};

std::string case_name(const ::testing::TestParamInfo<image_case>& info) {
    return std::string(layout_name(info.param.layout)) + "_" + container_name(info.param.container);
}

class image_e2e : public ::testing::TestWithParam<image_case> {
  protected:
    void SetUp() override {
        const std::string missing = image_e2e_tools_missing();
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed (tools/deps installs it)";
        struct stat st {};
        ASSERT_EQ(stat(DOVARIZ_BINARY, &st), 0) << DOVARIZ_BINARY << " is not built";
        twin = scratch.file("twin");
        work = scratch.file("work");
        ASSERT_EQ(mkdir(twin.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        ASSERT_TRUE(write_sample_host(twin + "/VUDIDU.EXE", host));
        ASSERT_TRUE(write_file_bytes(twin + "/DOVARIZ.CLR", saved_unlike(host)));
        std::string log;
        ASSERT_TRUE(make_qm_disk(scratch.native(), "disk.img", GetParam().layout,
                                 GetParam().container, twin + "/VUDIDU.EXE",
                                 {twin + "/DOVARIZ.CLR"}, disk, log))
            << log;
        original = read_file(twin + "/VUDIDU.EXE");
        stamp = entry_stamp(disk, "VUDIDU  EXE");
        ASSERT_NE(stamp, "<none>");
        outside = outside_volume(disk);
    }

    // Which of the tools is missing, looked for also in the system directories.
    static std::string run_shell_missing() {
        for (const char* tool :
             {"mkfs.fat", "fsck.fat", "mcopy", "mtype", "mdir", "sfdisk", "qemu-img"})
            if (run_shell(std::string("command -v ") + tool) != 0) return tool;
        return "";
    }

    // The program's words for the image: --image, --dir where needed, then
    // `words`; a VHD is named in the option's other form, --image=DISK, and
    // the directory always is (the refusals give it as two words).
    std::vector<std::string> on_image(const std::vector<std::string>& words) const {
        const bool joined = disk.container != qm_container::raw;
        std::vector<std::string> args;
        if (joined)
            args.push_back("--image=" + disk.image);
        else
            args.insert(args.end(), {"--image", disk.image});
        if (!disk.dir_option.empty()) args.push_back("--dir=" + disk.dir_option);
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }

    // Runs `words` on the image and on the twin; both end with status 0 and
    // print the same, and the image holds what the twin's directory does.
    void same_on_both(const std::vector<std::string>& words) {
        const std::string step = words[0];
        SCOPED_TRACE(step);
        const binary_run on_disk = run_binary(work, on_image(words));
        const binary_run on_twin = run_binary(twin, words);
        EXPECT_EQ(on_disk.status, 0) << on_disk.err;
        EXPECT_EQ(on_twin.status, 0) << on_twin.err;
        EXPECT_EQ(on_disk.err, on_twin.err);
        if (step == "history")
            EXPECT_EQ(digits_masked(on_disk.out), digits_masked(on_twin.out));
        else
            EXPECT_EQ(on_disk.out, on_twin.out);
        expect_disk_like_twin(step);
    }

    void expect_disk_like_twin(const std::string& step) {
        std::string log;
        ASSERT_TRUE(refresh_raw(disk, log)) << log;
        EXPECT_EQ(fsck_complaints(disk), "") << "after " << step;
        EXPECT_TRUE(outside_volume(disk) == outside) << "a byte outside the volume changed";
        EXPECT_EQ(entry_stamp(disk, "VUDIDU  EXE"), stamp) << "the host's date changed";
        for (const char* name : {"VUDIDU.EXE", "VUDIDU.BAK", "DOVARIZ.CLR"})
            EXPECT_TRUE(disk_file(disk, name) == twin_file(name)) << name << " differs";
        // The history holds the times of its own run: its size tells.
        EXPECT_EQ(disk_file(disk, "DOVARIZ.HIS").size(), twin_file("DOVARIZ.HIS").size());
        for (const char* leftover : {"DOVARIZ.JNL", "DOVARIZ.JN~", "VUDIDU.BA~", "DOVARIZ.CL~"})
            EXPECT_EQ(disk_file(disk, leftover), "<missing>") << leftover;
    }

    // A file in the twin's directory as disk_file reads one in the image's.
    std::string twin_file(const char* name) const {
        const std::string native = twin + "/" + name;
        return file_exists(native) ? text_of(read_file(native)) : "<missing>";
    }

    // The host on the image with `scheme` in Color1, the rest as it was.
    void expect_color1(int scheme) {
        std::vector<uint8_t> expected = original;
        const region_record record = scheme_record(scheme);
        std::copy(record.begin(), record.end(), expected.begin() + host.record_at(2));
        EXPECT_TRUE(disk_file(disk, "VUDIDU.EXE") == text_of(expected));
    }

    const sample_host host = twin_host();
    scratch_dir scratch;
    std::string twin, work;
    qm_disk disk;
    std::vector<uint8_t> original;
    std::string stamp;
    std::vector<uint8_t> outside;
};

TEST_P(image_e2e, EveryVerbWorksOnTheImageAsOnADirectory) {
    same_on_both({"show"});
    same_on_both({"show", "laptop"});
    same_on_both({"restore"}); // Winter, from DOVARIZ.CLR
    expect_color1(scheme_winter);
    same_on_both({"spring"});
    expect_color1(scheme_spring);

    // The scheme file is a native file; its description names the host as
    // the image holds it.
    const binary_run exported = run_binary(work, on_image({"export", "out.ini"}));
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "out.ini: 4 regions exported.\n");
    const std::string scheme = text_of(read_file(work + "/out.ini"));
    EXPECT_NE(scheme.find(disk.dos_dir + (disk.dos_dir.back() == '\\' ? "" : "\\") +
                          "VUDIDU.EXE in " + disk.image),
              std::string::npos)
        << scheme;
    ASSERT_EQ(run_binary(twin, {"export", "out.ini"}).status, 0);

    same_on_both({"fall"});
    expect_color1(scheme_fall);
    same_on_both({"import", work + "/out.ini"});
    expect_color1(scheme_spring);
    same_on_both({"undo"});
    expect_color1(scheme_fall);
    same_on_both({"history"});
    // A picture of the editor in the host's colours, from the image.
    same_on_both({"shot", "editor.png"});
    EXPECT_TRUE(read_file(work + "/editor.png") == read_file(twin + "/editor.png"));
    EXPECT_FALSE(read_file(work + "/editor.png").empty());
    same_on_both({"winter"});
    expect_color1(scheme_winter);
}

// A mistake after the options is the same mistake as without them, on an
// image that could be opened: its line, the usage text, status 2.
TEST_P(image_e2e, AMistakeAfterTheOptionsIsToldAsWithoutThem) {
    const struct {
        std::vector<std::string> words;
        const char* line;
    } mistakes[] = {
        {{"sprnig"}, "unknown keyword 'sprnig' (did you mean 'spring'?)"},
        {{"spring", "x"}, "'spring' takes no word after it: one keyword at a time"},
        {{"--imgae", "b.img"}, "unknown option '--imgae' (--help, -h, --version, --image, --dir)"},
        {{"show", "purple"}, "'purple' is no region (b&w, laptop, color1, color2)"},
    };
    const std::vector<uint8_t> before = read_file(disk.image);
    for (const auto& m : mistakes) {
        SCOPED_TRACE(m.words[0]);
        const binary_run on_disk = run_binary(work, on_image(m.words));
        const binary_run plain = run_binary(twin, m.words);
        EXPECT_EQ(on_disk.status, 2);
        EXPECT_EQ(on_disk.err.substr(0, on_disk.err.find('\n') + 1),
                  std::string("dovariz: ") + m.line + "\n");
        EXPECT_EQ(on_disk.err, plain.err);
        EXPECT_EQ(on_disk.out, "");
    }
    EXPECT_TRUE(read_file(disk.image) == before);
}

// What is refused: one line on standard error that names the image (and
// says why), nothing on standard output, status 1, and the image file as it
// was, to the byte and its permissions.
class image_refusals : public ::testing::Test {
  public: // the table of cases prepares the fixture's image
    void SetUp() override {
        if (const std::string missing = image_e2e_tools_missing(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed (tools/deps installs it)";
        work = scratch.file("work");
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        ASSERT_TRUE(write_sample_host(scratch.file("VUDIDU.EXE"), sample_host{}));
        std::string log;
        ASSERT_TRUE(make_qm_disk(scratch.native(), "disk.img", qm_layout::mbr_fat16,
                                 qm_container::raw, scratch.file("VUDIDU.EXE"), {}, disk, log))
            << log;
    }

    // The host's directory entry in the raw disk: its offset, or 0.
    uint64_t host_entry() const {
        const std::vector<uint8_t> raw = read_file(disk.raw);
        const char* name = "VUDIDU  EXE";
        for (auto at = std::search(raw.begin(), raw.end(), name, name + 11); at != raw.end();
             at = std::search(at + 1, raw.end(), name, name + 11))
            if ((at - raw.begin()) % 32 == 0) return static_cast<uint64_t>(at - raw.begin());
        return 0;
    }

    // `words` on `image` are refused, the line holding each of `says`.
    void expect_refused(const std::string& image, const std::vector<std::string>& words,
                        const std::vector<std::string>& says) {
        struct stat before_mode {};
        const bool there = stat(image.c_str(), &before_mode) == 0;
        const std::vector<uint8_t> before = read_file(image);
        std::vector<std::string> args{"--image", image};
        args.insert(args.end(), words.begin(), words.end());
        const binary_run run = run_binary(work, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("dovariz: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(image), std::string::npos) << run.err;
        for (const std::string& s : says)
            EXPECT_NE(run.err.find(s), std::string::npos) << run.err;
        EXPECT_TRUE(read_file(image) == before) << "the image changed";
        struct stat after_mode {};
        if (there) {
            ASSERT_EQ(stat(image.c_str(), &after_mode), 0);
            EXPECT_EQ(after_mode.st_mode, before_mode.st_mode);
        }
        EXPECT_FALSE(file_exists(work + "/VUDIDU.BAK"));
    }

    scratch_dir scratch;
    std::string work;
    qm_disk disk;
};

TEST_F(image_refusals, EachIsOneLineWithStatusOneAndTheImageUntouched) {
    const struct {
        const char* what;
        std::function<std::string(image_refusals&)> prepare; // the image to give
        std::vector<std::string> words;
        std::vector<std::string> says;
    } cases[] = {
        {"a dirty volume",
         [](image_refusals& t) {
             const uint64_t flag = t.disk.volume_offset + 0x25; // FAT16's dirty bit
             const uint8_t was = read_file(t.disk.image)[flag];
             EXPECT_TRUE(patch_file(t.disk.image, flag, {static_cast<uint8_t>(was | 1)}));
             return t.disk.image;
         },
         {"spring"},
         {"dirty"}},
        {"a read-only image file",
         [](image_refusals& t) {
             EXPECT_EQ(chmod(t.disk.image.c_str(), 0444), 0);
             return t.disk.image;
         },
         {"spring"},
         {"read-only"}},
        {"a qcow2 image",
         [](image_refusals& t) {
             const std::string qcow = t.scratch.file("disk.qcow2");
             EXPECT_EQ(run_shell("qemu-img convert -f raw -O qcow2 " + shell_quoted(t.disk.image) +
                                 " " + shell_quoted(qcow)),
                       0);
             return qcow;
         },
         {"show"},
         {"qcow2", "qemu-img convert -O raw"}},
        {"a differencing VHD",
         [](image_refusals& t) {
             const std::string vhd = t.scratch.file("child.vhd");
             EXPECT_EQ(run_shell("qemu-img convert -f raw -O vpc " + shell_quoted(t.disk.image) +
                                 " " + shell_quoted(vhd)),
                       0);
             const uint64_t end = read_file(vhd).size() - 512;
             for (uint64_t at : {uint64_t{0}, end}) {
                 EXPECT_TRUE(patch_file(vhd, at + 60, {0, 0, 0, 4}));
                 EXPECT_TRUE(fix_vhd_checksum(vhd, at, false));
             }
             return vhd;
         },
         {"spring"},
         {"differencing VHD"}},
        {"a disk without a FAT volume",
         [](image_refusals& t) {
             const std::string blank = t.scratch.file("blank.img");
             EXPECT_TRUE(make_empty_file(blank, 1u << 20));
             return blank;
         },
         {"spring"},
         {}},
        {"no image at the name",
         [](image_refusals& t) { return t.scratch.file("nothing.img"); },
         {"show"},
         {}},
        {"a --dir that is not there",
         [](image_refusals& t) { return t.disk.image; },
         {"--dir", "C:\\NOPE", "spring"},
         {"C:\\NOPE"}},
        {"a --dir on a drive the disk lacks",
         [](image_refusals& t) { return t.disk.image; },
         {"--dir", "E:\\QM", "show"},
         {"E:\\QM"}},
    };
    const std::vector<uint8_t> pristine = read_file(disk.image);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file_bytes(disk.image, pristine));
        ASSERT_EQ(chmod(disk.image.c_str(), 0644), 0);
        expect_refused(c.prepare(*this), c.words, c.says);
    }
}

// A host whose chain of clusters is shorter than its size is not read,
// and so not written: the lines of a host that cannot be opened, the
// damage named, and the way to mend it.
TEST_F(image_refusals, AHostLongerThanItsChainIsNotWritten) {
    const uint64_t entry = host_entry();
    ASSERT_NE(entry, 0u);
    ASSERT_TRUE(patch_file(disk.image, entry + 28, {0x00, 0x00, 0x08, 0x00})); // 512 KiB
    const std::vector<uint8_t> before = read_file(disk.image);
    const binary_run run = run_binary(work, {"--image", disk.image, "spring"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Writing changes to VUDIDU.EXE.  Please wait...\n"
                       "FATAL ERROR!  Can not find or open VUDIDU.EXE.\n");
    EXPECT_EQ(run.err, "Cannot open VUDIDU.EXE.\n"
                       "dovariz: Opening VUDIDU.EXE failed: the chain of \\QM\\VUDIDU.EXE is "
                       "shorter than its size (run fsck.fat).\n");
    EXPECT_TRUE(read_file(disk.image) == before) << "the image changed";
}

// An image without the host says where it was looked for: the DOS
// directory, and the PATH that the image's AUTOEXEC.BAT sets.
TEST_F(image_refusals, AnImageWithoutTheHostSaysWhereItLooked) {
    const std::string floppy = scratch.file("empty.ima");
    ASSERT_EQ(run_shell("mkfs.fat -C -F 12 " + shell_quoted(floppy) + " 1440"), 0);
    const std::vector<uint8_t> before = read_file(floppy);
    const binary_run run = run_binary(work, {"--image", floppy, "show"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Fatal Error!  Can not find or open VUDIDU.EXE.\n"
                       "dovariz: no VUDIDU.EXE in the current directory (A:\\ in " +
                           floppy +
                           ") or in a directory on the PATH that the image's AUTOEXEC.BAT "
                           "sets; name QM's directory with --dir, such as --dir 'C:\\QM'.\n");
    EXPECT_TRUE(read_file(floppy) == before);
}

// What a power cut in the middle of a write leaves inside an image (a torn
// record, the whole backup, the journal naming it, made by the program's own
// code through the image's services) is put back by the next command, also
// by one that only reads the host, as in a directory.
TEST_F(image_refusals, AWriteThatDidNotFinishIsPutBackByAVerbThatReads) {
    const std::vector<uint8_t> host_before = read_file(scratch.file("VUDIDU.EXE"));
    const long record_at = sample_host{}.record_at(2);
    {
        std::string error;
        std::unique_ptr<image_files> files =
            image_files::open(disk.image, image_access::read_write, error);
        ASSERT_TRUE(files) << error;
        ASSERT_EQ(files->start_in("C:\\QM"), 0) << files->last_reason();
        const int host = files->open_write("VUDIDU.EXE");
        ASSERT_GE(host, 0) << files->last_reason();
        dos_ftime stamp;
        ASSERT_EQ(files->getftime(host, &stamp), 0);
        const int backup = files->create_new("VUDIDU.BAK", 0644);
        ASSERT_GE(backup, 0) << files->last_reason();
        ASSERT_EQ(files->write(backup, host_before.data(), static_cast<long>(host_before.size())),
                  static_cast<long>(host_before.size()));
        ASSERT_EQ(files->setftime(backup, &stamp), 0);
        ASSERT_EQ(files->close(backup), 0);
        write_journal record;
        record.changed_at = record_at;
        record.changed_length = record_size;
        record.backup_size = static_cast<int64_t>(host_before.size());
        record.backup_hash =
            content_hash_of(host_before.data(), static_cast<long>(host_before.size()));
        record.host_atime = stamp.atime;
        record.host_mtime = stamp.mtime;
        store_log log;
        ASSERT_EQ(make_journal(*files, log, record), replace_result::done) << log.outcome.cause;
        std::vector<uint8_t> torn(host_before.begin() + record_at,
                                  host_before.begin() + record_at + 6);
        for (uint8_t& b : torn)
            b ^= 0x5A;
        ASSERT_EQ(files->seek(host, record_at, SEEK_SET), record_at);
        ASSERT_EQ(files->write(host, torn.data(), 6), 6);
        ASSERT_EQ(files->close(host), 0);
    }
    std::string log;
    ASSERT_TRUE(refresh_raw(disk, log)) << log;
    ASSERT_FALSE(disk_file(disk, "VUDIDU.EXE") == text_of(host_before));

    const binary_run shown = run_binary(work, {"--image", disk.image, "show"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("Color1 colours of VUDIDU.EXE"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.err, "VUDIDU.EXE was put back from VUDIDU.BAK, as it was before a write "
                         "that did not finish.\n");
    EXPECT_EQ(fsck_complaints(disk), "");
    EXPECT_TRUE(disk_file(disk, "VUDIDU.EXE") == text_of(host_before));
    EXPECT_TRUE(disk_file(disk, "VUDIDU.BAK") == "<missing>");
    EXPECT_TRUE(disk_file(disk, "DOVARIZ.JNL") == "<missing>");
}

// A read-only image is read: the verbs that only read it work on it.
TEST_F(image_refusals, AReadOnlyImageIsReadByTheVerbsThatOnlyRead) {
    ASSERT_EQ(chmod(disk.image.c_str(), 0444), 0);
    const std::vector<uint8_t> before = read_file(disk.image);
    const binary_run shown = run_binary(work, {"--image", disk.image, "show"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("Color1 colours of VUDIDU.EXE"), std::string::npos) << shown.out;
    const binary_run exported = run_binary(work, {"--image", disk.image, "export", "-"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("[Color1]"), std::string::npos) << exported.out;
    EXPECT_TRUE(read_file(disk.image) == before);
}

// An image that another program holds a lock on (an emulator with the disk
// attached) is neither written nor read: the emulator may write it at any moment.
TEST_F(image_refusals, AnImageLockedByAnotherProgramIsRefused) {
    const int fd = open(disk.image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    expect_refused(disk.image, {"spring"}, {"lock"});
    expect_refused(disk.image, {"show"}, {"lock"});
    close(fd);
    EXPECT_EQ(run_binary(work, {"--image", disk.image, "show"}).status, 0);
}

// An export never writes over the image itself, by whatever name it is
// reached: its own path, a hard link, a symbolic link (which no export
// writes through).
TEST_F(image_refusals, AnExportDoesNotWriteOverTheImage) {
    ASSERT_EQ(link(disk.image.c_str(), scratch.file("hard.img").c_str()), 0);
    ASSERT_EQ(symlink(disk.image.c_str(), scratch.file("soft.img").c_str()), 0);
    const std::vector<uint8_t> before = read_file(disk.image);
    const struct {
        std::string target;
        const char* says;
    } cases[] = {
        {disk.image, "the disk image itself; it is not overwritten"},
        {scratch.file("hard.img"), "the disk image itself; it is not overwritten"},
        {scratch.file("soft.img"), "a link: nothing is written through it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const binary_run run = run_binary(work, {"--image", disk.image, "export", c.target});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.target + ": " + c.says + ".  Nothing was exported.\n");
        EXPECT_TRUE(read_file(disk.image) == before);
    }
}

// The editor in a real terminal on QM inside an image: it shows the image's
// host and its save key writes there, not into the host in the directory
// the program runs in.
class image_editor_e2e : public end_to_end {
  protected:
    void SetUp() override {
        end_to_end::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (const std::string missing = image_e2e_tools_missing(); !missing.empty())
            GTEST_SKIP() << missing << " is not installed (tools/deps installs it)";
        std::string log;
        ASSERT_TRUE(make_qm_disk(run->term.dir().string(), "dos.img", qm_layout::mbr_fat16,
                                 qm_container::dynamic_vhd, run->host(), {}, disk, log))
            << log;
    }
    qm_disk disk;
};

TEST_F(image_editor_e2e, TheSaveKeyWritesIntoTheImage) {
    run->after_program = "sleep 20"; // a dead pane shows nothing of what was printed
    start_editor("--image " + shell_quote(disk.image));
    run->term.send_keys({"PPage"}); // Panels, Normal: foreground one step on
    ASSERT_TRUE(eventually([&] { return cell_at(34, 7).fg == xterm_of(12); }))
        << run->term.styled_text();
    run->term.send_keys({"M-o"});
    EXPECT_EQ(run->wait_for_end(), 0) << run->error_output();
    expect_terminal_given_back();
    EXPECT_TRUE(run->term.wait_for_text("VUDIDU.EXE: Color1 written.")) << run->term.text();
    EXPECT_EQ(run->error_output(), "");
    expect_nothing_written(); // in the directory it ran in

    std::string log;
    ASSERT_TRUE(refresh_raw(disk, log)) << log;
    EXPECT_EQ(fsck_complaints(disk), "");
    std::vector<uint8_t> expected = host_before;
    expected[sample_record(2)] = 0x1C;
    EXPECT_TRUE(disk_file(disk, "VUDIDU.EXE") == text_of(expected));
    EXPECT_TRUE(disk_file(disk, "VUDIDU.BAK") == "<missing>")
        << "the backup is deleted after the write";
    EXPECT_EQ(disk_file(disk, "DOVARIZ.CLR").size(), 161u);
}

const image_case image_cases[] = {
    {qm_layout::floppy_fat12, qm_container::raw},
    {qm_layout::mbr_fat16, qm_container::raw},
    {qm_layout::logical_fat32, qm_container::raw},
    {qm_layout::mbr_fat16, qm_container::fixed_vhd},
    {qm_layout::mbr_fat16, qm_container::dynamic_vhd},
};
INSTANTIATE_TEST_SUITE_P(disks, image_e2e, ::testing::ValuesIn(image_cases), case_name);

} // namespace
