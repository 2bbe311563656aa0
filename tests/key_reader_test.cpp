// The key reader between a byte source and getch: what it waits for, what a
// short wait that runs out makes of the bytes held, and the end of input.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/key_reader.h"

namespace {

// A source that plays reads in order: bytes, or a short wait that runs out.
class played_reads final : public con::byte_source {
  public:
    struct read_step {
        std::string bytes;
        bool times_out = false;
    };
    explicit played_reads(std::vector<read_step> steps) : steps_(std::move(steps)) {}

    result read(std::string& into, wait how) override {
        waits.push_back(how);
        if (next_ >= steps_.size()) return result::ended;
        const read_step& s = steps_[next_++];
        if (s.times_out) return how == wait::for_rest_of_key ? result::timed_out : result::bytes;
        into += s.bytes;
        return result::bytes;
    }
    std::vector<wait> waits;

  private:
    std::vector<read_step> steps_;
    size_t next_ = 0;
};

std::vector<int> all_bytes(con::key_reader& reader, con::byte_source& source) {
    std::vector<int> out;
    for (int i = 0; i < 64; ++i) {
        con::input_event in = reader.next(source);
        out.push_back(in.mouse ? 1000 : in.byte);
        if (in.byte == con::end_of_keys) break;
    }
    return out;
}

using wait = con::byte_source::wait;

TEST(key_reader, ALoneEscWaitsBrieflyAndIsEscWhenNothingFollows) {
    played_reads source({{"\x1b"}, {"", true}, {"[A"}});
    con::key_reader reader;
    EXPECT_EQ(all_bytes(reader, source), (std::vector<int>{27, '[', 'A', con::end_of_keys}));
    EXPECT_EQ(source.waits, (std::vector<wait>{wait::for_next_key, wait::for_rest_of_key,
                                               wait::for_next_key, wait::for_next_key}));
}

TEST(key_reader, TheRestOfAKeyThatComesInTimeMakesTheKey) {
    played_reads source({{"\x1b"}, {"[A"}, {"\x1b[<0;3;4M"}});
    con::key_options options;
    options.mouse_reports = true;
    con::key_reader reader(options);
    EXPECT_EQ(all_bytes(reader, source), (std::vector<int>{0, 72, 1000, con::end_of_keys}));
}

TEST(key_reader, HalfAKeyAtTheEndOfInputIsTakenAsItStands) {
    played_reads source({{"a\x1b[1;"}});
    con::key_reader reader;
    EXPECT_EQ(all_bytes(reader, source), (std::vector<int>{'a', con::end_of_keys}));
    EXPECT_EQ(reader.held(), 0u);
    EXPECT_FALSE(reader.faults().any());
    EXPECT_EQ(reader.next(source).byte, con::end_of_keys) << "and stays ended";
}

} // namespace
