#!/usr/bin/env python3
"""A terminal of another character set for the screen tests: runs a program on a pseudo-terminal of
the same size as this one, and recodes what passes between them: the program's output from ENCODING
to UTF-8, the keys typed from UTF-8 to ENCODING. Escape sequences are ASCII and pass unchanged.

usage: charset_relay.py ENCODING PROGRAM [ARG...]; exits with the program's status."""
import codecs
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import tty


def copy_size(fd):
    try:
        size = fcntl.ioctl(sys.stdin.fileno(), termios.TIOCGWINSZ, b"\0" * 8)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, size)
    except OSError:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))


def main():
    encoding, argv = sys.argv[1], sys.argv[2:]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
    copy_size(master)

    def resized(*_):
        copy_size(master)
        os.kill(pid, signal.SIGWINCH)

    signal.signal(signal.SIGWINCH, resized)
    tty.setraw(sys.stdin.fileno())
    from_program = codecs.getincrementaldecoder(encoding)(errors="replace")
    from_keys = codecs.getincrementaldecoder("utf-8")(errors="replace")
    while True:
        try:
            ready, _, _ = select.select([master, sys.stdin.fileno()], [], [])
        except InterruptedError:
            continue
        if master in ready:
            try:
                data = os.read(master, 4096)
            except OSError:
                break
            if not data:
                break
            os.write(sys.stdout.fileno(), from_program.decode(data).encode("utf-8"))
        if sys.stdin.fileno() in ready:
            data = os.read(sys.stdin.fileno(), 4096)
            if not data:
                break
            os.write(master, from_keys.decode(data).encode(encoding, errors="replace"))
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status >> 8)


if __name__ == "__main__":
    main()
