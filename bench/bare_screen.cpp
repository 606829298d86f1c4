// The yardstick of the start-up and key measures: the least an ncursesw program does to draw one
// full 80 x 25 screen in colour (a menu row, a shaded background, a status row), and then to echo
// what is typed into the status row (Backspace takes the last character back) until Ctrl+Q.
#include <curses.h>
#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(0);
    start_color();
    init_pair(1, COLOR_BLACK, COLOR_WHITE);
    init_pair(2, COLOR_BLUE, COLOR_WHITE);
    attrset(COLOR_PAIR(1));
    mvaddstr(0, 0, "  Menu   File   Table   Unit   Port   Quit                                       ");
    attrset(COLOR_PAIR(2));
    for (int y = 1; y < LINES - 1; ++y)
        for (int x = 0; x < COLS; ++x) mvaddwstr(y, x, L"\u2593");
    attrset(COLOR_PAIR(1));
    mvaddstr(LINES - 1, 0, " F1-Help  F2-Save  F3-Load  F4-Table  F9-Menu  F10-Quit                         ");
    refresh();
    const int start = 60;
    int x = start;
    for (int c; (c = getch()) != ERR && c != 'Q' - '@';) {
        if (c == KEY_BACKSPACE || c == 0x7F) {
            if (x > start) mvaddch(LINES - 1, --x, ' ');
        } else if (c >= ' ' && c < 0x7F && x < COLS - 1) {
            mvaddch(LINES - 1, x++, chtype(c));
        }
        refresh();
    }
    endwin();
    return 0;
}
