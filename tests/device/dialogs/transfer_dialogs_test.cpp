/*
 * Checks the dialogs shown before a transfer and the box shown when one fails. Each dialog is
 * built, tested for the size, focus and buttons they share, rendered to text for its own wording,
 * and destroyed by the test. The error box is reached by a real sendDate call on a line scripted
 * to fail, so its text is the one the transfer code reports.
 */
#include <gtest/gtest.h>

#include "device/dialogs/transfer_dialogs.h"
#include "tests/device/scripted_line.h"
#include "tests/support/recording_host.h"
#include "ui/message_box.h"
#include "ui/render.h"
#include "ui/text.h"
#include "ui/tv.h"

namespace {

// The text at `column` of dialog row `row`; the 40 x 9 dialog is drawn centred, at (20,8).
std::u32string cells(const std::vector<std::string>& screen, int row, int column, int width) {
    return fromUtf8(screen[size_t(8 + row)]).substr(size_t(20 + column), size_t(width));
}

// Gives the buttons in subview order; the shape check relies on it to tell the first, cmOK, from
// the second, cmCancel.
std::vector<TButton*> buttonsOf(TDialog& d) {
    std::vector<TButton*> buttons;
    for (TView* v : d.subviews)
        if (auto* b = dynamic_cast<TButton*>(v)) buttons.push_back(b);
    return buttons;
}

void expectCommonShape(TDialog* d, const char* title) {
    EXPECT_EQ(d->size.x, 40);
    EXPECT_EQ(d->size.y, 9);
    EXPECT_EQ(d->flags, 0);
    EXPECT_EQ(d->options & ofCentered, ofCentered);
    std::vector<TButton*> buttons = buttonsOf(*d);
    // Ends this helper before the indexing below can run past the list; the calling test still
    // goes on.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(d->current, buttons[0]);
    EXPECT_EQ(buttons[0]->command, cmOK);
    EXPECT_EQ(buttons[1]->command, cmCancel);
    EXPECT_EQ(buttons[0]->flags & bfDefault, 0);
    EXPECT_EQ(buttons[1]->flags & bfDefault, 0);
    std::vector<std::string> screen = renderLines(*d);
    EXPECT_NE(screen[8].find(title), std::string::npos) << screen[8];
    // Six letters centred on 14 cells begin at (14 - 6) / 2 = 4.
    EXPECT_EQ(cells(screen, 6, 23, 14).find(U"Vissza"), 4u);
}

}  // namespace

TEST(TransferDialogs, TheDateDialogShowsTheSnapshot) {
    std::tm sunday{};
    // Years count from 1900 and months from 0, so this is 27 December 2026. The one-digit hour and
    // minute make the zero padding of 09:07 visible.
    sunday.tm_year = 126;
    sunday.tm_mon = 11;
    sunday.tm_mday = 27;
    sunday.tm_wday = 0;
    sunday.tm_hour = 9;
    sunday.tm_min = 7;
    TDialog* d = sendDateDialog(dateSnapshotOf(sunday));
    expectCommonShape(d, "Dátum letöltése");
    std::vector<std::string> screen = renderLines(*d);
    EXPECT_EQ(cells(screen, 2, 12, 15), U"Aktuális dátum:");
    EXPECT_EQ(cells(screen, 4, 5, 30), U"2026.12.27  Vasárnap     09:07");
    EXPECT_EQ(cells(screen, 6, 2, 14).find(U"Letölt"), 4u);
    TObject::destroy(d);
}

TEST(TransferDialogs, TheProgramDialogsCentreTheirTwoLines) {
    TDialog* send = sendProgramsDialog();
    expectCommonShape(send, "Programok letöltése");
    std::vector<std::string> screen = renderLines(*send);
    // 19 characters in 32 cells leave 13 over: 6 go to the left and the odd one to the right.
    EXPECT_EQ(cells(screen, 2, 4, 32), U"      Programok letöltése       ");
    EXPECT_EQ(cells(screen, 3, 4, 32), U"          a mikrogépbe          ");
    TObject::destroy(send);

    TDialog* read = readProgramsDialog();
    expectCommonShape(read, "Programok beolvasása");
    screen = renderLines(*read);
    EXPECT_EQ(cells(screen, 2, 4, 32), U"      Programok beolvasása      ");
    EXPECT_EQ(cells(screen, 3, 4, 32), U"         a mikrogépböl          ");
    EXPECT_EQ(cells(screen, 6, 2, 14).find(U"Beolvas"), 3u);
    TObject::destroy(read);
}

// The communication-error box for an adapter named by udev: the cause on its third line, whole.
TEST(CommunicationErrorBox, ShowsTheCauseUnderALongDevice) {
    ScriptedLine line;
    RecordingHost host;
    line.failure = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4E5-if00-port0: nincs ilyen eszköz";
    ASSERT_FALSE(sendDate(DateSnapshot{}, line, host));
    ASSERT_EQ(host.messages.size(), 1u);
    TDialog* box = messageBoxDialog(host.messages[0].text, host.messages[0].options);
    std::string shown;
    for (const std::string& row : renderLines(*box)) shown += row + "\n";
    TObject::destroy(box);
    // The path is shortened from its front, so that its distinguishing end and the cause stay
    // together on one row.
    EXPECT_NE(shown.find("...5-if00-port0: nincs ilyen eszköz"), std::string::npos) << shown;
}
