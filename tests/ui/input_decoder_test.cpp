// The terminal's input as events, without a terminal: bytes and the screen library's key names in,
// key and mouse events out.
#include <gtest/gtest.h>

#include <clocale>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/requirements.h"
#include "tests/ui/client_keys.h"
#include "ui/input_decoder.h"

namespace {
// What a test compares of a key event: its code, the character it types, if it types one, and the
// modifier state. Comparing whole structs makes a wrong modifier fail a test just as a wrong code
// does.
struct Key {
    ushort code = 0;
    char32_t ch = 0;
    ushort shift = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// GoogleTest finds this by its name and the argument's type and uses it to show the keys of a
// failed comparison. The stream goes back to decimal at the end, since hex would stick to later
// output.
void PrintTo(const Key& k, std::ostream* os) {
    *os << "{0x" << std::hex << k.code << ", U+" << uint32_t(k.ch) << ", shift 0x" << k.shift << std::dec << "}";
}

Key plain(ushort code) { return {code, 0, 0}; }
// Takes the expected code from modifiedKey, for combinations that the tables do not name by a
// constant of their own, such as Shift+F1.
Key with(ushort plainKey, ushort shift) { return {modifiedKey(plainKey, shift), 0, shift}; }
Key alt(char32_t c) { return {getAltCode(c), 0, kbAltShift}; }
Key typed(char32_t c, ushort code) { return {code, c, 0}; }
// For plain ASCII the key code is the character itself, except for the blank, which has kbSpace.
// Characters beyond ASCII need the form above, with their code given.
Key typed(char c) { return {c == ' ' ? kbSpace : ushort(c), char32_t(c), 0}; }

std::vector<Key> keysOf(TInputDecoder& d) {
    std::vector<Key> keys;
    TEvent e;
    // Empties the queue, so a second call returns only what came in between. An event that is not
    // a key fails the test.
    while (d.take(e)) {
        EXPECT_EQ(e.what, evKeyDown);
        keys.push_back({e.keyDown.keyCode, e.keyDown.charCode, e.keyDown.controlKeyState});
    }
    return keys;
}

// Bytes, or a key the screen library recognised (by its name).
struct Piece {
    // A piece normally fills one of the two fields. If both are set, decode hands over the name
    // first and the bytes after it.
    std::string bytes;
    std::string name = {};
};

// What the pieces give once nothing more has come.
std::vector<Key> decode(std::initializer_list<Piece> pieces) {
    TInputDecoder d;
    for (const Piece& p : pieces) {
        if (!p.name.empty()) d.putKey(p.name);
        for (char b : p.bytes) d.putByte(static_cast<unsigned char>(b));
    }
    // Tells the decoder that nothing more is coming, which settles what is still open: a lone Esc
    // becomes a key, an unfinished sequence is given up. Afterwards nothing may be waiting.
    d.expire();
    EXPECT_FALSE(d.waiting());
    return keysOf(d);
}

struct Case {
    std::string input;
    std::vector<Key> keys;
};

std::string printable(const std::string& s) {
    std::string out;
    // Unsigned, because a byte such as 0xC3 would be negative in a signed char and c >> 4 would
    // then index before the start of the digits. An Esc comes out as \x1b.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) out += char(c);
        else out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return out;
}

void expectAll(const std::vector<Case>& cases) {
    // Each case gets a decoder of its own, so no state passes from one row to the next.
    for (const Case& c : cases) EXPECT_EQ(decode({{c.input}}), c.keys) << printable(c.input);
}

// The decoder reads the bytes of a character in the locale's encoding: these tests set one.
class InputDecoder : public ::testing::Test {
protected:
    // With a null pointer setlocale only reports the current setting. The name is copied because a
    // later setlocale call may overwrite the string it returned; TearDown needs it to put the
    // setting back for the tests that follow.
    void SetUp() override { saved = std::setlocale(LC_CTYPE, nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, saved.c_str()); }
    // False when the system lacks the locale. Callers assert it, for otherwise the bytes would be
    // read in whatever encoding was set before.
    bool use(const char* locale) { return std::setlocale(LC_CTYPE, locale) != nullptr; }
    std::string saved;
};
}  // namespace

// In the xterm forms the parameter is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4. So 6 is
// 1 + 1 + 4, Ctrl+Shift. Where the keyboard has a code for the combination, as kbCtrlHome, that
// code is expected; otherwise, as for Shift+End, the plain code comes with the shift state beside
// it.
TEST_F(InputDecoder, EverySequenceOfTheVtXtermAndRxvtFormsIsOneKey) {
    ASSERT_TRUE(use("C.UTF-8"));
    expectAll({
        // VT
        {"\033[1~", {plain(kbHome)}},
        {"\033[4~", {plain(kbEnd)}},
        {"\033[2~", {plain(kbIns)}},
        {"\033[3~", {plain(kbDel)}},
        {"\033[5~", {plain(kbPgUp)}},
        {"\033[6~", {plain(kbPgDn)}},
        {"\033[11~", {plain(kbF1)}},
        {"\033[15~", {plain(kbF5)}},
        {"\033[17~", {plain(kbF6)}},
        {"\033[21~", {plain(kbF10)}},
        {"\033[23~", {plain(kbF11)}},
        {"\033[24~", {plain(kbF12)}},
        {"\033[A", {plain(kbUp)}},
        {"\033[B", {plain(kbDown)}},
        {"\033[C", {plain(kbRight)}},
        {"\033[D", {plain(kbLeft)}},
        {"\033OA", {plain(kbUp)}},
        {"\033OD", {plain(kbLeft)}},
        // xterm, with the modifier parameter: 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl+Shift
        {"\033[H", {plain(kbHome)}},
        {"\033[F", {plain(kbEnd)}},
        {"\033OH", {plain(kbHome)}},
        {"\033OF", {plain(kbEnd)}},
        {"\033OP", {plain(kbF1)}},
        {"\033OS", {plain(kbF4)}},
        {"\033[1;5H", {{kbCtrlHome, 0, kbCtrlShift}}},
        {"\033[1;2F", {{kbEnd, 0, kbShift}}},
        {"\033[1;5D", {{kbCtrlLeft, 0, kbCtrlShift}}},
        {"\033[1;6C", {{kbCtrlRight, 0, kbCtrlShift | kbShift}}},
        {"\033[1;3A", {with(kbUp, kbAltShift)}},
        {"\033[5;5~", {{kbCtrlPgUp, 0, kbCtrlShift}}},
        {"\033[3;2~", {{kbShiftDel, 0, kbShift}}},
        {"\033[1;2P", {with(kbF1, kbShift)}},
        {"\033O2P", {with(kbF1, kbShift)}},
        {"\033[15;5~", {with(kbF5, kbCtrlShift)}},
        {"\033[24;3~", {with(kbF12, kbAltShift)}},
        {"\033[Z", {{kbShiftTab, 0, kbShift}}},
        // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift; lower-case arrows
        {"\033[7~", {plain(kbHome)}},
        {"\033[8~", {plain(kbEnd)}},
        {"\033[7$", {{kbHome, 0, kbShift}}},
        {"\033[8^", {{kbCtrlEnd, 0, kbCtrlShift}}},
        {"\033[7@", {{kbCtrlHome, 0, kbCtrlShift | kbShift}}},
        {"\033[2$", {{kbShiftIns, 0, kbShift}}},
        {"\033[11^", {with(kbF1, kbCtrlShift)}},
        {"\033[a", {{kbUp, 0, kbShift}}},
        {"\033[d", {{kbLeft, 0, kbShift}}},
        {"\033Oa", {{kbCtrlUp, 0, kbCtrlShift}}},
        {"\033Oc", {{kbCtrlRight, 0, kbCtrlShift}}},
        // the Linux console's F1 to F5; the keypad in application mode
        {"\033[[A", {plain(kbF1)}},
        {"\033[[E", {plain(kbF5)}},
        {"\033OM", {plain(kbEnter)}},
        {"\033Op", {typed('0')}},
        {"\033Oy", {typed('9')}},
        {"\033Ok", {typed('+')}},
    });
}

// An octal escape ends after three digits, so "\0331" is Esc and then the digit 1. Whether Esc [
// or Esc O opens a sequence is known only from what follows: here the input ends, so they become
// Alt keys.
TEST_F(InputDecoder, EscWithAPrintableKeyIsItsAltFormAndOnlyALoneEscIsEsc) {
    ASSERT_TRUE(use("C.UTF-8"));
    expectAll({
        {"\033<", {alt('<')}},
        {"\033>", {alt('>')}},
        {"\0331", {alt('1')}},
        {"\033s", {alt(U's')}},
        {"\033S", {alt(U's')}},
        {"\033o", {alt(U'o')}},
        {"\033O", {alt(U'o')}},  // nothing came after it: no SS3 sequence
        {"\033[", {alt('[')}},
        {"\033 ", {{kbAltSpace, 0, kbAltShift}}},
        {"\033", {plain(kbEsc)}},
        {"\033\033", {plain(kbEsc), plain(kbEsc)}},
        {"\033\r", {plain(kbEsc), plain(kbEnter)}},
        {"\033\x7f", {plain(kbEsc), plain(kbBack)}},
        {"\033\xc3\xa9", {}},  // Alt+é: the keyboard has no Alt code for it
    });
    // Both characters sit on the same key of the layout, so Alt gives them one code, and a program
    // cannot tell them apart.
    EXPECT_EQ(alt('<').code, alt(',').code);  // one key of the keyboard
    EXPECT_NE(alt('<').code, alt('>').code);
    // Esc followed by a key the library already decoded: that key with Alt.
    EXPECT_EQ(decode({{"\033"}, {"", "KEY_F(10)"}}), (std::vector<Key>{with(kbF10, kbAltShift)}));
    EXPECT_EQ(decode({{"\033"}, {"", "KEY_LEFT"}}), (std::vector<Key>{with(kbLeft, kbAltShift)}));
    // Only the Esc next to the key joins it; the one before stands alone.
    EXPECT_EQ(decode({{"\033\033"}, {"", "KEY_LEFT"}}), (std::vector<Key>{plain(kbEsc), with(kbLeft, kbAltShift)}));
    // Here a bracket stands between the Esc and the key. Since a key the library decoded cannot
    // continue a byte sequence, the pending two bytes are settled as Alt+[ and the arrow stays
    // plain.
    EXPECT_EQ(decode({{"\033["}, {"", "KEY_UP"}}), (std::vector<Key>{alt('['), plain(kbUp)}));
}

// Each sequence is followed by an "a", which must come out as itself: if the decoder gave up too
// early, leftover parameters would be typed as text, and if too late, the "a" would be swallowed.
// The one with 40 digits shows that length alone does not end a sequence early.
TEST_F(InputDecoder, AnUnknownSequenceIsDroppedWholeAndTheNextKeyActs) {
    ASSERT_TRUE(use("C.UTF-8"));
    expectAll({
        {"\033[Ia", {typed('a')}},      // focus
        {"\033[?1;2ca", {typed('a')}},  // a private parameter
        {"\033[<0;5;3ka", {typed('a')}},
        {"\033[99~a", {typed('a')}},
        {"\033[1;5Xa", {typed('a')}},
        {"\033[" + std::string(40, '1') + "~a", {typed('a')}},
        {"\033[1;5", {}},                             // the rest never came
        {"\033[1\ra", {plain(kbEnter), typed('a')}},  // a byte that is in no sequence ends it and acts
    });
}

// A bad byte must not take the next one with it: after 0xC3 an "a" cannot continue the character,
// so the 0xC3 goes and the "a" is typed. Some literals are split in two because a hex escape takes
// in all hex digits that follow, and "\xc3a" would be a single escape.
TEST_F(InputDecoder, AByteThatStartsOrContinuesNoCharacterIsDroppedAlone) {
    ASSERT_TRUE(use("C.UTF-8"));
    expectAll({
        {"\xf5\033[21~", {plain(kbF10)}},
        {"\xf5\033", {plain(kbEsc)}},
        {"\xf5\033\033[21~", {with(kbF10, kbAltShift)}},  // the Esc kept: Esc and a key are that key with Alt
        {"\xc3"
         "a",
         {typed('a')}},
        {"\xc3\033s", {alt(U's')}},
        {"\xff\xfe"
         "b",
         {typed('b')}},
        {"\xe2\x82", {}},  // its rest never came
        {"\xc3\xa9", {typed(U'é', 0x82)}},
        {"\xe2\x82\xac", {typed(U'€', 0)}},  // no code-page-437 byte: the character alone
        {"a", {typed('a')}},
        {" ", {typed(' ')}},
        {"\t", {plain(kbTab)}},
        {"\r", {plain(kbEnter)}},
        {"\n", {plain(kbEnter)}},
        {"\x7f", {plain(kbBack)}},
        {"\x08", {plain(kbBack)}},
        {"\x19", {plain(kbCtrlY)}},
        {"\x01", {}},
    });
}

// The same byte means different things: 0xF5 starts nothing in UTF-8 but is a whole letter in ISO
// 8859-2. In the C locale bytes above 0x7F are no characters, so both bytes of a UTF-8 "é" are
// dropped and only the "a" remains.
TEST_F(InputDecoder, TheBytesOfACharacterAreReadInTheLocalesEncoding) {
    requireLocale("hu_HU.ISO-8859-2");
    ASSERT_TRUE(use("hu_HU.ISO-8859-2"));
    expectAll({{"\xf5", {typed(U'ő', 0)}}, {"\xe9", {typed(U'é', 0x82)}}, {"\xfb", {typed(U'ű', 0)}}});
    ASSERT_TRUE(use("C"));
    expectAll({{"\xe9"
                "a",
                {typed('a')}},
               {"\xc3\xa9"
                "a",
                {typed('a')}}});
}

// The names are those of ncurses, where function keys are numbered on through the modifiers in
// steps of 12: 13 is 12 + 1, Shift+F1, and 34 is 24 + 10, Ctrl+F10. In names such as kDN3 and
// kHOM5 the digit is xterm's modifier, 3 for Alt and 5 for Ctrl. A name with no key for it yields
// nothing. No locale is set, as no bytes are read.
TEST_F(InputDecoder, KeysTheLibraryRecognisedKeepTheirShifts) {
    struct Named {
        const char* name;
        std::vector<Key> keys;
    };
    const Named cases[] = {
        {"KEY_HOME", {plain(kbHome)}},
        {"KEY_SLEFT", {{kbLeft, 0, kbShift}}},
        {"KEY_SR", {{kbUp, 0, kbShift}}},
        {"kHOM5", {{kbCtrlHome, 0, kbCtrlShift}}},
        {"kLFT5", {{kbCtrlLeft, 0, kbCtrlShift}}},
        {"kNXT5", {{kbCtrlPgDn, 0, kbCtrlShift}}},
        {"kUP", {{kbUp, 0, kbShift}}},
        {"kDN3", {with(kbDown, kbAltShift)}},
        {"KEY_F(1)", {plain(kbF1)}},
        {"KEY_F(12)", {plain(kbF12)}},
        {"KEY_F(13)", {with(kbF1, kbShift)}},
        {"KEY_F(34)", {with(kbF10, kbCtrlShift)}},
        {"KEY_BTAB", {{kbShiftTab, 0, kbShift}}},
        {"KEY_ENTER", {plain(kbEnter)}},
        {"KEY_BACKSPACE", {plain(kbBack)}},
        {"KEY_A1", {typed('7')}},
        {"kpADD", {typed('+')}},
        {"kxIN", {}},
        {"KEY_F(0)", {}},
    };
    for (const Named& c : cases) EXPECT_EQ(decode({{"", c.name}}), c.keys) << c.name;
}

TEST_F(InputDecoder, WaitsForTheRestOfASequenceOrCharacterOnlyWhileItCanStillCome) {
    ASSERT_TRUE(use("C.UTF-8"));
    TInputDecoder d;
    TEvent e;
    // After each of these bytes a longer sequence is still possible, so take must hold back:
    // handing out Esc or Alt+[ now would break the Home key apart.
    for (const char* part : {"\033", "[", "1"}) {
        d.putByte(static_cast<unsigned char>(*part));
        EXPECT_TRUE(d.waiting()) << part;
        EXPECT_FALSE(d.take(e));
    }
    // The final byte completes the key at once, with no call to expire, so a whole sequence costs
    // the user no delay. The same goes for the second byte of the "é" below.
    d.putByte('~');
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(keysOf(d), std::vector<Key>{plain(kbHome)});
    d.putByte(0xC3);
    EXPECT_TRUE(d.waiting());
    d.putByte(0xA9);
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(keysOf(d), std::vector<Key>{typed(U'é', 0x82)});
    // Nothing follows the Esc, and only the expired wait turns it into a key.
    d.putByte(0x1B);
    d.expire();
    EXPECT_EQ(keysOf(d), std::vector<Key>{plain(kbEsc)});
}

TEST_F(InputDecoder, MouseReportsBecomePressesMovesReleasesAndDoubleClicks) {
    TInputDecoder d;
    // A report says what changed, not what is held: pressed, released and clicked are sets of
    // buttons. The decoder has to keep the held buttons itself, from one report to the next.
    auto report = [](int x, int y, long long t, uchar pressed, uchar released = 0, uchar clicked = 0,
                     bool moved = false) {
        TMouseReport r;
        r.where = {x, y};
        r.timeMs = t;
        r.pressed = pressed;
        r.released = released;
        r.clicked = clicked;
        r.moved = moved;
        return r;
    };
    struct Step {
        TMouseReport report;
        std::vector<std::tuple<ushort, uchar, bool>> events;  // what, buttons, double click
    };
    // The steps share one decoder, so their order and times matter. The press at 1100 is no double
    // click, though only 100 ms after the first, since it is in another cell. The click at 1200 is
    // one, and the click at 1300 is not: a double click uses up its pair. A click reported whole
    // becomes a press and a release.
    const Step steps[] = {
        {report(4, 2, 1000, mbLeftButton), {{evMouseDown, mbLeftButton, false}}},
        {report(5, 2, 1010, 0, 0, 0, true), {{evMouseMove, mbLeftButton, false}}},
        {report(5, 2, 1020, 0, mbLeftButton), {{evMouseUp, 0, false}}},
        {report(5, 2, 1030, 0, 0, 0, true), {}},  // a move with no button held is nothing
        {report(5, 2, 1100, mbLeftButton), {{evMouseDown, mbLeftButton, false}}},
        {report(5, 2, 1110, 0, mbLeftButton), {{evMouseUp, 0, false}}},
        {report(5, 2, 1200, 0, 0, mbLeftButton), {{evMouseDown, mbLeftButton, true}, {evMouseUp, 0, false}}},
        {report(5, 2, 1300, 0, 0, mbLeftButton), {{evMouseDown, mbLeftButton, false}, {evMouseUp, 0, false}}},
        {report(9, 9, 2000, mbLeftButton), {{evMouseDown, mbLeftButton, false}}},
        {report(9, 9, 2010, mbRightButton), {{evMouseDown, mbLeftButton | mbRightButton, false}}},
        {report(9, 9, 2020, 0, mbLeftButton | mbRightButton), {{evMouseUp, 0, false}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        d.putMouse(steps[i].report);
        std::vector<std::tuple<ushort, uchar, bool>> got;
        TEvent e;
        // Takes all events before comparing, so that a surplus event fails the step it came from
        // and does not spill into the next one.
        while (d.take(e)) {
            EXPECT_EQ(e.mouse.where, steps[i].report.where);
            got.emplace_back(e.what, e.mouse.buttons, e.mouse.doubleClick);
        }
        EXPECT_EQ(got, steps[i].events) << "step " << i;
    }
    // Esc and then a click: the Esc is alone.
    d.putByte(0x1B);
    // The report settles the waiting Esc without a call to expire, and the queue keeps the order:
    // first the key, then the press.
    d.putMouse(report(1, 1, 5000, mbLeftButton));
    TEvent e;
    ASSERT_TRUE(d.take(e));
    EXPECT_EQ(e.keyDown.keyCode, kbEsc);
    ASSERT_TRUE(d.take(e));
    EXPECT_EQ(e.what, evMouseDown);
}

namespace {
// Like decode, but for bytes alone, and it keeps the whole events, so that mouse and key input can
// be checked in one sequence.
std::vector<TEvent> eventsOf(const std::string& bytes) {
    TInputDecoder d;
    for (char b : bytes) d.putByte(static_cast<unsigned char>(b));
    d.expire();
    std::vector<TEvent> events;
    TEvent e;
    while (d.take(e)) events.push_back(e);
    return events;
}

void expectEvents(const std::string& bytes, const std::vector<ExpectedEvent>& expected) {
    std::vector<TEvent> got = eventsOf(bytes);
    // A fatal check, because the loop below indexes both lists by the same number. It leaves only
    // this function; the calling test goes on with its next row.
    ASSERT_EQ(got.size(), expected.size()) << printable(bytes);
    for (size_t i = 0; i < got.size(); ++i) {
        const ExpectedEvent& e = expected[i];
        EXPECT_EQ(got[i].what, e.what) << printable(bytes) << " event " << i;
        if (e.what == evKeyDown) {
            EXPECT_EQ((Key{got[i].keyDown.keyCode, got[i].keyDown.charCode, got[i].keyDown.controlKeyState}),
                      (Key{e.keyCode, e.charCode, e.shift}))
                << printable(bytes) << " event " << i;
        } else {
            EXPECT_EQ(got[i].mouse.where, e.where) << printable(bytes) << " event " << i;
            // For a mouse event the expected shift field holds the buttons, which is why it is
            // compared here with another member than in the key branch.
            EXPECT_EQ(got[i].mouse.buttons, uchar(e.shift)) << printable(bytes) << " event " << i;
            EXPECT_EQ(got[i].mouse.wheel, e.wheel) << printable(bytes) << " event " << i;
        }
    }
}
}  // namespace

TEST_F(InputDecoder, WhatEachTerminalClientSendsIsTheKeyItMeans) {
    ASSERT_TRUE(use("C.UTF-8"));
    // The traces put the client's name beside the escaped bytes in a failure message, since
    // different clients may send the same bytes.
    for (const TerminalClient& client : terminalClients()) {
        SCOPED_TRACE(client.name);
        for (const KeyRow& row : client.rows) expectEvents(row.bytes, row.events);
    }
    for (const KeyRow& row : commonRows()) expectEvents(row.bytes, row.events);
    // The same mouse actions are run in both encodings, SGR's decimal numbers and the older single
    // bytes, and must give equal events.
    for (const char* form : {"\033[<", "\033[M"}) {
        SCOPED_TRACE(printable(form));
        for (const KeyRow& row : mouseRows(form)) expectEvents(row.bytes, row.events);
    }
}

TEST_F(InputDecoder, MouseReportsInEveryFormCarryTheirButtonPlaceAndWheel) {
    ASSERT_TRUE(use("C.UTF-8"));
    // Positions are sent counted from 1 and become events counted from 0, so 10;5 is the cell 9,
    // 4. In this form the final letter tells a press, M, from a release, m. In the old form each
    // number is a byte with 32 added: 0xA1 is 161, and 161 - 32 - 1 = 128. The rxvt form adds 32
    // to the button only, where 35 - 32 = 3 stands for a release.
    expectEvents("\033[<2;10;5M\033[<2;10;5m",
                 {mouseOf(evMouseDown, {9, 4}, mbRightButton), mouseOf(evMouseUp, {9, 4}, 0)});
    expectEvents("\033[<1;1;1M\033[<1;1;1m",
                 {mouseOf(evMouseDown, {0, 0}, mbMiddleButton), mouseOf(evMouseUp, {0, 0}, 0)});
    // A wide screen: SGR reports columns past 223, the old form cannot.
    expectEvents("\033[<0;300;2M\033[<0;300;2m",
                 {mouseOf(evMouseDown, {299, 1}, mbLeftButton), mouseOf(evMouseUp, {299, 1}, 0)});
    // The old form's bytes above 0x7F are positions, not characters.
    expectEvents(std::string("\033[M ") + char(0xA1) + "!", {mouseOf(evMouseDown, {128, 0}, mbLeftButton)});
    // rxvt's decimal form.
    expectEvents("\033[32;5;3M\033[35;5;3M",
                 {mouseOf(evMouseDown, {4, 2}, mbLeftButton), mouseOf(evMouseUp, {4, 2}, 0)});
    // A move with no button held (any-motion reports), sideways wheels and buttons past the third: nothing.
    expectEvents("\033[<35;5;3M\033[<66;5;3M\033[<128;5;3M", {});
    // Ctrl and Shift held with the left button: still the left button.
    expectEvents("\033[<16;5;3M", {mouseOf(evMouseDown, {4, 2}, mbLeftButton)});
    // Esc just before a click stands alone.
    expectEvents("\033\033[<0;5;3M", {keyOf(kbEsc), mouseOf(evMouseDown, {4, 2}, mbLeftButton)});
}

// The bytes Esc [ 2 0 look like the start of the end mark until another Esc follows. They must
// then be given back as text, less the Esc, which is a control: hence "[", "2" and "0" after the
// "ő". Pasted keys carry kbPaste in their shift state, so a receiver can tell them from typed
// ones.
TEST_F(InputDecoder, APasteIsTypedTextThatEndsAtItsMarkOrWhenNothingMoreComes) {
    ASSERT_TRUE(use("C.UTF-8"));
    // Its characters in the locale's encoding, its controls dropped, the end mark split anywhere.
    expectEvents("\033[200~\xc5\x91\t\x7f\033\033[20\033[201~", {{evKeyDown, 0, U'ő', kbPaste, {}, 0},
                                                                 {evKeyDown, ushort('['), U'[', kbPaste, {}, 0},
                                                                 typedChar('2', kbPaste),
                                                                 typedChar('0', kbPaste)});
    TInputDecoder d;
    for (char b : std::string("\033[200~ab")) d.putByte(static_cast<unsigned char>(b));
    // Text that has arrived does not end a paste; the decoder still waits for the mark. While it
    // does, waitMs answers with the paste's own limit, not with the 25 passed in.
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(d.waitMs(25), TInputDecoder::pasteWaitMs);
    // The end never came: the paste is over, and keys act again.
    d.expire();
    EXPECT_FALSE(d.waiting());
    d.putByte('\r');
    std::vector<Key> keys = keysOf(d);
    // The queue was not emptied before, so the two pasted letters come first and Enter is third.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2], plain(kbEnter));
    // A byte that is no character in a paste is made known.
    d.putByte(0x1B);
    for (char b : std::string("[200~\xff\033[201~")) d.putByte(static_cast<unsigned char>(b));
    // Asking also resets the flag, so the second call is false until another byte is dropped.
    EXPECT_TRUE(d.takeDropped());
    EXPECT_FALSE(d.takeDropped());
}
