#pragma once
// The base of every view: a rectangle in its owner, state and options, drawing and events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/event.h"
#include "ui/screen_buffer.h"

// Options.
inline constexpr ushort ofSelectable = 0x0001, ofTopSelect = 0x0002, ofFirstClick = 0x0004, ofFramed = 0x0008,
                        ofPreProcess = 0x0010, ofPostProcess = 0x0020, ofBuffered = 0x0040, ofTileable = 0x0080,
                        ofCenterX = 0x0100, ofCenterY = 0x0200, ofCentered = 0x0300, ofValidate = 0x0400;
// A modal view run in front of the others that leaves them exactly as they look: the view that had
// the focus is still drawn as focused while it runs.
inline constexpr ushort ofOverlay = 0x0800;
// State.
inline constexpr ushort sfVisible = 0x0001, sfCursorVis = 0x0002, sfCursorIns = 0x0004, sfShadow = 0x0008,
                        sfActive = 0x0010, sfSelected = 0x0020, sfFocused = 0x0040, sfDragging = 0x0080,
                        sfDisabled = 0x0100, sfModal = 0x0200, sfDefault = 0x0400, sfExposed = 0x0800;

using TPalette = std::basic_string<uchar>;  // entry i (from 1) maps to entry palette[i-1] of the owner's

class TGroup;

class TObject {
public:
    virtual ~TObject() = default;
    virtual void shutDown() {}
    static void destroy(TObject* o);
};

class TView : public TObject {
public:
    explicit TView(const TRect& bounds);
    ~TView() override;

    TGroup* owner = nullptr;
    TPoint origin;  // in the owner's coordinates
    TPoint size;
    TPoint cursor;  // in the view's coordinates
    ushort options = 0;
    ushort state = sfVisible;
    ushort eventMask = evMouseDown | evKeyDown | evCommand;
    ushort helpCtx = 0;

    TRect getBounds() const { return TRect(origin, origin + size); }
    TRect getExtent() const { return TRect(0, 0, size.x, size.y); }
    void setBounds(const TRect& r);

    virtual void draw(TDrawSurface& s);
    virtual void handleEvent(TEvent& event);
    virtual size_t dataSize() { return 0; }
    virtual void getData(void*) {}
    virtual void setData(void*) {}
    virtual bool valid(ushort) { return true; }
    // Each entry maps to an entry of the owner's palette; an empty palette maps nothing.
    virtual const TPalette& getPalette() const {
        static const TPalette none;
        return none;
    }
    virtual ushort execute() { return cmCancel; }
    virtual void setState(ushort aState, bool enable);
    virtual void endModal(ushort command);
    virtual void getEvent(TEvent& event);
    virtual void putEvent(TEvent& event);
    // An event to fetch after the pending one (putEvent's), in the order kept.
    virtual void keepEvent(TEvent& event);
    // The owner's size changed: a view that stood centred is centred again, and one that no longer
    // lies whole inside is moved in as far as it fits, its top-left corner first.
    virtual void ownerResized(TPoint oldOwnerSize);
    // The view's look may have changed: the rows of the screen it covers, its shadow's too, are
    // drawn again before the next event is read. Taking an event (clearEvent), a change of state, of
    // bounds or of the subviews say so themselves.
    void drawView();
    // The rows of `r`, in the view's own coordinates, are to be drawn again.
    virtual void damage(TRect r);
    // Leaves the screen as it is for `ms` while the event loop goes on, then calls `then`, unless
    // `life` has ended by then. What comes in meanwhile acts after it, in the order it came. Without
    // an event loop to wait in, `then` is called at once.
    virtual void holdScreen(int ms, std::weak_ptr<void> life, std::function<void()> then);

    // The attribute of palette entry `index`, mapped through every owner's palette.
    uchar getColor(uchar index) const;
    bool getState(ushort aState) const { return (state & aState) == aState; }
    // True when the view is on the path of the focus from the application down (or on the one that
    // an overlay left behind it).
    bool isFocused() const;
    // The same without the overlay's path: the view takes the keys now.
    bool takesKeys() const;
    void select();
    void clearEvent(TEvent& event);
    void setCursor(int x, int y) { cursor = {x, y}; }

    TPoint makeGlobal(TPoint local) const;
    TPoint makeLocal(TPoint global) const;
    bool mouseInView(TPoint global) const { return getExtent().contains(makeLocal(global)); }
    // Waits for the next mouse event of `mask`; false once the button is released. A key ends the wait
    // too, for a release that may never come: the press counts as released at releasedByKey, outside
    // every view, so that it does nothing, and the key acts after it.
    bool mouseEvent(TEvent& event, ushort mask);
    static constexpr TPoint releasedByKey{-1, -1};

protected:
    // Places the view after its owner's size changed from `oldOwnerSize`, the view having been
    // `oldSize` until then.
    void keepPlace(TPoint oldOwnerSize, TPoint oldSize);
};
