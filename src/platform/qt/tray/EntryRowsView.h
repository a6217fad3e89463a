#pragma once

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QScrollBar;
class QStyleOptionMenuItem;
class QWidgetAction;

namespace platform {

class EntryRowsAccessibility;

// How one row of the list looks: what a menu's action would carry.
struct ListedRow {
    QString text;
    QString toolTip;
    // Read out with the row: what the rows beside it show (the entry's due date and countdown).
    QString description;
    // Said instead of the text where that moves every second (a countdown); empty: the text.
    QString accessibleName;
    QIcon icon;
    std::optional<QFont> font;
    bool separator = false;
    bool enabled = false;
    bool checked = false;
    bool hasSubmenu = false;
    // Not made yet: drawn blank at a plain row's height, made (Handlers::make) before it is seen.
    bool pending = false;
};

// A long run of menu rows drawn by the menu's style like the menu's own, but only those in sight: tens of
// thousands of actions cost Qt seconds to insert and lay out, this list a few milliseconds. It stands
// in the menu as one widget action, scrolls within its height limit, and takes the menu's keys while
// it holds the menu's active row. A row's submenu is asked for when it is about to open.
class EntryRowsView : public QWidget {
public:
    struct Handlers {
        std::function<void(std::size_t)> choose;    // an enabled row without submenu, the menu closed
        std::function<QMenu*(std::size_t)> submenu; // the filled submenu of a row that has one
        std::function<void()> activity;             // a row was hovered or reached with the keys
        // Rows among [first, last) are pending and about to be seen or read: fillRows() them.
        std::function<void(std::size_t first, std::size_t last)> make;
    };

    EntryRowsView(QMenu& menu, Handlers handlers);
    ~EntryRowsView() override;
    EntryRowsView(const EntryRowsView&) = delete;
    EntryRowsView& operator=(const EntryRowsView&) = delete;

    // The action that holds the list in its menu; it owns this widget.
    QWidgetAction* action() const { return action_; }
    QMenu& menu() const { return menu_; }
    // The rows as assistive technology reads them.
    EntryRowsAccessibility& accessibility() const { return *accessibility_; }

    void setRows(std::vector<ListedRow> rows);
    std::size_t rowCount() const { return rows_.size(); }
    const ListedRow& row(std::size_t index) const { return rows_[index]; }
    // A row changed where it stands: only it is drawn again.
    void setRow(std::size_t index, ListedRow row);
    // Rows [first, first + count), pending, made: `rows` stand in their place, as many as they are. What
    // shows stays where it is on the screen, also when rows above it turned out taller or more.
    void fillRows(std::size_t first, std::size_t count, std::vector<ListedRow> rows);
    // Makes the pending rows among [first, last) through the handler.
    void makeRows(std::size_t first, std::size_t last);
    // The list's width measured again on the rows made so far (setRows() measures it on those given).
    void measureWidth();
    // The tallest the list may be; it scrolls beyond.
    void setHeightLimit(int pixels);

    std::optional<std::size_t> currentRow() const;
    void setCurrentRow(std::optional<std::size_t> index);
    // In this widget's coordinates; outside its rectangle when scrolled out of sight.
    QRect rowRect(std::size_t index) const;
    // The row at a point of this widget, if any.
    std::optional<std::size_t> rowAt(const QPoint& pos) const;
    // The rows at least partly in sight, [first, last); empty while the list has no height.
    std::pair<std::size_t, std::size_t> rowsInSight() const;
    void scrollTo(std::size_t index);
    // The submenu open from a row of the list, if any.
    QMenu* openSubmenu() const { return submenu_.data(); }
    std::optional<std::size_t> openSubmenuRow() const;
    // As a click on the row does: opens its submenu or chooses it.
    void activate(std::size_t index, bool byKeys);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static constexpr int kNone = -1;

    bool selectable(std::size_t index) const;
    int rowAt(int y) const; // y in this widget; kNone outside the rows
    int contentHeight() const { return tops_.empty() ? 0 : tops_.back(); }
    int rowsWidth() const;
    bool scrolls() const { return contentHeight() > heightLimit_; }
    void measure();
    int textHeight(bool separator, const QFont& font) const;
    int heightOf(const ListedRow& row) const;
    void updateScrollRange();
    void initOption(QStyleOptionMenuItem& option, std::size_t index) const;
    void setCurrent(int index, bool byPointer);
    void hoverAt(const QPoint& pos);
    void updateRow(int index);
    bool menuKey(QKeyEvent& event);
    void step(int direction, int rows);
    void leaveList(int direction);
    void entered();
    void openSubmenuOf(std::size_t index, bool byKeys);
    void closeSubmenu();
    void showToolTip();

    QMenu& menu_;
    QWidgetAction* action_;
    Handlers handlers_;
    QScrollBar* scrollBar_;
    std::vector<ListedRow> rows_;
    std::vector<int> tops_; // each row's top in the whole list, and the list's height last
    int itemHeight_ = 0;
    int separatorHeight_ = 0;
    int widestRow_ = 0;
    int maxIconWidth_ = 0;
    bool anyChecked_ = false;
    int heightLimit_ = 400;
    int current_ = kNone;
    bool currentByPointer_ = false;
    int submenuRow_ = kNone;
    QPointer<QMenu> submenu_;
    bool takingMenuRow_ = false;
    bool making_ = false; // within Handlers::make
    int lastMenuKey_ = 0;
    QTimer submenuTimer_;
    QTimer toolTipTimer_;
    std::unique_ptr<EntryRowsAccessibility> accessibility_;
};

} // namespace platform
