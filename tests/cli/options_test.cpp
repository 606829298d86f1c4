// The command line's words: what each way of writing them makes, and the one line said otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/clock_time.h"
#include "cli/options.h"

namespace {

// What one parse gave: the returned verdict, the line that was filled in and the error text. The
// table test below looks into `line` only when `ok` is true.
struct Parsed {
    bool ok;
    CommandLine line;
    std::string error;
};

// Lays the words out as main would receive them. They come by value because argv needs writable
// characters, and `words` owns those until the parser has returned.
Parsed parse(std::vector<std::string> words) {
    // The program's name has to go in before the pointers are collected. Inserting at the front
    // moves the strings, and a short string keeps its characters inside the object, so pointers
    // taken earlier would no longer point at their words.
    words.insert(words.begin(), "zevlon7");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // argv ends with a null pointer that the count leaves out, as in main: for {"ports"} the count
    // is 2 and argv holds three pointers.
    argv.push_back(nullptr);
    Parsed p;
    p.ok = parseCommandLine(int(words.size()), argv.data(), p.line, p.error);
    return p;
}

using Action = CommandLine::Action;

}  // namespace

TEST(CommandLineOptions, EachWayOfWritingThemMakesItsCommandOrItsError) {
    struct Case {
        std::vector<std::string> words;
        std::string error;  // empty: accepted
        Action action = Action::run;
        std::string command = "", file = "", port = "";
    };
    // Members a row leaves out keep the defaults above. The rows also settle which word wins: help
    // over version, and an unknown option over the command after it. An error about an option
    // gives its full name without the value, so `--fo=1` is reported as `--force`. An accepted
    // port is expected back as it was typed, `com3` and not `COM3`.
    const Case cases[] = {
        {{"--help"}, "", Action::help},
        {{"send", "-h"}, "", Action::help},
        {{"-V"}, "", Action::version},
        {{"--version", "--help"}, "", Action::help},
        {{"--frob"}, "ismeretlen kapcsoló: --frob"},
        {{"--frob=1", "send", "a.dat"}, "ismeretlen kapcsoló: --frob"},
        {{"--force=yes", "read", "a.dat"}, "nem kap értéket a kapcsoló: --force"},
        {{"read", "a.dat", "--fo=1"}, "nem kap értéket a kapcsoló: --force"},
        {{"list", "--unit=no"}, "nem kap értéket a kapcsoló: --unit"},
        {{"--version=2"}, "nem kap értéket a kapcsoló: --version"},
        {{"ports"}, "", Action::run, "ports"},
        {{"ports", "x"}, "ports: fölösleges argumentum: x"},
        {{"ports", "--port", "COM1"}, "ports: nem érvényes kapcsoló: --port"},
        {{"-x", "send", "a.dat"}, "ismeretlen kapcsoló: -x"},
        {{"send", "a.dat", "--port"}, "hiányzik a kapcsoló értéke: --port"},
        {{"clock", "--at"}, "hiányzik a kapcsoló értéke: --at"},
        {{}, "hiányzik a parancs"},
        {{"--port", "COM2"}, "hiányzik a parancs"},
        {{"write", "a.dat"}, "ismeretlen parancs: write"},
        {{"send"}, "send: hiányzik a file neve"},
        {{"check", "a.dat", "b.dat"}, "check: fölösleges argumentum: b.dat"},
        {{"clock", "now"}, "clock: fölösleges argumentum: now"},
        {{"list", "a.dat", "--unit"}, "list: fölösleges argumentum: a.dat"},
        {{"list"}, "list: hiányzik a file neve"},
        {{"send", "--force", "a.dat"}, "send: nem érvényes kapcsoló: --force"},
        {{"read", "a.dat", "--csv"}, "read: nem érvényes kapcsoló: --csv"},
        {{"list", "a.dat", "--at", "2026-12-24 10:00"}, "list: nem érvényes kapcsoló: --at"},
        {{"send", "a.dat", "-p", "COM5"},
         "hibás port: COM5 (COM1-COM4, az eszköz útvonala /-rel, vagy rfc2217://GÉP:PORT, tcp://GÉP:PORT)"},
        {{"send", "a.dat", "-p", "ttyUSB0"},
         "hibás port: ttyUSB0 (COM1-COM4, az eszköz útvonala /-rel, vagy rfc2217://GÉP:PORT, tcp://GÉP:PORT)"},
        {{"send", "a.dat", "--port="}, "hiányzik a kapcsoló értéke: --port"},
        {{"send", "a.dat"}, "", Action::run, "send", "a.dat"},
        {{"--port=com3", "check", "b.dat"}, "", Action::run, "check", "b.dat", "com3"},
        {{"read", "-f", "c.dat", "-p", "./unit"}, "", Action::run, "read", "c.dat", "./unit"},
        {{"list", "--unit", "--csv", "--port", "/dev/ttyUSB0"}, "", Action::run, "list", "", "/dev/ttyUSB0"},
        {{"send", "--", "-odd.dat"}, "", Action::run, "send", "-odd.dat"},
        // A port on the network, checked whole: each fault is named after the address.
        {{"clock", "-p", "rfc2217://kazan.example:2000"}, "", Action::run, "clock", "", "rfc2217://kazan.example:2000"},
        {{"read", "x.dat", "--port=tcp://[fd00::7]:4001"}, "", Action::run, "read", "x.dat", "tcp://[fd00::7]:4001"},
        {{"clock", "-p", "telnet://kazan:23"},
         "hibás port: telnet://kazan:23: ismeretlen címfajta (rfc2217:// vagy tcp://)"},
        {{"clock", "-p", "tcp://kaz_an:23"},
         "hibás port: tcp://kaz_an:23: hibás gépnév vagy IP-cím (IPv6 cím [ ] között)"},
        {{"clock", "-p", "tcp://::1:23"}, "hibás port: tcp://::1:23: hibás gépnév vagy IP-cím (IPv6 cím [ ] között)"},
        {{"clock", "-p", "tcp://kazan"}, "hibás port: tcp://kazan: hiányzik a TCP port száma"},
        {{"clock", "-p", "rfc2217://kazan:70000"}, "hibás port: rfc2217://kazan:70000: hibás TCP port szám (1-65535)"},
        {{"clock", "-p", "tcp://kazan:2000/x"}, "hibás port: tcp://kazan:2000/x: fölösleges szöveg a port száma után"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& w : c.words) shown += " " + w;
        SCOPED_TRACE("zevlon7" + shown);
        Parsed p = parse(c.words);
        // The verdict and the message must agree: refusing words without a message fails the row,
        // and so does accepting them with text left in `error`.
        EXPECT_EQ(p.ok, c.error.empty());
        EXPECT_EQ(p.error, c.error);
        if (!p.ok) continue;
        EXPECT_EQ(p.line.action, c.action);
        // Help and version rows end here, so what `send -h` leaves in the command and the file is
        // not pinned down.
        if (c.action != Action::run) continue;
        EXPECT_EQ(p.line.command, c.command);
        EXPECT_EQ(p.line.file, c.file);
        EXPECT_EQ(p.line.port, c.port);
    }
}

