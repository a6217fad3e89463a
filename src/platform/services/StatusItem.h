#pragma once

#include "menu/MenuItem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services {

// The tray icon with its count and its menu.
class StatusItem {
public:
    struct Choice {
        menu::Action action = menu::Action::none;
        std::int64_t tag = -1;
        std::string reminderUUID;
    };

    // What a tick's menu tree is wanted for. Nobody sees a closed menu, so where the desktop says when it
    // is about to show one, its rows are built then (from the source) and the tick builds nothing.
    enum class MenuDemand : std::uint8_t {
        none, // closed: the tick only calls menuOutdated()
        live, // open: the tick's tree updates the rows in place (texts and marks); rows never move
        full, // the desktop never says when it shows the menu: every tick's tree is applied whole
    };

    // The menu with its entries' rows left to be made as they come into sight, for a menu that draws
    // only those: the tree without the entries' rows, every entry's shape, and how to make the rows.
    struct SparseMenu {
        menu::Item root;
        std::vector<menu::EntryShape> shapes;
        // Entries whose rows are made at once: the list's width is measured on them.
        std::vector<std::size_t> widest;
        // The rows of the entries [first, last) of the queue as it is when asked.
        std::function<std::vector<menu::Item>(std::size_t first, std::size_t last)> rows;
    };

    virtual ~StatusItem() = default;

    // One of "clock", "clock2", "clock3", "clock4", or empty for no icon; a sync state may set others.
    virtual void setIcon(const std::string& name) = 0;
    // The count beside the icon ("2"), or empty for none.
    virtual void setTitle(const std::string& title) = 0;
    // The tool tip's lines below "Dorvane" (the next reminders with their countdowns), set every tick.
    virtual void setToolTipText(const std::string& text) { (void)text; }
    // While alerts wait for the user: desktops that can, highlight the item.
    virtual void setNeedsAttention(bool needed) { (void)needed; }
    // Replaces the menu by this tree (in place only while it is open); only what differs is changed.
    virtual void setMenu(const menu::Item& root) = 0;
    // True while the user has the menu open.
    virtual bool isMenuOpen() const = 0;
    virtual void setChoiceHandler(std::function<void(const Choice&)> handler) = 0;

    virtual MenuDemand menuDemand() const { return MenuDemand::full; }
    // While the open menu draws only the entries in sight: their queue indices [first, last), with a
    // margin; the tick then builds only these entries' rows, and the others keep theirs until the
    // next showing. Nothing while every row must be given.
    virtual std::optional<std::pair<std::size_t, std::size_t>> entriesInSight() const { return std::nullopt; }
    // A tick passed without a tree: what the menu holds is out of date, and is built again from the
    // source before it shows.
    virtual void menuOutdated() {}
    // Builds the current tree when the menu is about to show; nothing when it could not be built (the
    // menu keeps what it had).
    virtual void setMenuSource(std::function<std::optional<menu::Item>()> source) { (void)source; }
    // The same for a menu that makes the entries' rows only as they come into sight; without one, the
    // whole tree is asked for.
    virtual void setSparseMenuSource(std::function<std::optional<SparseMenu>()> source) { (void)source; }
    // Runs when the closed menu has let its rows go: what was kept to build them fast may go too.
    virtual void setRowsReleasedHandler(std::function<void()> handler) { (void)handler; }
};

} // namespace services
