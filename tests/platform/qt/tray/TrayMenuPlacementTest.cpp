/*
 * Runs a table of icon positions, room and menu sizes through TrayMenuPlacement's two static
 * functions. Each row first checks which screen edge the icon's panel is on, then where the menu
 * lands. Two rules are then checked for every row apart from its exact numbers: the menu never
 * covers the icon, and it lies wholly inside the room.
 */
#include "platform/qt/tray/TrayMenuPlacement.h"

#include <gtest/gtest.h>

namespace {

using platform::TrayMenuPlacement;
using Edge = TrayMenuPlacement::Edge;

// Icon distances in the table are measured against this: an icon at y 500, 22 high, is 500 from
// the top but 278 from the bottom, so its edge is bottom.
const QRect kScreen(0, 0, 1280, 800);

TEST(TrayMenuPlacementTest, TheMenuOpensBesideTheIconAwayFromItsPanelAndNeverOverIt) {
    struct Case {
        const char* what;
        QRect icon;
        QSize menu;
        // The area the menu may use, which can be smaller than the screen when a panel reserves a
        // strip.
        QRect room;
        Edge edge;
        QRect placed;
    } cases[] = {
        {"top panel, right corner", {1257, 1, 22, 30}, {300, 500}, kScreen, Edge::top, {979, 31, 300, 500}},
        {"top panel, icon flush in the corner",
         {1258, 0, 22, 22},
         {300, 500},
         kScreen,
         Edge::top,
         {980, 22, 300, 500}},
        {"top panel, left corner", {2, 1, 22, 30}, {300, 500}, kScreen, Edge::top, {2, 31, 300, 500}},
        {"bottom panel, right corner",
         {1257, 769, 22, 30},
         {300, 500},
         kScreen,
         Edge::bottom,
         {979, 269, 300, 500}},
        {"left panel", {1, 400, 30, 22}, {300, 300}, kScreen, Edge::left, {31, 400, 300, 300}},
        {"right panel, icon near the bottom",
         {1249, 700, 30, 22},
         {300, 300},
         kScreen,
         Edge::right,
         {949, 422, 300, 300}},
        {"top panel, menu taller than the room",
         {1257, 1, 22, 30},
         {300, 2000},
         kScreen,
         Edge::top,
         {957, 31, 300, 769}},
        {"bottom panel, menu taller than the room",
         {1257, 769, 22, 30},
         {300, 2000},
         kScreen,
         Edge::bottom,
         {957, 0, 300, 769}},
        {"bottom panel at the left, menu taller than the room",
         {2, 769, 22, 30},
         {300, 2000},
         kScreen,
         Edge::bottom,
         {24, 0, 300, 769}},
        {"menu wider than the screen",
         {1257, 1, 22, 30},
         {2000, 300},
         kScreen,
         Edge::top,
         {0, 31, 1280, 300}},
        {"the panel's strip is reserved outside the room",
         {1257, 1, 22, 30},
         {300, 500},
         {0, 32, 1280, 768},
         Edge::top,
         {979, 32, 300, 500}},
        {"icon in the middle of the screen, nearer the bottom",
         {640, 500, 22, 22},
         {300, 300},
         kScreen,
         Edge::bottom,
         {640, 200, 300, 300}},
        {"room on neither side: the larger, the menu cut down to it",
         {300, 250, 22, 22},
         {300, 600},
         kScreen,
         Edge::top,
         {322, 272, 300, 528}},
        {"icon unknown: the pointer is kept clear of",
         {640, 420, 0, 0},
         {300, 300},
         kScreen,
         Edge::bottom,
         {640, 120, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // United with the screen, a room starting at y 32 still yields the top edge at y 0, where
        // the icon sits.
        EXPECT_EQ(TrayMenuPlacement::panelEdge(c.icon, c.room.united(kScreen)), c.edge);
        const QRect placed = TrayMenuPlacement::place(c.icon, c.room, c.menu);
        EXPECT_EQ(placed, c.placed);
        // A null QRect intersects nothing, so an unknown icon is checked as the one pixel at its
        // position.
        EXPECT_FALSE(placed.intersects(c.icon.isEmpty() ? QRect(c.icon.topLeft(), QSize(1, 1)) : c.icon));
        EXPECT_TRUE(c.room.contains(placed));
    }
}

} // namespace
