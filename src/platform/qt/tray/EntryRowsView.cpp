/*
 * Draws a long list of menu rows inside a single QWidgetAction of a QMenu and makes it behave like
 * the menu's own rows. tops_ holds the place of each row as running sums, which hit testing,
 * painting and scrolling read, so it has to change together with rows_. Pointer and key input both
 * end in setCurrent(), keys arriving through an event filter on the menu because the list takes no
 * focus. Rows may be pending: makeRows() asks the owner for them when they are needed, and
 * fillRows() puts rows in place. One submenu at a time is open, tied to submenuRow_.
 */
#include "platform/qt/tray/EntryRowsView.h"

#include "platform/qt/tray/EntryRowsAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidgetAction>
#include <algorithm>

namespace platform {

namespace {

// The rows measured for the list's width: the longest texts, not all of them (measuring every row
// would cost what the list saves). A shorter but wider text is elided by the style.
constexpr std::size_t kMeasuredRows = 64;

} // namespace

EntryRowsView::EntryRowsView(QMenu& menu, Handlers handlers)
    : menu_(menu), action_(new QWidgetAction(&menu)), handlers_(std::move(handlers)),
      scrollBar_(new QScrollBar(Qt::Vertical, this)),
      accessibility_(std::make_unique<EntryRowsAccessibility>(*this)) {
    EntryRowsAccessibility::install(); // before anything asks the menu for its rows
    // The action takes the list over as its default widget and the menu owns the action, so the
    // list goes with the menu.
    action_->setDefaultWidget(this);
    // Until the menu is fitted to the room beside the icon: half a screen leaves the other rows room.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        heightLimit_ = screen->availableGeometry().height() / 2;
    setMouseTracking(true);
    // The focus stays with the menu, whose key presses reach the list through eventFilter().
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    scrollBar_->hide();
    // Scrolling moves rows under a resting pointer without a mouse event, so the row below it is
    // looked up again; a row chosen by keys stays current.
    QObject::connect(scrollBar_, &QScrollBar::valueChanged, this, [this] {
        update();
        if (currentByPointer_)
            hoverAt(mapFromGlobal(QCursor::pos()));
    });
    submenuTimer_.setSingleShot(true);
    submenuTimer_.setInterval(menu.style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, &menu));
    // By now the pointer may have come back to the row whose submenu is open, and then nothing
    // changes. Otherwise the old submenu closes, and a new one opens only if the current row has
    // one.
    QObject::connect(&submenuTimer_, &QTimer::timeout, this, [this] {
        if (current_ == submenuRow_)
            return;
        closeSubmenu();
        if (current_ != kNone && rows_[static_cast<std::size_t>(current_)].hasSubmenu)
            openSubmenuOf(static_cast<std::size_t>(current_), false);
    });
    toolTipTimer_.setSingleShot(true);
    toolTipTimer_.setInterval(menu.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &menu));
    QObject::connect(&toolTipTimer_, &QTimer::timeout, this, [this] { showToolTip(); });

    menu.installEventFilter(this);
    // The menu's active row decides: landing on the list's action picks a row in entered(),
    // another action clears the current row. The flag marks changes made by setCurrent() itself,
    // which has already picked its row.
    QObject::connect(&menu, &QMenu::hovered, this, [this](QAction* hovered) {
        if (takingMenuRow_)
            return;
        if (hovered == action_)
            entered();
        else
            setCurrent(kNone, false);
    });
    QObject::connect(&menu, &QMenu::aboutToHide, this, [this] {
        closeSubmenu();
        setCurrent(kNone, false);
        toolTipTimer_.stop();
    });
}

EntryRowsView::~EntryRowsView() {
    // Takes the filter off and hides the submenu while the members eventFilter() reads still
    // exist.
    closeSubmenu();
}

