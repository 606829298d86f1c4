/*
 * Runs openClosedStandardStreams in a forked child for several sets of closed streams, so the test
 * program keeps its own. The child reports what it finds as bits of its exit status, which the
 * parent expects to be 0.
 */
#include "text/standard_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Compares device numbers, so the name by which the descriptor was opened does not matter.
bool isDevNull(int fd) {
    struct stat st, null;
    return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
}

// Each closed standard stream is /dev/null afterwards, an open one is left as it was, and the next
// file opened gets a number above them.
TEST(StandardStreams, TheClosedOnesAreOpenedOnDevNullAndNoFileGetsTheirNumber) {
    const std::vector<std::vector<int>> closedSets = {{}, {0}, {1}, {2}, {1, 2}, {0, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : closedSets) {
        std::string what = "closed:";
        for (int fd : closed) what += " " + std::to_string(fd);
        SCOPED_TRACE(what);
        int kept[2];
        ASSERT_EQ(pipe(kept), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // A pipe on all three streams makes one left alone recognisable later as a FIFO.
            for (int fd = 0; fd < 3; ++fd) dup2(kept[1], fd);
            for (int fd : closed) close(fd);
            close(kept[0]);
            close(kept[1]);
            openClosedStandardStreams();
            int code = 0;
            for (int fd = 0; fd < 3; ++fd) {
                const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
                struct stat st;
                if (wasClosed ? !isDevNull(fd) : fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) code |= 1 << fd;
            }
            // open takes the lowest free number, so a stream still closed would give its number to
            // this file.
            if (open("/proc/self/status", O_RDONLY) < 3) code |= 8;
            // _exit skips the exit handlers and buffered output copied from the test program.
            _exit(code);
        }
        close(kept[0]);
        close(kept[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "bit n: stream n is wrong; bit 3: a file took a stream's number";
    }
}

}  // namespace
