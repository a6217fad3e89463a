#include "platform/qt/tray/TrayMenuPlacement.h"

#include <QMenu>
#include <QProxyStyle>
#include <algorithm>

namespace platform {

namespace {

// One axis of the placement, in half-open coordinates: [start, end).
struct Span {
    int start;
    int end;
    int length() const { return end - start; }
};

// Across the panel: the side away from the panel first, the menu cut down to the room it finds.
Span across(Span icon, Span screen, int wanted, bool preferAfter) {
    // The icon's panel may lie outside the screen's room (a panel that reserves its strip).
    const int beforeEnd = std::min(icon.start, screen.end);
    const int afterStart = std::max(icon.end, screen.start);
    const int before = std::max(0, beforeEnd - screen.start);
    const int after = std::max(0, screen.end - afterStart);
    bool useAfter = preferAfter;
    if ((preferAfter ? after : before) < wanted) {
        if ((preferAfter ? before : after) >= wanted)
            useAfter = !preferAfter;
        else
            useAfter = after >= before;
    }
    const int length = std::min(wanted, useAfter ? after : before);
    return useAfter ? Span{afterStart, afterStart + length} : Span{beforeEnd - length, beforeEnd};
}

// Along the panel: from the icon's edge towards the screen's middle, kept on the screen. A menu that
// scrolls takes any press or hover beyond its scrolling end, within its breadth, for scrolling: it then
// stands wholly beside the icon's span, so that the icon stays outside that breadth.
Span along(Span icon, Span screen, int wanted, bool clearOfIcon) {
    const int length = std::min(wanted, screen.length());
    int start = icon.start;
    if (clearOfIcon)
        start = icon.start - screen.start > screen.end - icon.end ? icon.start - length : icon.end;
    else if (start + length > screen.end)
        start = icon.end - length; // the far edges line up
    start = std::clamp(start, screen.start, screen.end - length);
    return {start, start + length};
}

Span horizontal(const QRect& r) {
    return {r.x(), r.x() + r.width()};
}
Span vertical(const QRect& r) {
    return {r.y(), r.y() + r.height()};
}

// The application's style, with scrolling menus.
class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void letMenuScroll(QMenu& menu) {
    auto* style = new ScrollingMenuStyle;
    style->setParent(&menu);
    menu.setStyle(style);
}

TrayMenuPlacement::Edge TrayMenuPlacement::panelEdge(const QRect& icon, const QRect& screen) {
    const int top = icon.top() - screen.top();
    const int bottom = screen.bottom() - icon.bottom();
    const int left = icon.left() - screen.left();
    const int right = screen.right() - icon.right();
    const int reach = std::max({icon.width(), icon.height(), 1});
    if (std::min(top, bottom) <= reach || std::min(top, bottom) <= std::min(left, right))
        return top <= bottom ? Edge::top : Edge::bottom;
    return left <= right ? Edge::left : Edge::right;
}

QRect TrayMenuPlacement::place(const QRect& iconGeometry, const QRect& screen, const QSize& menu) {
    const QRect icon = iconGeometry.isEmpty() ? QRect(iconGeometry.topLeft(), QSize(1, 1)) : iconGeometry;
    const Edge edge = panelEdge(icon, screen);
    if (edge == Edge::top || edge == Edge::bottom) {
        const Span y = across(vertical(icon), vertical(screen), menu.height(), edge == Edge::top);
        const Span x = along(horizontal(icon), horizontal(screen), menu.width(), y.length() < menu.height());
        return {x.start, y.start, x.length(), y.length()};
    }
    const Span x = across(horizontal(icon), horizontal(screen), menu.width(), edge == Edge::left);
    const Span y = along(vertical(icon), vertical(screen), menu.height(), false);
    return {x.start, y.start, x.length(), y.length()};
}

} // namespace platform