// The submenu closes and the reader's rows go before rows_ changes, as both refer to rows by
// place. current_ is reset directly, since the whole list is repainted anyway.
void EntryRowsView::setRows(std::vector<ListedRow> rows) {
    closeSubmenu();
    accessibility_->rowsReplaced();
    rows_ = std::move(rows);
    current_ = kNone;
    measure();
    updateGeometry();
    update();
}

// Swaps one row in place; index must be below the row count. tops_ is left alone, so the new row
// has to need the same height; fillRows() takes care of other heights.
void EntryRowsView::setRow(std::size_t index, ListedRow row) {
    const bool reachable = row.enabled && !row.separator;
    // Both comparisons come before the move below, which replaces the old row. The spoken name
    // counts: a change of text under an unchanged accessible name is not announced.
    const bool renamed =
        (row.accessibleName.isEmpty() ? row.text : row.accessibleName) !=
        (rows_[index].accessibleName.isEmpty() ? rows_[index].text : rows_[index].accessibleName);
    const bool redescribed = row.description != rows_[index].description;
    rows_[index] = std::move(row);
    if (static_cast<int>(index) == current_ && !reachable)
        setCurrent(kNone, false);
    updateRow(static_cast<int>(index));
    // Heard only for the rows a reader can be looking at: a tick changes every countdown.
    if (QAccessible::isActive() && isVisible() && rowRect(index).intersects(rect()))
        accessibility_->changed(index, renamed, redescribed);
}

void EntryRowsView::setHeightLimit(int pixels) {
    // At least three plain rows show however little room there is: with rows of 24 pixels, a limit
    // of 50 becomes 72.
    heightLimit_ = std::max(pixels, itemHeight_ * 3);
    updateGeometry();
}

std::optional<std::size_t> EntryRowsView::currentRow() const {
    if (current_ == kNone)
        return std::nullopt;
    return static_cast<std::size_t>(current_);
}

std::optional<std::size_t> EntryRowsView::openSubmenuRow() const {
    if (!submenu_ || submenuRow_ == kNone)
        return std::nullopt;
    return static_cast<std::size_t>(submenuRow_);
}

void EntryRowsView::setCurrentRow(std::optional<std::size_t> index) {
    if (index && selectable(*index)) {
        setCurrent(static_cast<int>(*index), false);
        scrollTo(*index);
    } else {
        setCurrent(kNone, false);
    }
}

bool EntryRowsView::selectable(std::size_t index) const {
    return index < rows_.size() && rows_[index].enabled && !rows_[index].separator;
}

int EntryRowsView::textHeight(bool separator, const QFont& font) const {
    QStyleOptionMenuItem option;
    option.initFrom(&menu_);
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.menuItemType = separator ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
    option.text = separator ? QString() : QStringLiteral("Xy");
    const QSize text = separator ? QSize() : QSize(0, option.fontMetrics.height());
    return menu_.style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, &menu_).height();
}

int EntryRowsView::heightOf(const ListedRow& row) const {
    int height = row.separator ? separatorHeight_ : itemHeight_;
    if (row.pending || row.separator)
        return height;
    if (row.font)
        height = std::max(height, textHeight(false, row.font->resolve(menu_.font())));
    if (!row.icon.isNull()) {
        const int iconSize = menu_.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu_);
        // The style's padding around the text is kept and the text's height exchanged for the
        // icon's: a 24 pixel row with a 16 pixel font and a 22 pixel icon needs 24 - 16 + 22 = 30.
        height = std::max(height, itemHeight_ - QFontMetrics(menu_.font()).height() + iconSize);
    }
    return height;
}

