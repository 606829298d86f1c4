#pragma once
// The three standard streams every program of the project starts with.

// Opens each of standard input, output and error that is closed on /dev/null. A program started
// with one closed (`2>&-`, from cron or a launcher) would otherwise give that number to the next
// device or file it opens, and a message meant for the user would go into it. Called first in main.
void openClosedStandardStreams();
