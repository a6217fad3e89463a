#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;

namespace platform {

// Where the tray menu opens: beside the icon, on the side away from the screen edge its panel sits on
// (below a top panel, above a bottom one, right of a left one, left of a right one), and never over the
// icon, so that a second click on the icon lands on the icon and not on a row of the menu.
struct TrayMenuPlacement {
    enum class Edge { top, bottom, left, right };

    // The screen edge the icon's panel sits on. An icon within its own size of the top or bottom edge is
    // taken for a horizontal panel (the common one, and the only reading of an icon in a corner);
    // otherwise the nearest edge.
    static Edge panelEdge(const QRect& icon, const QRect& screen);

    // The rectangle the menu is to take on the screen: the menu's size, cut down to the room beside the
    // icon when the menu is larger. The preferred side is tried first, then the opposite one; when the
    // menu fits on neither, the side with more room. Along the panel the menu starts at the icon's edge
    // and is pushed back onto the screen; a menu cut down to its room (it scrolls) stands wholly beside
    // the icon's span, towards the screen's middle. An icon of no size (its geometry unknown) stands for
    // a point, the pointer's, which the menu then keeps clear of just the same.
    static QRect place(const QRect& icon, const QRect& screen, const QSize& menu);
};

// Lets a menu scroll instead of spreading into columns as wide as the screen when it is taller than
// its room, so that it can be held to the room beside the icon (its maximum height) and every row
// stays reachable.
void letMenuScroll(QMenu& menu);

} // namespace platform