// One height for all plain rows and one for separators, so that any row's place is a sum known up
// front; only a row with a font of its own is measured by itself. Pending rows count as plain ones.
void EntryRowsView::measure() {
    itemHeight_ = textHeight(false, menu_.font());
    separatorHeight_ = textHeight(true, menu_.font());
    anyChecked_ = false;
    maxIconWidth_ = 0;
    const int iconSize = menu_.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu_);
    // One entry more than rows: row i spans tops_[i] to tops_[i + 1], and the last entry is the
    // whole height. Heights 24, 8 and 24 give 0, 24, 32, 56.
    tops_.assign(rows_.size() + 1, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ListedRow& row = rows_[i];
        // One icon is enough to reserve the icon column in every row, so the texts stay aligned.
        if (!row.icon.isNull())
            maxIconWidth_ = iconSize + 4;
        anyChecked_ = anyChecked_ || row.checked;
        tops_[i + 1] = tops_[i] + heightOf(row);
    }
    measureWidth();
}

void EntryRowsView::measureWidth() {
    QStyle* style = menu_.style();
    const int iconSize = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu_);
    std::vector<std::size_t> measured;
    std::vector<std::size_t> longest;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].pending || rows_[i].separator)
            continue;
        // Rows with their own font are all measured, as length says little about their width. One
        // may be measured twice when it is also among the longest, which the maximum does not
        // mind.
        longest.push_back(i);
        if (rows_[i].font)
            measured.push_back(i);
    }
    const std::size_t keep = std::min(kMeasuredRows, longest.size());
    std::partial_sort(
        longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(keep), longest.end(),
        [&](std::size_t a, std::size_t b) { return rows_[a].text.size() > rows_[b].text.size(); });
    measured.insert(measured.end(), longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(keep));
    widestRow_ = 0;
    for (std::size_t i : measured) {
        QStyleOptionMenuItem option;
        initOption(option, i);
        QSize text =
            option.fontMetrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, option.text)
                .size();
        if (!option.icon.isNull())
            text.setHeight(std::max(text.height(), iconSize));
        widestRow_ =
            std::max(widestRow_, style->sizeFromContents(QStyle::CT_MenuItem, &option, text, &menu_).width());
    }
    updateGeometry();
}

// Replaces count rows from first by the given ones, which may be more or fewer. Heights of later
// rows are not measured again; their tops_ only shift by the difference.
void EntryRowsView::fillRows(std::size_t first, std::size_t count, std::vector<ListedRow> rows) {
    first = std::min(first, rows_.size());
    count = std::min(count, rows_.size() - first);
    const int bottom = tops_[first + count]; // of the rows replaced, in the whole list
    const int oldHeight = bottom - tops_[first];
    const std::size_t made = rows.size();
    const bool moved = made != count;
    const auto at = rows_.begin() + static_cast<std::ptrdiff_t>(first);
    if (moved) {
        if (submenuRow_ != kNone && static_cast<std::size_t>(submenuRow_) >= first)
            closeSubmenu();
        // The current row keeps its highlight when it lies after the replaced ones: row 5 becomes
        // 6 when two rows before it turn into three. One among the replaced rows has no successor,
        // so none is current.
        if (current_ != kNone && static_cast<std::size_t>(current_) >= first)
            current_ = static_cast<std::size_t>(current_) < first + count
                           ? kNone
                           : current_ + static_cast<int>(made) - static_cast<int>(count);
        rows_.erase(at, at + static_cast<std::ptrdiff_t>(count));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                     std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        // Their places name other rows now; not under a reader's call that may have asked for these.
        QMetaObject::invokeMethod(
            this, [this] { accessibility_->rowsReplaced(); }, Qt::QueuedConnection);
    } else {
        std::move(rows.begin(), rows.end(), at);
    }
    const int iconSize = menu_.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu_);
    std::vector<int> tops(made);
    int top = tops_[first];
    for (std::size_t k = 0; k < made; ++k) {
        const ListedRow& row = rows_[first + k];
        if (!row.icon.isNull())
            maxIconWidth_ = iconSize + 4;
        anyChecked_ = anyChecked_ || row.checked;
        top += heightOf(row);
        tops[k] = top;
    }
    // Tops 0, 20, 40, 60 with row 1 replaced by two rows of 20: the new bottoms are 40 and 60,
    // delta is 60 - 20 - 20 = 20, and tops_ becomes 0, 20, 40, 60, 80.
    const int delta = top - tops_[first] - oldHeight;
    const auto from = tops_.begin() + static_cast<std::ptrdiff_t>(first + 1);
    if (moved) {
        tops_.erase(from, from + static_cast<std::ptrdiff_t>(count));
        tops_.insert(tops_.begin() + static_cast<std::ptrdiff_t>(first + 1), tops.begin(), tops.end());
    } else {
        std::copy(tops.begin(), tops.end(), from);
    }
    if (delta != 0)
        for (std::size_t i = first + made + 1; i < tops_.size(); ++i)
            tops_[i] += delta;
    if (moved || delta != 0) {
        // The range comes first, as a scroll bar cuts its value to the range and a grown list
        // would lose part of the shift below.
        updateScrollRange();
        // Rows above what shows grew or shrank: what shows stays put.
        if (bottom <= scrollBar_->value())
            scrollBar_->setValue(scrollBar_->value() + delta);
        updateGeometry();
    }
    update();
    if (!moved && QAccessible::isActive() && isVisible())
        for (std::size_t k = 0; k < made; ++k)
            if (rowRect(first + k).intersects(rect()))
                accessibility_->changed(first + k, true, true);
}

