#pragma once
// Radio buttons and check boxes; items are a chain of TSItem, shown in columns top to bottom.
#include "ui/view.h"

struct TSItem {
    TSItem(const char* text, TSItem* next) : value(text), next(next) {}
    const char* value;
    TSItem* next;
};

// Palette: 1 normal, 2 focused item, 3 hot key, 4 focused hot key, 5 disabled item.
class TCluster : public TView {
public:
    TCluster(const TRect& bounds, TSItem* items);

    std::vector<std::u32string> strings;
    ushort value = 0;
    int sel = 0;

    void draw(TDrawSurface& s) override;
    void handleEvent(TEvent& event) override;
    size_t dataSize() override { return sizeof(ushort); }
    void getData(void* rec) override;
    void setData(void* rec) override;
    const TPalette& getPalette() const override {
        static const TPalette palette{16, 17, 18, 18, 31};
        return palette;
    }

    virtual bool mark(int item) = 0;
    virtual void press(int item) = 0;
    virtual void movedTo(int) {}
    virtual const char32_t* icon() const = 0;  // the 5-character marker, the mark at index 2
    virtual char32_t markChar() const = 0;

    // Column and row of an item, and the item under a point.
    TPoint itemPosition(int item) const;
    int findItem(TPoint local) const;

private:
    std::vector<int> columnStarts() const;
};

class TRadioButtons : public TCluster {
public:
    using TCluster::TCluster;
    bool mark(int item) override { return item == value; }
    void press(int item) override { value = ushort(item); }
    void movedTo(int item) override { value = ushort(item); }
    void setData(void* rec) override;
    const char32_t* icon() const override { return U" ( ) "; }
    char32_t markChar() const override { return U'•'; }
};

class TCheckBoxes : public TCluster {
public:
    using TCluster::TCluster;
    bool mark(int item) override { return item < 16 && (value & (1u << item)); }
    void press(int item) override {
        if (item < 16) value ^= ushort(1u << item);
    }
    const char32_t* icon() const override { return U" [ ] "; }
    char32_t markChar() const override { return U'X'; }
};
