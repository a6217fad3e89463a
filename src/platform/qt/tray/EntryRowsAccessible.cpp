/*
 * Presents the rows of an EntryRowsView to assistive technology as children of the menu row that
 * holds the list. Qt asks the factory for the QWidgetAction's interface and gets a ListAccessible,
 * whose children come from EntryRowsAccessibility::row(), made on first request and kept by place
 * in made_. Both interface kinds hold guarded pointers and read the view at each question, so they
 * answer as invalid once it is gone. Changes go the other way: the view calls focused() or
 * changed(), and send() raises the event on the row's interface.
 */
#include "platform/qt/tray/EntryRowsAccessible.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/tray/EntryRowsView.h"

#include <QMenu>
#include <QPointer>
#include <QWidgetAction>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {

// An accessible name is taken as given. Otherwise the text loses its outer spaces and its doubled
// mark, so "  Salt && pepper" is read as "Salt & pepper"; a single & stays.
QString spokenText(const ListedRow& row) {
    if (!row.accessibleName.isEmpty())
        return row.accessibleName;
    QString text = row.text.trimmed();
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text;
}

QRect onScreen(const QWidget& widget, QRect rect) {
    return rect.translated(widget.mapToGlobal(QPoint(0, 0)));
}

// One row of the list; it holds only its place, so a tick's changes are read from the list itself.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(EntryRowsView& view, std::size_t index) : view_(&view), index_(index) {}

    bool isValid() const override { return view_ && index_ < view_->rowCount(); }
    // A row has no QObject behind it, so Qt cannot find its interface by object; made_ keeps the
    // id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // Asking for the action's interface leads back to the list's one, so parent and child
        // agree.
        return view_ ? QAccessible::queryAccessibleInterface(view_->action()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const ListedRow& row = made();
        switch (t) {
        case QAccessible::Name:
            return spokenText(row);
        case QAccessible::Description:
            return row.description;
        case QAccessible::Help:
            return row.toolTip;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? onScreen(*view_, view_->rowRect(index_)) : QRect(); }
    QAccessible::Role role() const override {
        return isValid() && made().separator ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const ListedRow& row = made();
        // A separator counts as unreachable even when its enabled flag is set, the same rule as
        // the view's selectable().
        const bool reachable = row.enabled && !row.separator;
        state.disabled = !reachable;
        state.focusable = reachable;
        state.selectable = reachable;
        state.hasPopup = row.hasSubmenu;
        // A row only knows that it is checked; an unchecked one is told as a plain item, not as an
        // empty check box.
        state.checkable = row.checked;
        state.checked = row.checked;
        if (view_->currentRow() == index_) {
            state.focused = true;
            state.selected = true;
            state.active = true;
        }
        // Invisible is for a list that does not show at all; a row merely scrolled out of the
        // list's area is offscreen, which a reader may still go to.
        if (!view_->isVisible())
            state.invisible = true;
        else if (!view_->rect().intersects(view_->rowRect(index_)))
            state.offscreen = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt reaches the actions only through this cast; without it a reader could name the row
        // but not choose it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // One action at most: opening the submenu or pressing the row. doAction() checks against this
    // list, so a row that was disabled meanwhile refuses the action.
    QStringList actionNames() const override {
        if (!isValid() || !made().enabled || view_->row(index_).separator)
            return {};
        return {view_->row(index_).hasSubmenu ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name))
            return;
        // A second "show menu" closes the submenu, as on the menu's own rows.
        if (name == showMenuAction() && view_->openSubmenuRow() == index_) {
            view_->openSubmenu()->hide();
            return;
        }
        // Made current first, which also scrolls it into sight; then activated as by keys, so an
        // opened submenu starts with its first usable row highlighted.
        view_->setCurrentRow(index_);
        view_->activate(index_, true);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const EntryRowsView* view() const { return view_.data(); }
    std::size_t index() const { return index_; }

private:
    // The row as it is read: made first when it was not yet (a reader may look beyond what shows).
    const ListedRow& made() const {
        // Filling in rows may change how many there are, so the place is capped at the last row
        // before it is read.
        view_->makeRows(index_, index_ + 1);
        return view_->row(std::min(index_, view_->rowCount() - 1));
    }

    QPointer<EntryRowsView> view_;
    std::size_t index_;
};

// The list as the menu's row that holds it: its children are the rows.
class ListAccessible : public QAccessibleInterface {
public:
    ListAccessible(QWidgetAction& action, EntryRowsView& view) : action_(&action), view_(&view) {}

    bool isValid() const override { return action_ && view_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid())
            return nullptr;
        const std::optional<std::size_t> at = view_->rowAt(view_->mapFromGlobal(QPoint(x, y)));
        return at ? view_->accessibility().row(*at) : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(&view_->menu()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        if (!isValid() || index < 0 || static_cast<std::size_t>(index) >= view_->rowCount())
            return nullptr;
        return view_->accessibility().row(static_cast<std::size_t>(index));
    }
    int childCount() const override { return isValid() ? static_cast<int>(view_->rowCount()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!isValid())
            return -1;
        const std::optional<std::size_t> index = view_->accessibility().indexOf(child);
        return index ? static_cast<int>(*index) : -1;
    }
    QAccessibleInterface* focusChild() const override {
        const std::optional<std::size_t> current = isValid() ? view_->currentRow() : std::nullopt;
        return current ? view_->accessibility().row(*current) : nullptr;
    }
    // "Reminder queue, 3 reminders": the rows a reader can choose, one per reminder.
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        std::size_t reminders = 0;
        for (std::size_t i = 0; i < view_->rowCount(); ++i)
            if (view_->row(i).enabled && !view_->row(i).separator)
                ++reminders;
        // TRANSLATORS: the accessible name of the list of reminders in the tray menu.
        return qtrn("Reminder queue, %n reminder", "Reminder queue, %n reminders",
                    static_cast<std::int64_t>(reminders));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? onScreen(*view_, view_->rect()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::List; }
    // Never focused itself: the focus goes from a row of the menu straight to a row of the list.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !view_->isVisible();
        return state;
    }

private:
    QPointer<QWidgetAction> action_;
    QPointer<EntryRowsView> view_;
};