// Has the owner make the pending rows from first up to but not including last. making_ turns away
// nested calls, since filling rows can lead back here through a reader told of the change. The
// number of rows may differ afterwards.
void EntryRowsView::makeRows(std::size_t first, std::size_t last) {
    last = std::min(last, rows_.size());
    if (!handlers_.make || making_ || first >= last)
        return;
    if (std::none_of(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                     rows_.begin() + static_cast<std::ptrdiff_t>(last),
                     [](const ListedRow& row) { return row.pending; }))
        return;
    making_ = true;
    handlers_.make(first, last);
    making_ = false;
}

int EntryRowsView::rowsWidth() const {
    return width() - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
}

QRect EntryRowsView::rowRect(std::size_t index) const {
    const int top = tops_[index] - scrollBar_->value();
    return QRect(0, top, rowsWidth(), tops_[index + 1] - tops_[index]);
}

std::optional<std::size_t> EntryRowsView::rowAt(const QPoint& pos) const {
    if (!rect().contains(pos))
        return std::nullopt;
    const int index = rowAt(pos.y());
    if (index == kNone)
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

// The range ends before its second number and includes rows cut off at either edge. With tops 0,
// 24, 48, 72, scrolled by 30 in a height of 30, pixels 30 to 60 touch rows 1 and 2, so {1, 3}.
std::pair<std::size_t, std::size_t> EntryRowsView::rowsInSight() const {
    if (rows_.empty() || height() <= 0)
        return {0, 0};
    const int top = scrollBar_->value();
    const int bottom = std::min(top + height(), contentHeight());
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin() - 1;
    const auto last = std::lower_bound(tops_.begin(), tops_.end(), bottom) - tops_.begin();
    return {static_cast<std::size_t>(std::max<std::ptrdiff_t>(first, 0)),
            std::min(static_cast<std::size_t>(last), rows_.size())};
}

int EntryRowsView::rowAt(int y) const {
    const int at = y + scrollBar_->value();
    if (rows_.empty() || y < 0 || y >= height() || at < 0 || at >= contentHeight())
        return kNone;
    // The first top beyond the point belongs to the next row, so one less is the row hit; a point
    // right on a border counts for the lower row.
    auto above = std::upper_bound(tops_.begin(), tops_.end(), at);
    return static_cast<int>(above - tops_.begin()) - 1;
}

QSize EntryRowsView::sizeHint() const {
    const int bar = scrolls() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    return {widestRow_ + bar, std::min(contentHeight(), heightLimit_)};
}

QSize EntryRowsView::minimumSizeHint() const {
    return sizeHint();
}

void EntryRowsView::resizeEvent(QResizeEvent*) {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    scrollBar_->setGeometry(width() - extent, 0, extent, height());
    updateScrollRange();
}

void EntryRowsView::updateScrollRange() {
    // A list 1000 pixels high in a height of 400 scrolls from 0 to 600; one that fits gets the
    // range 0 to 0 and no bar.
    scrollBar_->setRange(0, std::max(0, contentHeight() - height()));
    scrollBar_->setPageStep(height());
    scrollBar_->setSingleStep(itemHeight_);
    scrollBar_->setVisible(contentHeight() > height());
}

// As the menu sets up the options of its own rows, so that the list's rows look the same.
void EntryRowsView::initOption(QStyleOptionMenuItem& option, std::size_t index) const {
    const ListedRow& row = rows_[index];
    option.initFrom(&menu_);
    option.palette = menu_.palette();
    // initFrom() copies the menu's own state, such as being hovered, which must not show in each
    // row.
    option.state = QStyle::State_None;
    if (menu_.window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    if (menu_.isEnabled() && row.enabled)
        option.state |= QStyle::State_Enabled;
    else
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    option.font = row.font ? row.font->resolve(menu_.font()) : menu_.font();
    option.fontMetrics = QFontMetrics(option.font);
    if (static_cast<int>(index) == current_ && !row.separator)
        option.state |= QStyle::State_Selected;
    option.menuHasCheckableItems = anyChecked_;
    option.checkType = row.checked ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    option.checked = row.checked;
    option.menuItemType = row.separator    ? QStyleOptionMenuItem::Separator
                          : row.hasSubmenu ? QStyleOptionMenuItem::SubMenu
                                           : QStyleOptionMenuItem::Normal;
    option.icon = row.icon;
    option.text = row.text;
    option.reservedShortcutWidth = 0;
    option.maxIconWidth = maxIconWidth_;
    option.menuRect = rect();
}

void EntryRowsView::paintEvent(QPaintEvent* event) {
    if (rows_.empty())
        return;
    {
        const auto [first, last] = rowsInSight();
        // Done before the painter opens and before the first row to draw is looked up, as making
        // rows can change the heights in tops_.
        makeRows(first, last);
    }
    QPainter painter(this);
    const QRect area = event->rect();
    int first = rowAt(std::max(area.top(), 0));
    if (first == kNone)
        return;
    QStyle* style = menu_.style();
    for (auto i = static_cast<std::size_t>(first); i < rows_.size(); ++i) {
        const QRect rect = rowRect(i);
        if (rect.top() > area.bottom())
            break;
        QStyleOptionMenuItem option;
        initOption(option, i);
        option.rect = rect;
        painter.save();
        painter.setClipRect(rect.intersected(area));
        style->drawControl(QStyle::CE_MenuItem, &option, &painter, &menu_);
        painter.restore();
    }
}

void EntryRowsView::updateRow(int index) {
    if (index == kNone || static_cast<std::size_t>(index) >= rows_.size())
        return;
    const QRect rect = rowRect(static_cast<std::size_t>(index));
    if (rect.intersects(this->rect()))
        update(rect);
}

// Makes a row current, or none. A pending row is made before it is tested, since only then is it
// known whether it can be chosen. currentByPointer_ is taken over even when the row stays, so
// scrolling and leaving follow the latest input.
void EntryRowsView::setCurrent(int index, bool byPointer) {
    if (index != kNone)
        makeRows(static_cast<std::size_t>(index), static_cast<std::size_t>(index) + 1);
    if (index != kNone && !selectable(static_cast<std::size_t>(index)))
        index = kNone;
    currentByPointer_ = byPointer;
    if (index == current_)
        return;
    const int was = std::exchange(current_, index);
    updateRow(was);
    updateRow(current_);
    QToolTip::hideText();
    toolTipTimer_.stop();
    if (current_ == kNone)
        return;
    // The menu's active row is this list: the menu's own rows lose their highlight.
    if (menu_.activeAction() != action_) {
        // Setting the active action makes the menu signal hovered, which would run entered() and
        // pick a row anew in the middle of this change.
        takingMenuRow_ = true;
        menu_.setActiveAction(action_);
        takingMenuRow_ = false;
    }
    if (!rows_[static_cast<std::size_t>(current_)].toolTip.isEmpty())
        toolTipTimer_.start();
    // After the menu's own focus moved to the list: the reader goes on to the row.
    if (QAccessible::isActive())
        accessibility_->focused(static_cast<std::size_t>(current_));
    if (handlers_.activity)
        handlers_.activity();
}

// Points on the scroll bar or outside leave the current row as it is; a point on a separator
// clears it.
void EntryRowsView::hoverAt(const QPoint& pos) {
    if (!rect().contains(pos) || (scrollBar_->isVisible() && scrollBar_->geometry().contains(pos)))
        return;
    const int index = rowAt(pos.y());
    setCurrent(index, true);
    // A submenu follows its row after the style's delay, as in the menu's own rows.
    if (current_ != submenuRow_)
        submenuTimer_.start();
    else
        submenuTimer_.stop();
}

void EntryRowsView::mouseMoveEvent(QMouseEvent* event) {
    hoverAt(event->position().toPoint());
    event->accept();
}

void EntryRowsView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A press opens a submenu at once, without the hover delay; plain rows wait for the release.
    // An already open submenu of this row stays as it is.
    const int index = rowAt(event->position().toPoint().y());
    if (index != kNone && selectable(static_cast<std::size_t>(index)) &&
        rows_[static_cast<std::size_t>(index)].hasSubmenu) {
        setCurrent(index, true);
        if (submenuRow_ != index)
            openSubmenuOf(static_cast<std::size_t>(index), false);
    }
}

void EntryRowsView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const int index = rowAt(event->position().toPoint().y());
    if (index != kNone && selectable(static_cast<std::size_t>(index)) &&
        !rows_[static_cast<std::size_t>(index)].hasSubmenu)
        activate(static_cast<std::size_t>(index), false);
}

