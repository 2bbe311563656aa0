// The mouse in the console: the key decoder reads the terminal's mouse
// reports (and only while they are on), the screen in front answers an event
// with key bytes that getch hands out before any key typed after it, and a
// screen that closes gives the mouse back to the one under it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "support/key_reading.h"

namespace {

// One input for a single decoder call, and how much of it that call must claim. Bytes past the
// used count stay for the next call, so a count too high would swallow a key and one too low would
// turn the tail of a report into typing.
struct framing_case {
    const char* name;
    bool reports; // the terminal's mouse reports are on
    std::string input;
    // The same prefix of a report gives two results: with more to come the decoder waits and uses
    // nothing, without it the bytes must be used up, or the caller would be offered them again and
    // again.
    bool more;   // more input may follow
    size_t used; // 0: wait for more
    bool mouse;  // the bytes used are one report
    // Empty for a report and for a dropped sequence alike; the mouse flag is what tells those two
    // apart.
    std::vector<uint8_t> dos;
};

// The counts follow from the two forms. An SGR report runs from ESC [ < to a closing M or m, here
// 10 bytes, and an x behind it is left over. An X10 report has a fixed length, ESC [ M and three
// raw bytes, so a 0x7f among those is data and no key. The overlong input has 44 bytes, of which
// one call takes 32. With reports off ESC [ M is 3 bytes long and the three behind it remain as
// input.
const framing_case framing_cases[] = {
    {"SGR press", true, "\x1b[<0;12;5M", true, 10, true, {}},
    {"SGR release, a key after it", true, "\x1b[<0;12;5mx", true, 10, true, {}},
    {"SGR wheel with Shift", true, "\x1b[<69;100;40M", false, 13, true, {}},
    {"SGR not yet whole", true, "\x1b[<0;12", true, 0, false, {}},
    {"SGR cut off", true, "\x1b[<0;12", false, 7, false, {}},
    {"SGR ended by another letter: a sequence like any", true, "\x1b[<0;1xA", true, 7, false, {}},
    {"SGR longer than any report: passed over",
     true,
     "\x1b[<" + std::string(40, '1') + "M",
     true,
     32,
     false,
     {}},
    {"X10 press", true, "\x1b[M !!", true, 6, true, {}},
    {"X10 bytes that look like keys", true, "\x1b[M#\x7f\x7f", true, 6, true, {}},
    {"X10 not yet whole", true, "\x1b[M !", true, 0, false, {}},
    {"X10 cut off", true, "\x1b[M !", false, 5, false, {}},
    {"keys stay keys", true, "\x1b[A", true, 3, false, {0, 72}},
    {"a lone Esc waits as before", true, "\x1b", true, 0, false, {}},
    {"reports off: an SGR report is dropped", false, "\x1b[<0;12;5M", true, 10, false, {}},
    {"reports off: ESC [ M is taken as ever", false, "\x1b[M !!", true, 3, false, {}},
};

TEST(console_mouse, TheDecoderFramesMouseReportsOnlyWhileTheyAreOn) {
    for (const framing_case& c : framing_cases) {
        SCOPED_TRACE(c.name);
        con::key_options options;
        options.mouse_reports = c.reports;
        con::decoded_key k = con::decode_key(c.input, c.more, options);
        EXPECT_EQ(k.used, c.used);
        EXPECT_EQ(k.mouse, c.mouse);
        EXPECT_EQ(k.dos, c.dos);
    }
}

TEST(console_mouse, ReportsCutByReadsAnywhereAreFramedAlike) {
    const std::string input = "\x1b[<0;12;5M"
                              "a"
                              "\x1b[M !!"
                              "\x1b[<64;3;4M\x1b[<0;12;5m"
                              "b";
    con::key_options options;
    options.mouse_reports = true;
    // Sizes from one byte to the whole input put a cut between any two neighbouring bytes at least
    // once, inside a report as well as between two. The release counts among the four reports
    // although it leads to no action.
    for (size_t chunk = 1; chunk <= input.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        key_reading r = read_keys(input, chunk, options);
        EXPECT_EQ(r.mouse_reports, 4u);
        EXPECT_EQ(r.dos, (std::vector<uint8_t>{'a', 'b'}));
        EXPECT_EQ(r.taken, input.size());
    }
}

// What each report stands for: a press of the first button or a turn of the
// wheel, at its 1-based terminal position, with Shift (4) and Ctrl (16);
// everything else comes to nothing, and is still no key.
struct event_case {
    const char* name;
    std::string input;
    std::optional<con::mouse_event> event;
};

using kind = con::mouse_event::kind;
// The button number is a sum: 64 marks the wheel, 32 motion, and 4, 8 and 16 are Shift, Alt and
// Ctrl. So 20 is the first button with 4 + 16, 68 is wheel up with 4, and 81 is 64 + 1 + 16, wheel
// down with Ctrl. X10 sends each number plus 32 as one byte: q is 113 and gives 81, 0x7f gives
// column 95, and 0xff gives row 223, which needs the byte read as unsigned. A space as column
// gives 0, which is before the first column.
const event_case event_cases[] = {
    {"SGR press", "\x1b[<0;12;5M", con::mouse_event{kind::press, 12, 5, false, false}},
    {"SGR press with Shift and Ctrl", "\x1b[<20;7;8M",
     con::mouse_event{kind::press, 7, 8, true, true}},
    {"SGR press with Alt", "\x1b[<8;7;8M", con::mouse_event{kind::press, 7, 8, false, false}},
    {"SGR wheel up with Shift", "\x1b[<68;100;40M",
     con::mouse_event{kind::wheel_up, 100, 40, true, false}},
    {"SGR wheel down with Ctrl", "\x1b[<81;3;4M",
     con::mouse_event{kind::wheel_down, 3, 4, false, true}},
    {"SGR release", "\x1b[<0;12;5m", std::nullopt},
    {"SGR second button", "\x1b[<1;12;5M", std::nullopt},
    {"SGR third button", "\x1b[<2;12;5M", std::nullopt},
    {"SGR drag", "\x1b[<32;12;5M", std::nullopt},
    {"SGR motion without a button", "\x1b[<35;12;5M", std::nullopt},
    {"SGR wheel sideways", "\x1b[<66;12;5M", std::nullopt},
    {"SGR eighth button", "\x1b[<128;12;5M", std::nullopt},
    {"SGR column 0", "\x1b[<0;0;5M", std::nullopt},
    {"SGR a parameter short", "\x1b[<0;12M", std::nullopt},
    {"SGR a parameter too many", "\x1b[<0;12;5;1M", std::nullopt},
    {"X10 press", "\x1b[M !!", con::mouse_event{kind::press, 1, 1, false, false}},
    {"X10 release", "\x1b[M#!!", std::nullopt},
    {"X10 wheel up", "\x1b[M`+,", con::mouse_event{kind::wheel_up, 11, 12, false, false}},
    {"X10 wheel up with Shift", "\x1b[Md!!", con::mouse_event{kind::wheel_up, 1, 1, true, false}},
    {"X10 wheel down with Ctrl, far out", "\x1b[Mq\x7f\xff",
     con::mouse_event{kind::wheel_down, 95, 223, false, true}},
    {"X10 column 0", "\x1b[M \x20!", std::nullopt},
    {"X10 button byte below 32", "\x1b[M\x10!!", std::nullopt},
};

TEST(console_mouse, TheDecoderReadsWhatEachReportStandsFor) {
    con::key_options options;
    options.mouse_reports = true;
    for (const event_case& c : event_cases) {
        SCOPED_TRACE(c.name);
        // Each report here is closed, so it must be used to its last byte even though no more
        // input follows. A release or a drag still sets the mouse flag and just carries no event.
        con::decoded_key k = con::decode_key(c.input, false, options);
        EXPECT_EQ(k.used, c.input.size());
        EXPECT_TRUE(k.mouse);
        EXPECT_TRUE(k.dos.empty());
        EXPECT_EQ(k.mouse_action, c.event);
    }
}

// The reader hands the events on in order, and the keys as ever, however the
// reads cut the reports.
TEST(console_mouse, TheReaderHandsOnEventsInOrderWhereverReadsCut) {
    // Four reports but three events, as the release stands for nothing. ESC [ A at the end shares
    // its first two bytes with a report, so a read that stops after ESC [ must not settle which of
    // the two it is.
    const std::string input = "\x1b[<0;12;5M"
                              "a"
                              "\x1b[Mq\x7f\xff"
                              "\x1b[<68;3;4M\x1b[<0;12;5m"
                              "\x1b[A";
    con::key_options options;
    options.mouse_reports = true;
    const std::vector<con::mouse_event> events = {{kind::press, 12, 5, false, false},
                                                  {kind::wheel_down, 95, 223, false, true},
                                                  {kind::wheel_up, 3, 4, true, false}};
    for (size_t chunk = 1; chunk <= input.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        key_reading r = read_keys(input, chunk, options);
        EXPECT_EQ(r.events, events);
        EXPECT_EQ(r.dos, (std::vector<uint8_t>{'a', 0, 72}));
        EXPECT_FALSE(r.stalled || r.overran || r.malformed);
    }
}

// Presenter and key source are set through free functions and refer to local variables of a test,
// so they must not stay in use once its body has returned.
class console_mouse_queue : public ::testing::Test {
  protected:
    void SetUp() override { con::reset(); }
    void TearDown() override { con::reset(); }
};

TEST_F(console_mouse_queue, AnEventsKeysComeBeforeTheKeysTypedAfterIt) {
    con::mouse_event seen;
    con::mouse_target target([&](const con::mouse_event& e) {
        seen = e;
        return std::vector<int>{0, 73};
    });
    // The first request finds no typed key, so the 0 and 73 that getch returns can come from
    // nowhere but the event. Behind the a the source answers -1, its end, which getch turns into
    // 27.
    std::vector<int> source = {con::no_key, 'a'};
    size_t next = 0;
    int shown = 0;
    con::set_presenter([&](const con::model&) { ++shown; });
    con::set_key_source([&] {
        // The index is 0 during the first request alone, so one event is sent, from inside the
        // wait for a key.
        if (next == 0) con::mouse({con::mouse_event::kind::wheel_up, 34, 7, true, false});
        return next < source.size() ? source[next++] : -1;
    });
    EXPECT_EQ(con::getch(), 0);
    EXPECT_EQ(seen.x, 34);
    EXPECT_TRUE(seen.shift);
    EXPECT_EQ(shown, 2) << "shown again after the event, before its keys";
    EXPECT_EQ(con::getch(), 73);
    EXPECT_EQ(con::getch(), 'a');
    EXPECT_EQ(con::getch(), 27) << "out of keys";
}

TEST_F(console_mouse_queue, AClosedScreenGivesTheMouseBackToTheOneUnderIt) {
    std::vector<char> answered;
    auto answer = [&](char who) {
        // The letter is captured by value because it is a parameter of the outer lambda and gone
        // by the time an event arrives. The empty answer queues no keys.
        return [&answered, who](const con::mouse_event&) {
            answered.push_back(who);
            return std::vector<int>{};
        };
    };
    con::mouse({}); // nobody answers yet
    {
        // A target has the mouse from its construction to the end of its scope. Five events are
        // sent, but the first and the last find no target alive, which leaves e, d, e.
        con::mouse_target editor(answer('e'));
        con::mouse({});
        {
            con::mouse_target dialog(answer('d'));
            con::mouse({});
        }
        con::mouse({});
    }
    con::mouse({});
    EXPECT_EQ(answered, (std::vector<char>{'e', 'd', 'e'}));
}

} // namespace
