/*
 * Draws a view into a fresh buffer and returns the buffer, or its rows as text. An owned view is
 * drawn through its topmost owner, so whatever else that tree holds shows too.
 */
#include "ui/render.h"

#include "ui/group.h"
#include "ui/program.h"

namespace {
class TRenderRoot : public TGroup {
public:
    using TGroup::TGroup;
    const TPalette& getPalette() const override { return TProgram::standardPalette(apColor); }
};
}  // namespace

TScreenBuffer renderView(TView& view, int width, int height) {
    TScreenBuffer buffer(width, height);
    TDrawSurface screen(buffer, {0, 0}, TRect(0, 0, width, height));
    if (view.owner) {
        TView* root = &view;
        while (root->owner) root = root->owner;
        TDrawSurface s = screen.sub(root->getBounds());
        root->draw(s);
        return buffer;
    }
    TRenderRoot root(TRect(0, 0, width, height));
    root.insert(&view);
    root.setCurrent(&view);
    TDrawSurface s = screen.sub(root.getBounds());
    root.draw(s);
    // The group ends with this function while the view is the caller's, so it must not stay
    // inserted.
    root.remove(&view);
    return buffer;
}

std::vector<std::string> renderLines(TView& view, int width, int height) {
    return renderView(view, width, height).lines();
}