void EntryRowsView::wheelEvent(QWheelEvent* event) {
    if (!scrollBar_->isVisible())
        return event->ignore();
    // Two notches towards the user give an angle of -240 and so -2; with 3 lines per notch and
    // rows of 24 pixels the list moves down by 144.
    const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    scrollBar_->setValue(scrollBar_->value() - notches * QApplication::wheelScrollLines() * itemHeight_);
    event->accept();
}

// With a submenu open the pointer may just be on its way there, so its row stays highlighted. A
// row chosen by keys stays too.
void EntryRowsView::leaveEvent(QEvent*) {
    if (!submenu_ && currentByPointer_)
        setCurrent(kNone, false);
    submenuTimer_.stop();
}

void EntryRowsView::activate(std::size_t index, bool byKeys) {
    makeRows(index, index + 1);
    if (!selectable(index))
        return;
    if (rows_[index].hasSubmenu) {
        setCurrent(static_cast<int>(index), !byKeys);
        openSubmenuOf(index, byKeys);
        return;
    }
    // The menu closes before the command runs, as for the menu's own rows: a command that asks a
    // question does so over a closed menu.
    menu_.hide();
    // Hiding the menu has cleared current_ by now; index is a copy and still names the row.
    if (handlers_.choose)
        handlers_.choose(index);
}

