#pragma once
// A view made of subviews: insertion order is Tab order; the last inserted lies in front.
#include "ui/view.h"

class TGroup : public TView {
public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;

    std::vector<TView*> subviews;
    TView* current = nullptr;
    // While a view with ofOverlay runs: the view that was current before it.
    TView* behindOverlay = nullptr;
    ushort endState = 0;

    void insert(TView* p);
    void remove(TView* p);
    void setCurrent(TView* p);
    // Moves the focus to the next selectable subview in insertion order (or back), wrapping.
    void selectNext(bool backwards);
    ushort execView(TView* p);
    ushort execute() override;
    void endModal(ushort command) override;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    size_t dataSize() override;
    void getData(void* rec) override;
    void setData(void* rec) override;
    bool valid(ushort command) override;
    void shutDown() override;

    // The view that reacts to a hot key in the pre- or post-process phase.
    enum Phase { phFocused, phPreProcess, phPostProcess };
    Phase phase = phFocused;

protected:
    void drawSubview(TDrawSurface& s, TView* v);
};
