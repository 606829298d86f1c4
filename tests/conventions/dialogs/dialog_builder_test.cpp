#include "conventions/dialogs/dialog_builder.h"

#include <gtest/gtest.h>

#include <new>

#include "text/utf8.h"

namespace {

// A control that counts how many of its kind are alive.
struct Counted : TStaticText {
    explicit Counted(int& alive) : TStaticText(TRect(1, 1, 5, 2), "x"), alive(alive) { ++alive; }
    ~Counted() override { --alive; }
    int& alive;
};

}  // namespace

TEST(BuildDialog, GivesTheStyledDialogWithWhatWasInserted) {
    int alive = 0;
    TDialog* d = buildDialog(TRect(20, 5, 60, 14), "Cím", [&](TDialog* dialog) { dialog->insert(new Counted(alive)); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(toUtf8(d->title), "Cím");
    EXPECT_EQ(d->flags & (wfMove | wfClose), 0);
    EXPECT_NE(d->options & ofCentered, 0);
    EXPECT_EQ(alive, 1);
    TObject::destroy(d);
    EXPECT_EQ(alive, 0);
}

// Memory that runs out while the controls go in leaves no half dialog to run: the builder gives null,
// which the dialog host takes as cmCancel, and what it had made is gone.
TEST(BuildDialog, RunningOutOfMemoryOnTheWayGivesNullAndLeavesNothing) {
    int alive = 0;
    TDialog* d = buildDialog(TRect(20, 5, 60, 14), "Cím", [&](TDialog* dialog) {
        dialog->insert(new Counted(alive));
        dialog->insert(new Counted(alive));
        throw std::bad_alloc();
    });
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(alive, 0);
}