// Scrolls as little as needed: a row spanning 480 to 504 in an unscrolled list 400 high moves it
// to 104, which puts the row at the lower edge.
void EntryRowsView::scrollTo(std::size_t index) {
    if (index >= rows_.size())
        return;
    const int top = tops_[index];
    const int bottom = tops_[index + 1];
    if (top < scrollBar_->value())
        scrollBar_->setValue(top);
    else if (bottom > scrollBar_->value() + height())
        scrollBar_->setValue(bottom - height());
}

void EntryRowsView::entered() {
    // The key is used once. Moving up enters at the last selectable row, another key at the first;
    // without a key the row under the pointer is taken.
    const int key = std::exchange(lastMenuKey_, 0);
    if (key == Qt::Key_Up || key == Qt::Key_Backtab) {
        for (auto i = rows_.size(); i-- > 0;)
            if (selectable(i))
                return setCurrentRow(i);
    } else if (key != 0) {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (selectable(i))
                return setCurrentRow(i);
    } else {
        hoverAt(mapFromGlobal(QCursor::pos()));
    }
}

// Moves by the given number of selectable rows, passing separators and disabled ones. If fewer are
// left it stops at the last one found: a page of 10 with 3 left moves 3.
void EntryRowsView::step(int direction, int rows) {
    int found = kNone;
    int index = current_;
    for (int moved = 0; moved < rows;) {
        index += direction;
        if (index < 0 || index >= static_cast<int>(rows_.size()))
            break;
        makeRows(static_cast<std::size_t>(index), static_cast<std::size_t>(index) + 1);
        if (selectable(static_cast<std::size_t>(index))) {
            found = index;
            ++moved;
        }
    }
    // Only a single step goes on into the menu; a page key at the end of the list stays there.
    if (found == kNone) {
        if (rows == 1)
            leaveList(direction);
        return;
    }
    setCurrent(found, false);
    scrollTo(static_cast<std::size_t>(found));
}

