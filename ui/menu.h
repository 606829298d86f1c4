#pragma once
// The menu bar with its drop-down boxes, declared as a chain of items.
#include "ui/view.h"

struct TMenu;

struct TMenuItem {
    TMenuItem(std::string_view name, ushort command, ushort keyCode, ushort helpCtx = 0, std::string_view param = {},
              TMenuItem* next = nullptr);
    TMenuItem(std::string_view name, ushort keyCode, TMenu* subMenu, ushort helpCtx = 0, TMenuItem* next = nullptr);
    ~TMenuItem();

    TMenuItem* next;
    std::u32string name;  // empty for a separator line
    ushort command;
    bool disabled = false;
    ushort keyCode;
    ushort helpCtx;
    std::u32string param;  // key label shown at the right
    TMenu* subMenu = nullptr;
};

struct TMenu {
    explicit TMenu(TMenuItem* items = nullptr) : items(items), deflt(items) {}
    ~TMenu();
    TMenuItem* items;
    TMenuItem* deflt;
};

struct TSubMenu : TMenuItem {
    TSubMenu(std::string_view name, ushort keyCode, ushort helpCtx = 0);
};

// Chains items after a submenu, and submenus after each other.
TSubMenu& operator+(TSubMenu& s, TMenuItem& i);
TSubMenu& operator+(TSubMenu& s1, TSubMenu& s2);

// Palette: 1 normal, 2 disabled, 3 hot key, 4 selected, 5 selected disabled, 6 selected hot key.
class TMenuBar : public TView {
public:
    TMenuBar(const TRect& bounds, TSubMenu& menu);
    ~TMenuBar() override;

    TMenu* menu;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{2, 3, 4, 5, 6, 7};
        return palette;
    }
    ushort execute() override;

    // Where each title's highlight begins.
    int titleColumn(const TMenuItem* title) const;

private:
    TMenuItem* active = nullptr;      // the highlighted title while the menu runs
    TMenuItem* remembered = nullptr;  // the title cmMenu highlights
    class TMenuBox* box = nullptr;
    bool openOnStart = false;
    // While the menu runs: whether it ends, and with which command (0 for none).
    bool leaving = false;
    ushort chosen = 0;

    void openBox(TMenuItem* title);
    void closeBox();
    TMenuItem* titleAt(int x) const;
    TMenuItem* titleByHotKey(ushort keyCode, char32_t ch, bool alt) const;
    TMenuItem* itemByKey(TMenu* m, ushort keyCode) const;
    TMenuItem* neighbour(int dir) const;

    void leave(ushort command = 0);
    void choose(TMenuItem* item);
    // The key of an item anywhere in the menu leaves the menu with its command.
    bool itemKey(ushort keyCode);
    void trackMouse(const TEvent& e);
    void releaseMouse(const TEvent& e);
    void boxKey(const KeyDownEvent& k);
    void barKey(const KeyDownEvent& k);
};

class TMenuBox : public TView {
public:
    TMenuBox(const TRect& bounds, TMenu* menu);
    TMenu* menu;
    TMenuItem* current = nullptr;
    void draw(TDrawSurface& s) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{2, 3, 4, 5, 6, 7};
        return palette;
    }
    TMenuItem* itemAt(TPoint local) const;
    // Moves the highlight by `delta` items with wrap-around, or to the first or the last item.
    void move(int delta);
    void moveToEnd(bool last);
    static TRect boxRect(TMenu* menu, int left);
};
