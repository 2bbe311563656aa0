// Terminal key sequences as DOS key bytes.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/key_reading.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string show(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 27)
            out += "ESC ";
        else if (c < 32 || c >= 127)
            out += "\\x" + std::to_string(c) + " ";
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Decodes a whole input as it stands (nothing more to come), key after key.
bytes decode_all(std::string_view in, const con::key_options& options = {}) {
    bytes out;
    while (!in.empty()) {
        con::decoded_key k = con::decode_key(in, false, options);
        if (k.used == 0 || k.used > in.size()) {
            ADD_FAILURE() << "no progress on " << show(in);
            break;
        }
        out.insert(out.end(), k.dos.begin(), k.dos.end());
        in.remove_prefix(k.used);
    }
    return out;
}

struct key_case {
    const char* name;
    std::string input;
    bytes dos;
};

const key_case common_sequences[] = {
    // Character keys.
    {"letter", "a", {'a'}},
    {"Enter is 13", "\r", {13}},
    {"Ctrl-J is 10", "\n", {10}},
    {"Tab", "\t", {9}},
    {"Ctrl-Q arrives as a byte", "\x11", {17}},
    {"Backspace (DEL) is 8", "\x7f", {8}},
    {"Ctrl-H is 8", "\b", {8}},
    {"lone Esc", "\x1b", {27}},
    {"two characters", "xy", {'x', 'y'}},
    // Cursor keys, normal and application mode.
    {"Up CSI", "\x1b[A", {0, 72}},
    {"Down CSI", "\x1b[B", {0, 80}},
    {"Right CSI", "\x1b[C", {0, 77}},
    {"Left CSI", "\x1b[D", {0, 75}},
    {"Up SS3", "\x1bOA", {0, 72}},
    {"Left SS3", "\x1bOD", {0, 75}},
    {"Home CSI H", "\x1b[H", {0, 71}},
    {"End CSI F", "\x1b[F", {0, 79}},
    {"Home SS3", "\x1bOH", {0, 71}},
    {"End SS3", "\x1bOF", {0, 79}},
    {"Home 1~ (screen, tmux, linux)", "\x1b[1~", {0, 71}},
    {"End 4~", "\x1b[4~", {0, 79}},
    {"Home 7~ (rxvt)", "\x1b[7~", {0, 71}},
    {"End 8~ (rxvt)", "\x1b[8~", {0, 79}},
    {"Ins", "\x1b[2~", {0, 82}},
    {"Del", "\x1b[3~", {0, 83}},
    {"PgUp", "\x1b[5~", {0, 73}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"Shift-Tab", "\x1b[Z", {0, 15}},
    // Function keys.
    {"F1 SS3", "\x1bOP", {0, 59}},
    {"F2 SS3", "\x1bOQ", {0, 60}},
    {"F3 SS3", "\x1bOR", {0, 61}},
    {"F4 SS3", "\x1bOS", {0, 62}},
    {"F1 11~ (rxvt)", "\x1b[11~", {0, 59}},
    {"F4 14~ (rxvt)", "\x1b[14~", {0, 62}},
    {"F5", "\x1b[15~", {0, 63}},
    {"F6", "\x1b[17~", {0, 64}},
    {"F7", "\x1b[18~", {0, 65}},
    {"F8", "\x1b[19~", {0, 66}},
    {"F9", "\x1b[20~", {0, 67}},
    {"F10", "\x1b[21~", {0, 68}},
    {"F1 linux console", "\x1b[[A", {0, 59}},
    {"F5 linux console", "\x1b[[E", {0, 63}},
    // Modifiers: Alt gives the Alt-F codes, others leave the key as it is.
    {"Alt-F1 CSI 1;3P", "\x1b[1;3P", {0, 104}},
    {"Alt-F4 CSI 1;3S", "\x1b[1;3S", {0, 107}},
    {"Alt-F5 15;3~", "\x1b[15;3~", {0, 108}},
    {"Alt-F10 21;3~", "\x1b[21;3~", {0, 113}},
    {"Meta-F10 21;9~", "\x1b[21;9~", {0, 113}},
    {"Alt-F1 SS3 with modifier", "\x1bO3P", {0, 104}},
    {"Alt-F10 as ESC prefix (rxvt)", "\x1b\x1b[21~", {0, 113}},
    {"Alt-F2 as ESC prefix of SS3", "\x1b\x1bOQ", {0, 105}},
    {"Alt-Up", "\x1b[1;3A", {0, 72}},
    {"Ctrl-Right", "\x1b[1;5C", {0, 77}},
    {"Shift-F1 is F1", "\x1b[1;2P", {0, 59}},
    {"Ctrl-PgDn", "\x1b[6;5~", {0, 81}},
    {"Alt-Up as ESC prefix", "\x1b\x1b[A", {0, 72}},
    {"rxvt Shift-Home", "\x1b[7$", {0, 71}},
    {"rxvt Ctrl-End", "\x1b[8^", {0, 79}},
    {"rxvt Shift-Up", "\x1b[a", {0, 72}},
    {"rxvt Ctrl-Left", "\x1bOd", {0, 75}},
    {"F11", "\x1b[23~", {0, 133}},
    {"Alt-F12", "\x1b[24;3~", {0, 140}},
    // Alt with letters and digits, in either case.
    {"Alt-Q", "\x1bq", {0, 16}},
    {"Alt-P", "\x1bp", {0, 25}},
    {"Alt-A",
     "\x1b"
     "a",
     {0, 30}},
    {"Alt-L", "\x1bl", {0, 38}},
    {"Alt-Shift-L", "\x1bL", {0, 38}},
    {"Alt-Z", "\x1bz", {0, 44}},
    {"Alt-M", "\x1bm", {0, 50}},
    {"Alt-C",
     "\x1b"
     "c",
     {0, 46}},
    {"Alt-O (lower case)", "\x1bo", {0, 24}},
    {"Alt-O (upper case, cut off SS3)", "\x1bO", {0, 24}},
    {"Alt-1",
     "\x1b"
     "1",
     {0, 120}},
    {"Alt-9",
     "\x1b"
     "9",
     {0, 128}},
    {"Alt-0",
     "\x1b"
     "0",
     {0, 129}},
    // Ctrl-Enter where the terminal tells it apart.
    {"Ctrl-Enter CSI u", "\x1b[13;5u", {10}},
    {"Ctrl-Enter modifyOtherKeys", "\x1b[27;5;13~", {10}},
    {"Shift-Enter CSI u is Enter", "\x1b[13;2u", {13}},
    {"Alt-l CSI u", "\x1b[108;3u", {0, 38}},
    {"Ctrl-q CSI u", "\x1b[113;5u", {17}},
    {"plain letter CSI u", "\x1b[97u", {'a'}},
    {"Esc CSI u", "\x1b[27u", {27}},
    {"Alt-1 modifyOtherKeys", "\x1b[27;3;49~", {0, 120}},
    // Keypad in application mode.
    {"keypad Enter", "\x1bOM", {13}},
    {"keypad 7", "\x1bOw", {'7'}},
    {"keypad plus", "\x1bOk", {'+'}},
    // Keys and reports without a DOS byte are dropped whole, never leaking letters.
    {"unknown CSI ~ code", "\x1b[99~", {}},
    {"focus report", "\x1b[I", {}},
    {"mouse report SGR", "\x1b[<0;10;5M", {}},
    {"cut-off CSI", "\x1b[1;", {}},
    {"kitty functional key", "\x1b[57399u", {}},
    // Several keys in one read.
    {"burst", "\x1b[Ab\x1bOP\r", {0, 72, 'b', 0, 59, 13}},
    {"Esc Esc", "\x1b\x1b", {27, 27}},
    {"Alt-] (ESC ])", "\x1b]", {0, 27}},
    {"Alt-[ alone", "\x1b[", {0, 26}},
    {"Alt-[ before Esc", "\x1b[\x1b", {0, 26, 27}},
    {"Alt-Enter", "\x1b\r", {0, 28}},
    {"Alt-Backspace", "\x1b\x7f", {0, 14}},
    {"Alt-Tab", "\x1b\t", {0, 165}},
    {"Alt-Esc is two Escs", "\x1b\x1b\x1b", {27, 27, 27}},
    {"CSI broken by a control byte", "\x1b[1\ra", {13, 'a'}},
};