// The table above compares no flags, so they are checked here, including that `force` stays off
// when other flags are given.
TEST(CommandLineOptions, FlagsGoWithTheirCommands) {
    Parsed read = parse({"read", "--force", "c.dat"});
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.line.force);
    Parsed list = parse({"list", "--csv", "--unit"});
    ASSERT_TRUE(list.ok);
    EXPECT_TRUE(list.line.unit && list.line.csv && !list.line.force);
    Parsed clock = parse({"clock", "--at", "2028-02-29 23:59"});
    ASSERT_TRUE(clock.ok);
    // An assertion and not an expectation, because the weekday check dereferences `at`.
    ASSERT_TRUE(clock.line.at);
    EXPECT_EQ(clock.line.at->tm_wday, 2);  // a Tuesday
    EXPECT_FALSE(parse({"clock"}).line.at);
}

TEST(ClockTime, TakesACalendarDateAndATimeOfTheDayOnly) {
    struct Case {
        const char* text;
        bool ok;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, weekday = 0;
    };
    // Each refused row departs from the accepted form in one way. 2000 is a leap year, being
    // divisible by 400, while 2026 is not, so only the first has a 29 February. Dates such as
    // 2026-04-31 matter because mktime would quietly turn them into 1 May instead of refusing
    // them.
    const Case cases[] = {
        {"2026-12-27 18:05", true, 2026, 12, 27, 18, 5, 0},  // a Sunday
        {"2026-12-28 00:00", true, 2026, 12, 28, 0, 0, 1},
        {"2000-02-29 23:59", true, 2000, 2, 29, 23, 59, 2},
        {"2026-02-29 10:00", false},
        {"2026-13-01 10:00", false},
        {"2026-04-31 10:00", false},
        {"2026-12-24 24:00", false},
        {"2026-12-24 10:60", false},
        {"2026-12-24 9:05", false},
        {"2026-12-24T10:05", false},
        {"2026-12-24 10:05:00", false},
        {"26-12-24 10:05", false},
        {"2026-12-24 +1:05", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<std::tm> t = parseClockTime(c.text);
        // Stops the whole test at the first wrong verdict, so past the next line `t` holds a value
        // the row meant to accept.
        ASSERT_EQ(t.has_value(), c.ok);
        if (!t) continue;
        // std::tm counts years from 1900 and months from 0: December 2026 is held as 126 and 11.
        EXPECT_EQ(t->tm_year + 1900, c.year);
        EXPECT_EQ(t->tm_mon + 1, c.month);
        EXPECT_EQ(t->tm_mday, c.day);
        EXPECT_EQ(t->tm_hour, c.hour);
        EXPECT_EQ(t->tm_min, c.minute);
        // The text names no weekday, so this value has to be worked out from the date; 0 is
        // Sunday.
        EXPECT_EQ(t->tm_wday, c.weekday);
    }
}