// Past the list's first or last row the keys go on to the menu's own rows, around the end as in a menu.
void EntryRowsView::leaveList(int direction) {
    const QList<QAction*> actions = menu_.actions();
    const auto at = static_cast<int>(actions.indexOf(action_));
    const auto count = static_cast<int>(actions.size());
    for (int k = 1; k < count; ++k) {
        // Adding count keeps the index from going negative, as % gives negative results for
        // negative numbers: from action 0 of 5 upwards, -1 becomes 4.
        QAction* next = actions[((at + direction * k) % count + count) % count];
        if (!next->isSeparator() && next->isVisible() && next->isEnabled()) {
            setCurrent(kNone, false);
            menu_.setActiveAction(next);
            return;
        }
    }
    lastMenuKey_ = direction > 0 ? Qt::Key_Down : Qt::Key_Up;
    entered(); // the list is the menu's only row: around within it
}

// True means the key was used up and the menu does not see it. While no row of the list is
// current, the menu handles the arrows itself and only the direction is noted for entered().
bool EntryRowsView::menuKey(QKeyEvent& event) {
    const int key = event.key();
    // To the menu's last row, which the list is.
    if (key == Qt::Key_End && !menu_.actions().isEmpty() && menu_.actions().constLast() == action_) {
        lastMenuKey_ = Qt::Key_Up;
        entered();
        return true;
    }
    if (menu_.activeAction() != action_ || current_ == kNone) {
        // The menu moves its active row; where it lands on the list, the list's row follows the key.
        if (key == Qt::Key_Up || key == Qt::Key_Backtab)
            lastMenuKey_ = Qt::Key_Up;
        else if (key == Qt::Key_Down || key == Qt::Key_Tab)
            lastMenuKey_ = Qt::Key_Down;
        return false;
    }
    // Half the rows in sight: 480 pixels with rows of 24 give 480 / 24 / 2 = 10. The inner guard
    // avoids a division by zero, the outer one a page of no rows.
    const int page = std::max(1, height() / std::max(itemHeight_, 1) / 2);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        step(-1, 1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        step(1, 1);
        return true;
    case Qt::Key_PageUp:
        step(-1, page);
        return true;
    case Qt::Key_PageDown:
        step(1, page);
        return true;

    case Qt::Key_Right:
        if (rows_[static_cast<std::size_t>(current_)].hasSubmenu)
            openSubmenuOf(static_cast<std::size_t>(current_), true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        activate(static_cast<std::size_t>(current_), true);
        return true;
    default:
        return false;
    }
}

void EntryRowsView::openSubmenuOf(std::size_t index, bool byKeys) {
    closeSubmenu();
    QMenu* submenu = handlers_.submenu ? handlers_.submenu(index) : nullptr;
    if (submenu == nullptr)
        return;
    submenu_ = submenu;
    submenuRow_ = static_cast<int>(index);
    submenu->installEventFilter(this);
    // Beside the menu at the row's height, its first row level with this one; on the other side when
    // the screen ends.
    const QSize size = submenu->sizeHint();
    const int frame = submenu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, submenu) +
                      submenu->style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, submenu);
    const QRect menu = menu_.geometry();
    QPoint at(menu.right() + 1, mapToGlobal(rowRect(index).topLeft()).y() - frame);
    QScreen* screen = menu_.screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
    if (room.isValid()) {
        // QRect::right() is the last pixel inside, hence the + 1. With the menu ending at 1899 on
        // a screen ending at 1919, a 200 pixel submenu would reach 2100, past 1920, and goes left
        // of the menu.
        if (at.x() + size.width() > room.right() + 1)
            at.setX(std::max(room.left(), menu.left() - size.width()));
        // The inner maximum is for a submenu taller than the screen: std::clamp needs its upper
        // bound at or above the lower one, and the submenu then starts at the top.
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    submenu->popup(at);
    if (byKeys) {
        for (QAction* action : submenu->actions())
            if (!action->isSeparator() && action->isEnabled()) {
                submenu->setActiveAction(action);
                break;
            }
    }
    updateRow(submenuRow_);
}