TEST(keys, CommonTerminalSequencesGiveDosBytes) {
    for (const auto& c : common_sequences)
        EXPECT_EQ(decode_all(c.input), c.dos) << c.name << ": " << show(c.input);
}

TEST(keys, Utf8InputBecomesCp437AndUnknownCharactersAreDropped) {
    const key_case cases[] = {
        {"e acute", "\xc3\xa9", {0x82}},
        {"u umlaut", "\xc3\xbc", {0x81}},
        {"pound sign", "\xc2\xa3", {0x9C}},
        {"box corner", "\xe2\x95\x94", {0xC9}},
        {"no CP437 form", "\xe2\x82\xac", {}},
        {"four-byte emoji", "\xf0\x9f\x98\x80", {}},
        {"stray continuation bytes", "\x80\x81z", {'z'}},
        {"cut-off character", "\xc3", {}},
        {"broken sequence", "\xc3z", {'z'}},
        {"Alt with a non-ASCII character gives the character", "\x1b\xc3\xa9", {0x82}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_all(c.input), c.dos) << c.name;
}

TEST(keys, WithoutUtf8TheTopBitIsMeta) {
    con::key_options meta;
    meta.utf8 = false;
    const key_case cases[] = {
        {"Meta-l", "\xec", {0, 38}},         {"Meta-o", "\xef", {0, 24}},
        {"Meta-1", "\xb1", {0, 120}},        {"Meta with punctuation", "\xbb", {0, 39}},
        {"Meta-Backspace", "\xff", {0, 14}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_all(c.input, meta), c.dos) << c.name;
}

// A prefix of a longer sequence waits for more bytes while they may follow,
// and is never taken as Esc plus letters.
TEST(keys, PrefixesWaitForMoreWhileMoreMayFollow) {
    const char* prefixes[] = {"\x1b",     "\x1b[",      "\x1b[1", "\x1b[1;",  "\x1b[21;3",
                              "\x1bO",    "\x1bO1;",    "\x1b[[", "\x1b\x1b", "\x1b\x1b[",
                              "\xe2\x95", "\x1bO;;5;3;"}; // the last: SS3 with the most parameters
    for (const char* p : prefixes) {
        con::decoded_key k = con::decode_key(p, true, {});
        EXPECT_EQ(k.used, 0u) << show(p);
        EXPECT_TRUE(k.dos.empty()) << show(p);
    }
    // Complete keys do not wait, even with more to come.
    const char* complete[] = {"a", "\x1b[A", "\x1bl", "\x1b[21~", "\x1bOP", "\xc3\xa9"};
    for (const char* c : complete)
        EXPECT_NE(con::decode_key(c, true, {}).used, 0u) << show(c);
}

TEST(keys, TerminalStringsComeFirstAndMayBeLongerThanABuiltIn) {
    // A terminal whose F1 and Home strings are unusual.
    const con::key_string extra[] = {{"\x1b[OP1", 59}, {"\x1b[@", con::scan::home}, {"x", 60}};
    con::key_options options;
    options.extra = extra;
    EXPECT_EQ(decode_all("\x1b[OP1", options), (bytes{0, 59}));
    EXPECT_EQ(decode_all("\x1b[@", options), (bytes{0, 71}));
    // One-byte strings never shadow character keys.
    EXPECT_EQ(decode_all("x", options), (bytes{'x'}));
    // Waiting for the rest of a terminal string.
    EXPECT_EQ(con::decode_key("\x1b[O", true, options).used, 0u);
    // Without the terminal strings the same bytes are something else.
    EXPECT_EQ(decode_all("\x1b[@"), bytes{});
}

TEST(keys, TerminfoTableCoversTheKeysTheProgramReads) {
    std::vector<std::string> names;
    for (const auto& k : con::terminfo_keys())
        names.push_back(k.capability);
    for (const char* needed : {"kf1", "kf10", "khome", "kend", "kpp", "knp", "kcuu1", "kcud1",
                               "kcub1", "kcuf1", "kich1", "kdch1"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
}

// Alt with each key of the main block gives the scan code the PC keyboard
// gives it (IBM PC/AT keyboard and BIOS documentation).
TEST(keys, AltScanCodesAreThoseOfThePcKeyboard) {
    const std::pair<uint8_t, int> documented[] = {
        {'q', 16},  {'p', 25},  {'[', 26},  {']', 27},  {'\r', 28}, {'a', 30},
        {'l', 38},  {';', 39},  {'\'', 40}, {'`', 41},  {'\\', 43}, {'z', 44},
        {'m', 50},  {',', 51},  {'.', 52},  {'/', 53},  {'1', 120}, {'9', 128},
        {'0', 129}, {'-', 130}, {'=', 131}, {'\b', 14}, {0x7f, 14}, {'\t', 165},
    };
    for (auto [ch, scan] : documented)
        EXPECT_EQ(con::alt_scan(ch), scan) << show(std::string(1, static_cast<char>(ch)));
    // Shift does not change the key Alt is held with.
    const std::string plain = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
    const std::string shifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
    ASSERT_EQ(plain.size(), shifted.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(con::alt_scan(static_cast<uint8_t>(shifted[i])),
                  con::alt_scan(static_cast<uint8_t>(plain[i])))
            << shifted[i];
    // Every printable character is on some key; nothing else is.
    for (int c = 0; c < 256; ++c) {
        bool on_a_key = (c > ' ' && c < 127) || c == '\b' || c == '\t' || c == '\r' || c == 127;
        EXPECT_EQ(con::alt_scan(static_cast<uint8_t>(c)) != 0, on_a_key) << c;
    }
}

// The whole Alt table through the decoder, in every form terminals send it:
// an ESC prefix, the top bit (Meta), and CSI u with the Alt modifier.
TEST(keys, EveryAltKeyOfTheTableDecodes) {
    std::set<int> codes;
    con::key_options meta;
    meta.utf8 = false;
    for (const con::alt_key& k : con::alt_keys()) {
        const bytes expected{0, k.scan};
        codes.insert(k.scan);
        for (char ch : {k.plain, k.shifted}) {
            if (ch == 0) continue;
            const std::string prefixed = std::string("\x1b") + ch;
            EXPECT_EQ(decode_all(prefixed), expected) << show(prefixed);
            const std::string top_bit(1, static_cast<char>(ch | 0x80));
            EXPECT_EQ(decode_all(top_bit, meta), expected) << show(top_bit);
            const std::string csi_u =
                "\x1b[" + std::to_string(static_cast<unsigned char>(ch)) + ";3u";
            EXPECT_EQ(decode_all(csi_u), expected) << show(csi_u);
        }
    }
    EXPECT_EQ(codes.size(), con::alt_keys().size()) << "one scan code per key";
}

// The keys as the terminal reader gets them, bytes arriving `chunk` at a
// time; checks that every call makes progress, every byte is taken, and no
// more than one read beyond the longest key is held.
bytes decode_as_read(std::string_view all, size_t chunk, const con::key_options& options = {}) {
    key_reading r = read_keys(all, chunk, options);
    EXPECT_FALSE(r.stalled || r.overran) << "no progress";
    EXPECT_LE(r.most_held, chunk + 64);
    EXPECT_EQ(r.taken, all.size()) << "every byte taken";
    return r.dos;
}

bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes times(size_t n, const bytes& b) {
    bytes out;
    for (size_t i = 0; i < n; ++i)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::string times(size_t n, std::string_view s) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

struct long_case {
    const char* name;
    std::string input;
    bytes dos;
    bool utf8 = true;
};

// Runs `body` on a thread with a small stack: a decoder whose depth grew with
// its input would overflow it at once.
void on_small_stack(void (*body)()) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* b) -> void* {
                      reinterpret_cast<void (*)()>(b)();
                      return nullptr;
                  },
                  reinterpret_cast<void*>(body)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

void decode_long_inputs() {
    const std::string esc = "\x1b";
    std::string noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245 + 12345;
        const char alphabet[] = "\x1b\x1b\x1b[[O;1~\xe2\x95\x94\xc3"
                                "a\r";
        noise += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    const long_case cases[] = {
        {"60,000 Esc bytes are 60,000 Esc keys", times(60000, esc), times(60000, bytes{27})},
        {"a run of Esc before an arrow: one Alt prefix at most", times(5000, esc) + "[A",
         times(4998, bytes{27}) + bytes{0, 72}},
        {"Esc runs between letters", times(3, times(2000, esc) + "x"),
         times(3, times(1998, bytes{27}) + bytes{0, 45})},
        {"5,000 cut-off CSI introducers are Alt-[", times(5000, esc + "["),
         times(5000, bytes{0, 26})},
        {"5,000 cut-off SS3 introducers are Alt-O", times(5000, esc + "O"),
         times(5000, bytes{0, 24})},
        {"a CSI of 20,000 parameters is one unknown sequence",
         esc + "[" + times(10000, "1;") + "A" + "x", bytes{'x'}},
        {"a CSI just over the limit ends at its final byte",
         esc + "[" + std::string(40, '1') + "~z", bytes{'z'}},
        {"Linux console introducers without their letter", times(3000, esc + "[["), bytes{}},
        {"10,000 UTF-8 lead bytes", std::string(10000, '\xe2') + "a", bytes{'a'}},
        {"UTF-8 characters cut one byte short", times(3000, "\xe2\x95") + "\xe2\x95\x94",
         bytes{0xC9}},
        {"four-byte leads", std::string(10000, '\xf0') + "\r", bytes{13}},
        {"Meta runs of Esc with the top bit", std::string(10000, '\x9b'), bytes{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con::key_options options;
        options.utf8 = c.utf8;
        for (size_t chunk : {size_t{256}, size_t{4096}, c.input.size()}) {
            bytes got = decode_as_read(c.input, chunk, options);
            EXPECT_TRUE(got == c.dos)
                << "chunk " << chunk << ": " << got.size() << " bytes, not " << c.dos.size();
        }
    }
    // Random mixes of the same bytes: every byte taken, whatever the reads.
    EXPECT_EQ(decode_as_read(noise, 256), decode_as_read(noise, noise.size()));
}

// Floods as a paste brings them: constant stack, every byte taken, the keys
// they stand for; the same whatever size the reads have.
TEST(keys, LongHostileInputsDecodeOnASmallStack) {
    on_small_stack(decode_long_inputs);
}

// Wherever a read ends, the keys are those of the whole input. An SS3 key
// with the most parameters it holds was taken as Alt-O when a read ended just
// before its final byte, and as that key when the byte came in the same read.
TEST(keys, ReadsEndingAnywhereGiveTheKeysOfTheWholeInput) {
    const long_case cases[] = {
        {"SS3 with the most parameters after Esc Esc (Meta)",
         "\x01\x1b\x1b\x1bO;;5;3;u\xe4",
         {1, 27, 27, '5', 0, 32},
         false},
        {"SS3 Alt-F1 with the most parameters", "\x1bO001;03Px", {0, 104, 'x'}},
        {"SS3 with one parameter too many is Alt-O", "\x1bO;;;;;;;P",
         bytes{0, 24} + times(7, bytes{';'}) + bytes{'P'}},
        {"Alt prefix on SS3 with the most parameters", "\x1b\x1bO;;;;;;Q", {0, 105}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con::key_options options;
        options.utf8 = c.utf8;
        for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, c.input.size()})
            EXPECT_EQ(decode_as_read(c.input, chunk, options), c.dos) << "chunk " << chunk;
    }
}

// The first key of input decoded from each of its beginnings with more to
// come must be the key of the whole input, a wait, or (for an overlong
// sequence) the part passed over so far. Returns what went wrong, or nothing.
std::string cut_fault(std::string_view input, const con::key_options& options) {
    const con::decoded_key whole = con::decode_key(input, false, options);
    for (size_t held = 1; held <= input.size(); ++held) {
        const con::decoded_key k = con::decode_key(input.substr(0, held), true, options);
        if (k.used == 0) {
            if (held <= 64) continue;
            return "waits on " + std::to_string(held) + " bytes";
        }
        const bool passing_over_long = k.in_long_sequence && k.used == held && k.dos.empty() &&
                                       whole.dos.empty() && whole.used >= held;
        if (passing_over_long || (k.used == whole.used && k.dos == whole.dos &&
                                  k.in_long_sequence == whole.in_long_sequence))
            return "";
        return "cut after " + std::to_string(held) + " bytes it gives another key";
    }
    return "";
}

// The rule the reader relies on, over pseudo-random mixes of the bytes every
// key form is made of and runs of parameters: at every key of the input, a
// key taken while more may follow is the key the whole input goes on with,
// and waiting holds no more than the longest key.
TEST(keys, AKeyTakenWhileMoreMayFollowIsTheKeyOfTheWholeInput) {
    const char alphabet[] = "\x1b\x1b\x1b[[OO;1~u$^@AHPZajw<\xe2\x95\xc3\xa9\xe4\r\x7f";
    const con::key_string terminal[] = {{"\x1b[OP1", 59}, {"\x1bO;x", 60}};
    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return seed >> 16;
    };
    int faults = 0;
    for (int n = 0; n < 5000 && faults < 10; ++n) {
        std::string input;
        for (size_t length = 1 + next() % 80; input.size() < length;) {
            if (next() % 4) {
                input += alphabet[next() % (sizeof alphabet - 1)];
            } else {
                for (size_t run = next() % 40; run > 0; --run)
                    input += "0123456789;:"[next() % 12];
            }
        }
        con::key_options options;
        options.utf8 = next() % 2;
        options.in_long_sequence = next() % 4 == 0;
        if (next() % 3 == 0) options.extra = terminal;
        for (std::string_view rest = input; !rest.empty();) {
            if (std::string fault = cut_fault(rest, options); !fault.empty()) {
                ADD_FAILURE() << show(rest) << ": " << fault;
                ++faults;
            }
            const con::decoded_key k = con::decode_key(rest, false, options);
            ASSERT_GT(k.used, 0u);
            rest.remove_prefix(k.used);
            options.in_long_sequence = k.in_long_sequence;
        }
    }
}

} // namespace
