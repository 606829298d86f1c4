#include "tools/help_outputs.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Short whatever the output's name, and hidden from a listing.
constexpr std::string_view temporaryName = ".zevlon7-helpc-XXXXXX";
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The file a chain of symbolic links leads to, which need not exist; nothing for a loop.
std::optional<fs::path> linkTarget(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = path.parent_path() / next;  // an absolute link replaces the whole path
    }
    return std::nullopt;
}

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// A file by its device and inode; a name not there yet by its folder's and its own name.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string newName;
    bool operator==(const FileIdentity&) const = default;
};

struct Destination {
    FileIdentity identity;
    std::optional<struct stat> existing;
};

std::optional<Destination> destinationOf(const std::string& name, std::optional<OutputCheck>& problem) {
    const std::optional<fs::path> target = linkTarget(name);
    struct stat st;
    if (!target) {
        problem = OutputCheck::notWritable;
    } else if (stat(target->c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) problem = OutputCheck::notRegularFile;
        return Destination{{st.st_dev, st.st_ino, {}}, st};
    } else if (errno != ENOENT) {
        problem = OutputCheck::notWritable;
    } else if (const std::string file = target->filename(); file.empty() || file == "." || file == "..") {
        problem = OutputCheck::notRegularFile;
    } else if (stat(folderOf(*target).c_str(), &st) == 0) {
        return Destination{{st.st_dev, st.st_ino, file}, std::nullopt};
    } else {
        problem = OutputCheck::notWritable;
    }
    return std::nullopt;
}

// The temporaries that exist now, for the signal handler to remove; changed only with the signals
// held back, so the handler never sees one half changed.
constexpr size_t maxOutputs = 4;
std::string pending[maxOutputs];

void removePending(int signal) {
    for (const std::string& path : pending)
        if (!path.empty()) unlink(path.c_str());
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Holds the ending signals back while the temporaries change, and puts the handlers back at the end.
class SignalGuard {
public:
    SignalGuard() {
        struct sigaction remove {};
        remove.sa_handler = removePending;
        remove.sa_flags = SA_NODEFER;
        for (size_t k = 0; k < std::size(endingSignals); ++k) {
            sigaction(endingSignals[k], nullptr, &previous[k]);
            // A signal the caller ignores (as nohup does) does not end the program here either.
            if (previous[k].sa_handler != SIG_IGN) sigaction(endingSignals[k], &remove, nullptr);
        }
        sigemptyset(&ending);
        for (int s : endingSignals) sigaddset(&ending, s);
    }
    ~SignalGuard() {
        for (size_t k = 0; k < std::size(endingSignals); ++k) sigaction(endingSignals[k], &previous[k], nullptr);
    }
    void hold() { sigprocmask(SIG_BLOCK, &ending, nullptr); }
    void release() { sigprocmask(SIG_UNBLOCK, &ending, nullptr); }

private:
    struct sigaction previous[std::size(endingSignals)];
    sigset_t ending;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The temporary takes the old file's owner where that may be given, and its mode after the owner,
// since a change of owner clears the set-id bits.
bool fill(int fd, const std::optional<struct stat>& old, std::string_view contents) {
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0 && errno != EPERM) return false;
    if (fchmod(fd, old ? old->st_mode & 07777 : newFileMode()) != 0) return false;
    return writeAll(fd, contents) && fsync(fd) == 0;
}

struct Staged {
    fs::path target;
    std::string temporary;
};

class Writer {
public:
    ~Writer() { discard(); }
    bool stage(const OutputFile& output);
    std::optional<size_t> commit();

private:
    void discard();

    SignalGuard signals;
    std::vector<Staged> staged;
};

bool Writer::stage(const OutputFile& output) {
    const std::optional<fs::path> target = linkTarget(output.name);
    if (!target || staged.size() == maxOutputs) return false;
    struct stat st;
    std::optional<struct stat> old;
    if (stat(target->c_str(), &st) == 0) old = st;
    std::string temporary = (folderOf(*target) / temporaryName).string();

    signals.hold();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
        pending[staged.size()] = temporary;
        staged.push_back({*target, temporary});
    }
    signals.release();
    if (fd < 0) return false;
    const bool filled = fill(fd, old, output.contents);
    return close(fd) == 0 && filled;
}

// Renamed all at once as far as the ending signals go.
std::optional<size_t> Writer::commit() {
    signals.hold();
    std::optional<size_t> failed;
    size_t k = 0;
    for (; k < staged.size(); ++k) {
        if (rename(staged[k].temporary.c_str(), staged[k].target.c_str()) != 0) {
            failed = k;
            break;
        }
        pending[k].clear();
    }
    staged.erase(staged.begin(), staged.begin() + std::ptrdiff_t(k));
    discard();
    signals.release();
    return failed;
}

void Writer::discard() {
    signals.hold();
    for (Staged& s : staged) unlink(s.temporary.c_str());
    staged.clear();
    for (std::string& path : pending) path.clear();
    signals.release();
}

}  // namespace

const char* outputCheckText(OutputCheck check) {
    switch (check) {
    case OutputCheck::isSource: return "is the source itself; it is not overwritten";
    case OutputCheck::isEarlierOutput: return "is the help file as well; the symbols need a file of their own";
    case OutputCheck::notRegularFile: return "is not a regular file; it is not written";
    case OutputCheck::notWritable: return "cannot be written";
    }
    return "cannot be written";
}

std::optional<OutputProblem> checkOutputs(const struct stat& source, const std::vector<std::string>& names) {
    const FileIdentity sourceIdentity{source.st_dev, source.st_ino, {}};
    std::vector<FileIdentity> earlier;
    for (size_t k = 0; k < names.size(); ++k) {
        std::optional<OutputCheck> problem;
        const std::optional<Destination> destination = destinationOf(names[k], problem);
        if (destination) {
            const FileIdentity& identity = destination->identity;
            if (identity == sourceIdentity) return OutputProblem{k, OutputCheck::isSource};
            if (std::find(earlier.begin(), earlier.end(), identity) != earlier.end())
                return OutputProblem{k, OutputCheck::isEarlierOutput};
        }
        if (problem) return OutputProblem{k, *problem};
        // The file is replaced, not written into, but one its owner made read-only stays as it is.
        if (destination->existing && faccessat(AT_FDCWD, names[k].c_str(), W_OK, AT_EACCESS) != 0)
            return OutputProblem{k, OutputCheck::notWritable};
        earlier.push_back(destination->identity);
    }
    return std::nullopt;
}

std::optional<size_t> writeOutputs(const std::vector<OutputFile>& outputs) {
    Writer writer;
    for (size_t k = 0; k < outputs.size(); ++k)
        if (!writer.stage(outputs[k])) return k;
    if (const std::optional<size_t> failed = writer.commit()) return failed;
    for (const OutputFile& output : outputs) {
        // The new names are there; a folder that cannot be synced does not undo that.
        const std::optional<fs::path> target = linkTarget(output.name);
        const int fd = target ? open(folderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (fd < 0) continue;
        fsync(fd);
        close(fd);
    }
    return std::nullopt;
}
