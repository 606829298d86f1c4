// Times the file dialog on a folder of 100,000 program files: opening it (reading, sorting and the
// first screen) and paging through the whole list; prints one table.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "ui/tv.h"

namespace {

using Clock = std::chrono::steady_clock;
// Names carry six digits, so name order equals number order for up to 1,000,000 files;
// listsEveryFile relies on that.
constexpr int fileCount = 100000;

// A screen that is never shown and gives no events: the dialog is driven by its own handlers.
class NoTerminal : public TTerminal {
public:
    TPoint screenSize() const override { return {80, 25}; }
    bool hasColors() const override { return true; }
    void readEvent(TEvent& event, int) override { event = TEvent{}; }
    long long clockMs() const override { return 0; }
    void flush(const TScreenBuffer&) override {}
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The files are made in a shuffled order, so that the directory's own order is not the names'.
void makeFiles(const std::filesystem::path& dir) {
    std::vector<int> order(fileCount);
    for (int i = 0; i < fileCount; ++i) order[size_t(i)] = i;
    unsigned seed = 12345;
    // Shuffles from the top down: place i is swapped with one of 0 to i, so each number stays in
    // the list exactly once. The fixed seed gives the same order in every run, and the unsigned
    // arithmetic wraps round and keeps the index from going negative.
    for (int i = fileCount - 1; i > 0; --i) {
        seed = seed * 1103515245 + 12345;
        std::swap(order[size_t(i)], order[size_t(seed % unsigned(i + 1))]);
    }
    for (int i : order) {
        char name[32];
        std::snprintf(name, sizeof name, "p%06d.dat", i);
        // An empty file is enough, as only names are compared. One that cannot be made is passed
        // over here and shows up later as a wrong count in listsEveryFile.
        int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
    }
}

TEvent key(ushort code) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = code;
    return e;
}

// Every file, in name order, then the parent.
bool listsEveryFile(const TFileList& list) {
    if (list.range() != fileCount + 1) return false;
    for (int i = 0; i < fileCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%06d.dat", i);
        if (list.list[size_t(i)].name != name) return false;
    }
    return list.list.back().name == "..";
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    bool header = !(argc > 2 && std::string(argv[2]) == "--no-header");
    auto dir = std::filesystem::temp_directory_path() / ("zv-file-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    makeFiles(dir);
    // The dialog is given a bare *.dat mask, so the folder has to be the current one before it is
    // built.
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    NoTerminal terminal;
    TApplication app(terminal, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    BenchRow open{"file dialog, 100,000 files: open (ms)", {}, "median <= 50"};
    BenchRow page{"file dialog, 100,000 files: PgDn (ms)", {}, ""};
    BenchRow whole{"file dialog, 100,000 files: every page (ms)", {}, ""};
    bool complete = true;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto* d = new TFileDialog("*.dat", "File betöltés", "~F~ile név:", fdOKButton, 0);
        TProgram::deskTop->insert(d);
        d->select();
        app.redraw();
        open.values.push_back(millisecondsSince(start));
        // Checked after the time is taken, so comparing 100,000 names is not counted as opening.
        complete = complete && listsEveryFile(*d->fileList);

        d->fileList->select();
        auto allStart = Clock::now();
        std::vector<double> pages;
        // Ends with the focus on the last entry, the parent at index 100,000; every PgDn must
        // therefore move the focus, or the loop would not end.
        while (d->fileList->focused < d->fileList->range() - 1) {
            auto pageStart = Clock::now();
            TEvent e = key(kbPgDn);
            d->handleEvent(e);
            app.redraw();
            pages.push_back(millisecondsSince(pageStart));
        }
        // One value a run: the median of that run's pages, while whole gets the time of all of
        // them together.
        page.values.push_back(median(pages));
        whole.values.push_back(millisecondsSince(allStart));
        TObject::destroy(d);
    }
    // One incomplete run is enough to fail the row, however fast the openings were.
    open.ok = median(open.values) <= 50 && complete;
    if (!complete) open.goal += ", every file";

    if (header) printHeader();
    for (const BenchRow& r : {open, page, whole}) printRow(r);
    // Leaves the folder before it is deleted.
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(dir);
    return 0;
}
