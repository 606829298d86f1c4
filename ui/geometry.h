/*
 * Plain integer values for placing views. The rectangle's changing methods work in place and
 * return the rectangle itself, so calls can be chained; none of them checks that a stays above and
 * left of b.
 */
#pragma once
// Points and rectangles of the screen; a rectangle's right and bottom are exclusive.
#include <algorithm>

struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(TPoint, TPoint) = default;
    TPoint operator+(TPoint o) const { return {x + o.x, y + o.y}; }
    TPoint operator-(TPoint o) const { return {x - o.x, y - o.y}; }
};

struct TRect {
    TPoint a, b;

    constexpr TRect() = default;
    constexpr TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
    constexpr TRect(TPoint p1, TPoint p2) : a(p1), b(p2) {}

    constexpr TRect& move(int dx, int dy) {
        a.x += dx;
        a.y += dy;
        b.x += dx;
        b.y += dy;
        return *this;
    }
    // Moves every side outward, so the width changes by 2 * dx; negative values shrink the
    // rectangle.
    TRect& grow(int dx, int dy) {
        a.x -= dx;
        a.y -= dy;
        b.x += dx;
        b.y += dy;
        return *this;
    }
    // Rectangles that do not meet leave b before a: 0..5 with 8..10 gives 8..5, a width of -3, and
    // contains is then false for every point.
    TRect& intersect(const TRect& r) {
        a.x = std::max(a.x, r.a.x);
        a.y = std::max(a.y, r.a.y);
        b.x = std::min(b.x, r.b.x);
        b.y = std::min(b.y, r.b.y);
        return *this;
    }
    bool contains(TPoint p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
    int width() const { return b.x - a.x; }
    int height() const { return b.y - a.y; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
