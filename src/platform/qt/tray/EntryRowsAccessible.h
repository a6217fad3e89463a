#pragma once

#include <QAccessible>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace platform {

class EntryRowsView;

// The list's rows as assistive technology reads them: one menu item per row, so that a screen reader
// browses the entries as it would the menu's own rows. Rows are made only when asked for (a list may
// hold tens of thousands) and dropped when the rows are replaced, as their places then name others.
class EntryRowsAccessibility {
public:
    explicit EntryRowsAccessibility(EntryRowsView& view);
    ~EntryRowsAccessibility();
    EntryRowsAccessibility(const EntryRowsAccessibility&) = delete;
    EntryRowsAccessibility& operator=(const EntryRowsAccessibility&) = delete;

    QAccessibleInterface* row(std::size_t index);
    std::optional<std::size_t> indexOf(const QAccessibleInterface* row) const;

    void focused(std::size_t index);
    void changed(std::size_t index, bool name, bool description);
    void rowsReplaced();

    // The list answers for its row of the menu: the menu's children lead to it and on to the rows.
    static void install();

private:
    void send(std::size_t index, QAccessible::Event type);

    EntryRowsView& view_;
    std::unordered_map<std::size_t, QAccessible::Id> made_;
};

} // namespace platform
