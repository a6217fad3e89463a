/*
 * Gives marked tab bars an accessible interface in which a tab reads as focused only when it is
 * the current one and the bar holds the keyboard focus. followTabBarFocus installs a factory and
 * marks the bar; for other objects the factory returns null, so Qt goes on to its usual interface.
 * The bar's interface makes its tab children on demand, and they read their state from the live
 * bar. A FocusTeller on the same bar announces changes, upon which a screen reader can ask for
 * that state again.
 */
#include "platform/qt/windows/TabBarAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QTabBar>
#include <vector>

namespace platform {

namespace {

constexpr const char* kFollowed = "dorvaneFollowsTabFocus";

// "&&" stands for a real ampersand and a single "&" marks a shortcut, so the pairs are parked as
// \x01 while the single ones are removed: "Save && &Quit" becomes "Save & Quit".
QString plainText(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// One tab of the bar, as Qt's own tab has it, with the focus told truly.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // A tab is known by its position alone. When tabs are removed, an interface past the end turns
    // invalid, and it becomes valid again if the bar grows back.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            const QString name = bar_->accessibleTabName(index_);
            return name.isEmpty() ? plainText(bar_->tabText(index_)) : name;
        }
        case QAccessible::Description:
            return bar_->tabToolTip(index_);
        default:
            return {};
        }
    }

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.selected = index_ == bar_->currentIndex();
        s.focused = s.selected && bar_->hasFocus();
        s.disabled = !bar_->isTabEnabled(index_);
        s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the two base classes lie at different addresses within the object, and
        // the caller uses the void pointer as the action interface.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction())
            bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// The bar: Qt's widget interface, with our tabs as its children.
class TabBarAccessibleWidget : public QAccessibleWidget {
public:
    explicit TabBarAccessibleWidget(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarAccessibleWidget() override {
        // The tabs were registered by child(), so they are unregistered and deleted here along
        // with the bar's interface.
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        // Fills the list in order, so that ids_[i] is the tab at position i: asking for child 2
        // first makes 0, 1 and 2. Entries stay when tabs go away, and the bounds test above keeps
        // them out of reach.
        while (static_cast<int>(ids_.size()) <= index) {
            auto* tab = new TabAccessible(bar(), static_cast<int>(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(tab));
        }
        return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return static_cast<int>(i);
        // A tab that child() has not made yet cannot be found either.
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(object()); }
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* tabBarAccessible(const QString&, QObject* object) {
    if (auto* bar = qobject_cast<QTabBar*>(object); bar && bar->property(kFollowed).toBool())
        return new TabBarAccessibleWidget(bar);
    return nullptr;
}

// Tells the change of the open tab's focused state when the bar gains or loses the focus, or another
// tab opens while it has it.
class FocusTeller : public QObject {
public:
    explicit FocusTeller(QTabBar& bar) : QObject(&bar), bar_(bar), told_(bar.currentIndex()) {
        bar.installEventFilter(this);
        connect(&bar, &QTabBar::currentChanged, this, [this](int index) {
            // By the time this signal arrives the bar has moved on to the new index, so the tab
            // that lost the focus is known just from told_.
            if (bar_.hasFocus())
                tell(told_);
            told_ = index;
            tell(index);
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            tell(bar_.currentIndex());
        // The event is merely watched: returning false lets the bar handle it.
        return false;
    }

private:
    void tell(int index) {
        // The index is -1 when the bar has no current tab, and there is nobody to tell while
        // accessibility is inactive.
        if (index < 0 || !QAccessible::isActive())
            return;
        // The flags name what changed, not the new value. That comes from TabAccessible::state().
        QAccessible::State changed;
        changed.focused = true;
        QAccessibleStateChangeEvent event(&bar_, changed);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }

    QTabBar& bar_;
    int told_;
};

} // namespace

void followTabBarFocus(QTabBar& bar) {
    // The static makes the installation happen once, however many bars are followed.
    static const bool installed = (QAccessible::installFactory(tabBarAccessible), true);
    (void)installed;
    // Qt keeps the interface it first makes for an object, so the mark has to be there before the
    // bar is first asked about.
    bar.setProperty(kFollowed, true);
    // The bar owns the teller as its parent. Call this once per bar, as a second teller would
    // announce each change twice.
    new FocusTeller(bar);
}

} // namespace platform
