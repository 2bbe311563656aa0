#include "app/file_services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/mistakes.h"
#include "colour/words.h"
#include "dos_image/image_files.h"
#include "dos_posix/posix_files.h"
#include "find/shown_names.h"

namespace {

// The first words of the commands that never look at the host, and of
// those that only read it (shot draws the host's colours).
const char* const no_host_words[] = {"--help", "-h", "--version", "?", "schemes", "gallery"};
const char* const reading_words[] = {"show", "export", "history", "shot"};

template <size_t N> bool one_of(const std::string& word, const char* const (&words)[N]) {
    for (const char* w : words)
        if (same_ignoring_case(word, w)) return true;
    return false;
}

// A line without the full stops and the line end at its end, so that more
// can follow it.
std::string sentence_of(std::string line) {
    while (!line.empty() && (line.back() == '.' || line.back() == '\n'))
        line.pop_back();
    return line;
}

} // namespace

host_use host_use_of(const std::vector<std::string>& words) {
    if (words.empty()) return host_use::write; // the editor
    if (one_of(words[0], no_host_words)) return host_use::none;
    if (one_of(words[0], reading_words)) return host_use::read;
    return host_use::write;
}

std::unique_ptr<dos_files> choose_file_services(const run_options& options, host_use use,
                                                std::string& refusal) {
    refusal.clear();
    if (!options.has_image() || use == host_use::none) return std::make_unique<posix_files>();
    // A command that reads the host may still write: a write that did not
    // finish is put back first, as in a directory. It is opened to write
    // too, and to read alone only when the image cannot be written.
    std::unique_ptr<image_files> image =
        image_files::open(options.image, image_access::read_write, refusal);
    if (!image && use == host_use::read)
        image = image_files::open(options.image, image_access::read_only, refusal);
    if (!image) {
        refusal = sentence_of(refusal);
        return nullptr;
    }
    if (!options.dir.empty() && image->start_in(options.dir) != 0) {
        const std::string why =
            image->last_reason().empty() ? std::strerror(errno) : image->last_reason();
        refusal = "--dir " + shown_dos_path(options.dir) + " names no directory in " +
                  image_shown(options.image) + ": " + shown_dos_path(sentence_of(why));
        return nullptr;
    }
    return image;
}

run_start start_run(int argc, char** argv) {
    run_start start;
    const std::vector<std::string> words(argv + 1, argv + argc);
    run_options options;
    std::string problem;
    const size_t taken = take_run_options(words, options, problem);
    if (!problem.empty()) {
        explain_mistake(words);
        print_usage(stderr);
        start.status = usage_status;
        return start;
    }
    const std::vector<std::string> rest(words.begin() + static_cast<long>(taken), words.end());
    start.files = choose_file_services(options, host_use_of(rest), problem);
    if (!start.files) {
        std::fprintf(stderr, "dovariz: %s.\n", problem.c_str());
        std::fflush(stderr);
        start.status = 1;
        return start;
    }
    start.argv.push_back(argv[0]);
    for (int i = static_cast<int>(taken) + 1; i < argc; ++i)
        start.argv.push_back(argv[i]);
    start.argv.push_back(nullptr);
    return start;
}