// Both members are emptied and the filter removed before hide(), so the Hide event does not lead
// eventFilter() to do the same again.
void EntryRowsView::closeSubmenu() {
    submenuTimer_.stop();
    const int row = std::exchange(submenuRow_, kNone);
    if (QMenu* submenu = submenu_.data()) {
        submenu_.clear();
        submenu->removeEventFilter(this);
        submenu->hide();
    }
    updateRow(row);
}

void EntryRowsView::showToolTip() {
    if (current_ == kNone || !isVisible())
        return;
    const ListedRow& row = rows_[static_cast<std::size_t>(current_)];
    const QRect rect = rowRect(static_cast<std::size_t>(current_));
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const bool byPointer = rect.contains(pointer);
    QToolTip::showText(byPointer ? QCursor::pos() : mapToGlobal(rect.bottomLeft()), row.toolTip, this, rect);
}

bool EntryRowsView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Works for disabled rows too, which cannot become current and so are not reached by the
        // timer.
        const int index = rowAt(help->pos().y());
        if (index != kNone && !rows_[static_cast<std::size_t>(index)].toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), rows_[static_cast<std::size_t>(index)].toolTip, this,
                               rowRect(static_cast<std::size_t>(index)));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Sees the events of the menu and of the open submenu before they do; returning false lets them
// through.
bool EntryRowsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &menu_) {
        if (event->type() == QEvent::KeyPress)
            return menuKey(*static_cast<QKeyEvent*>(event));
        return false;
    }
    if (watched != submenu_.data())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Back to the list's row, as from a submenu of the menu's own rows.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Left) {
            closeSubmenu();
            return true;
        }
        break;
    case QEvent::MouseMove: {
        // The open submenu has the pointer; over the list it moves the list's row all the same.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!submenu_->geometry().contains(global))
            hoverAt(mapFromGlobal(global));
        break;
    }
    case QEvent::Hide:
        // Reached when the submenu closes by itself, after a choice or Escape; closeSubmenu() has
        // taken the filter off before it hides one.
        if (submenu_.data() == watched) {
            watched->removeEventFilter(this);
            submenu_.clear();
            updateRow(std::exchange(submenuRow_, kNone));
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace platform