QAccessible::UpdateHandler handedOn = nullptr;

// The menu tells of its active action's focus when the list takes the menu's row; the list is no row to
// stop at, and its own row's focus follows at once. Everything else goes where it went.
void withoutListFocus(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus && dynamic_cast<ListAccessible*>(event->accessibleInterface()))
        return;
    // The old handler is put back for the length of this call, since updateAccessibility() would
    // otherwise come straight back here; with none, Qt passes the event to the platform itself.
    QAccessible::installUpdateHandler(handedOn);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(withoutListFocus);
}

// Qt tries this factory for objects it needs an interface for; null for anything but an action
// holding this list leaves the object to the other factories.
QAccessibleInterface* listAccessible(const QString&, QObject* object) {
    auto* action = qobject_cast<QWidgetAction*>(object);
    auto* view = action ? dynamic_cast<EntryRowsView*>(action->defaultWidget()) : nullptr;
    return view ? new ListAccessible(*action, *view) : nullptr;
}

} // namespace

EntryRowsAccessibility::EntryRowsAccessibility(EntryRowsView& view) : view_(view) {}

EntryRowsAccessibility::~EntryRowsAccessibility() {
    // The row interfaces are registered with Qt, not owned by this object, so they have to be
    // deleted by id.
    rowsReplaced();
}

void EntryRowsAccessibility::install() {
    // The comma expression runs both installations once per process; a second round would store
    // withoutListFocus in handedOn and make it hand events to itself.
    static const bool installed = (QAccessible::installFactory(listAccessible),
                                   handedOn = QAccessible::installUpdateHandler(withoutListFocus), true);
    (void)installed;
}

QAccessibleInterface* EntryRowsAccessibility::row(std::size_t index) {
    if (index >= view_.rowCount())
        return nullptr;
    // The 0 only holds the place until the new interface has its id; a later request for the same
    // index finds that id and gives the same interface.
    auto [at, made] = made_.try_emplace(index, 0);
    if (made)
        at->second = QAccessible::registerAccessibleInterface(new RowAccessible(view_, index));
    return QAccessible::accessibleInterface(at->second);
}

std::optional<std::size_t> EntryRowsAccessibility::indexOf(const QAccessibleInterface* row) const {
    const auto* face = dynamic_cast<const RowAccessible*>(row);
    // Interfaces of other kinds, of another list or of a place past the end have no index here.
    if (face == nullptr || face->view() != &view_ || !face->isValid())
        return std::nullopt;
    return face->index();
}

void EntryRowsAccessibility::send(std::size_t index, QAccessible::Event type) {
    if (QAccessibleInterface* face = row(index)) {
        QAccessibleEvent event(face, type);
        QAccessible::updateAccessibility(&event);
    }
}

void EntryRowsAccessibility::focused(std::size_t index) {
    send(index, QAccessible::Focus);
}

void EntryRowsAccessibility::changed(std::size_t index, bool name, bool description) {
    if (name)
        send(index, QAccessible::NameChanged);
    if (description)
        send(index, QAccessible::DescriptionChanged);
}

// Pointers handed out by row() are dead after this. fillRows() therefore queues the call, as a
// reader's question may still be using one.
void EntryRowsAccessibility::rowsReplaced() {
    for (const auto& [index, id] : made_)
        QAccessible::deleteAccessibleInterface(id);
    made_.clear();
}

} // namespace platform
