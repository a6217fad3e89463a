#pragma once

// Checks of a window's accessibility that every window's test applies: every control named as it
// reads, reachable, with its own mnemonic, and Tab following the layout.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace accessibility_checks {

// The controls a user can reach with the keyboard whose accessible name is empty. Qt's own inner
// parts (a spin box's text, a calendar's grid) speak through their outer control and are left out.
inline QStringList unnamedControls(QWidget& window) {
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (widget->window() != &window)
            continue; // a window of its own, walked on its own
        const QWidget* outer = widget->parentWidget();
        if (outer && outer->focusProxy() == widget)
            continue; // the editable part of a combo box or a date field
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                     QLatin1String(widget->metaObject()->className()));
    }
    return unnamed;
}

// Focusable controls left out of the keyboard's round: those never met going forward from the first.
inline QStringList unreachableControls(QWidget& window) {
    QList<QWidget*> focusable;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->focusPolicy() & Qt::TabFocus && widget->window() == &window &&
            !widget->objectName().startsWith(QLatin1String("qt_")) &&
            !(widget->parentWidget() && widget->parentWidget()->focusProxy() == widget))
            focusable << widget;
    QSet<QWidget*> met;
    QWidget* at = &window;
    for (int step = 0; step < 10000; ++step) {
        at = at->nextInFocusChain();
        if (at == &window)
            break;
        met.insert(at);
    }
    QStringList missing;
    for (QWidget* widget : focusable)
        if (!met.contains(widget))
            missing << widget->objectName();
    return missing;
}

// The Alt+letters that more than one shown control of the window answers to, with those controls.
inline QStringList sharedMnemonics(QWidget& window) {
    QMap<QChar, QStringList> owners;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        const auto own = [&owners](QString text, const QString& owner) {
            text.replace(QLatin1String("&&"), QString());
            if (const auto at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size())
                owners[text.at(at + 1).toLower()] << owner;
        };
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            own(button->text(), widget->objectName());
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            own(label->text(), widget->objectName());
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) // every tab's title stays on show, whichever is open
                own(tabs->tabText(i),
                    QStringLiteral("tab ") + QString(tabs->tabText(i)).remove(QLatin1Char('&')));
    }
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            shared << QStringLiteral("Alt+%1: %2").arg(it.key().toUpper(), it.value().join(QLatin1Char('/')));
    return shared;
}

// The controls the Tab key visits, in the order it visits them: shown ones only, and for a control with
// an inner editing part (a spin box, an editable combo box) the control itself.
inline QList<QWidget*> tabChain(QWidget& window) {
    QList<QWidget*> chain;
    QWidget* at = &window;
    for (int step = 0; step < 10000; ++step) {
        at = at->nextInFocusChain();
        if (at == &window)
            break;
        if (!(at->focusPolicy() & Qt::TabFocus) || at->window() != &window || !at->isVisibleTo(&window))
            continue;
        if (at->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QTabBar*>(at))
            continue;
        if (at->parentWidget() &&
            (at->parentWidget()->focusProxy() == at || qobject_cast<QComboBox*>(at->parentWidget())))
            continue; // a combo box's or spin box's own text field
        if (!chain.contains(at))
            chain << at;
    }
    return chain;
}

inline QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className())
                                          : widget->objectName();
}

// The group box (outermost, inside `within`) a control sits in, or the control itself.
inline QWidget* unitOf(QWidget* control, QWidget& window, QWidget* within) {
    QWidget* unit = control;
    for (QWidget* up = control->parentWidget(); up && up != &window && up != within; up = up->parentWidget())
        if (qobject_cast<QGroupBox*>(up))
            unit = up;
    return unit;
}

// The same controls in reading order: rows from the top, each row from the left, a group box read as
// one block (its controls in reading order among themselves). A control joins the row above while its
// top lies within that row (a list with its buttons beside it is one row; the buttons follow the list,
// top to bottom).
inline QList<QWidget*> readingOrder(QWidget& window, const QList<QWidget*>& controls,
                                    QWidget* within = nullptr) {
    QList<QWidget*> units;
    QMap<QWidget*, QList<QWidget*>> members;
    for (QWidget* control : controls) {
        QWidget* unit = unitOf(control, window, within);
        if (!members.contains(unit))
            units << unit;
        members[unit] << control;
    }
    // A control holding others (a tab widget around its pages) stands at its top edge only.
    const auto rectOf = [&window, &controls](const QWidget* w) {
        const bool holds = std::any_of(controls.cbegin(), controls.cend(), [w](const QWidget* other) {
            return other != w && w->isAncestorOf(other);
        });
        return QRect(w->mapTo(&window, QPoint(0, 0)), QSize(w->width(), holds ? 1 : w->height()));
    };
    std::stable_sort(units.begin(), units.end(), [&](const QWidget* a, const QWidget* b) {
        return rectOf(a).top() != rectOf(b).top() ? rectOf(a).top() < rectOf(b).top()
                                                  : rectOf(a).left() < rectOf(b).left();
    });
    QList<QList<QWidget*>> rows;
    int rowBottom = std::numeric_limits<int>::min();
    for (QWidget* unit : units) {
        const QRect r = rectOf(unit);
        if (rows.isEmpty() || r.top() + 2 >= rowBottom) {
            rows.append(QList<QWidget*>());
            rowBottom = r.bottom();
        }
        rows.last() << unit;
        rowBottom = std::max(rowBottom, r.bottom());
    }
    QList<QWidget*> ordered;
    for (QList<QWidget*>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [&](const QWidget* a, const QWidget* b) {
            return rectOf(a).left() != rectOf(b).left() ? rectOf(a).left() < rectOf(b).left()
                                                        : rectOf(a).top() < rectOf(b).top();
        });
        for (QWidget* unit : row)
            ordered << (members[unit] == QList<QWidget*>{unit} ? members[unit]
                                                               : readingOrder(window, members[unit], unit));
    }
    return ordered;
}

// Where Tab goes against where the eye goes: empty when they agree. The round has no start, so it is
// compared from the control first in reading order.
inline std::string tabOrderAgainstLayout(QWidget& window) {
    window.show();
    QCoreApplication::processEvents();
    QList<QWidget*> chain = tabChain(window);
    const QList<QWidget*> expected = readingOrder(window, chain);
    if (!expected.isEmpty())
        if (const auto first = chain.indexOf(expected.first()); first > 0)
            chain = chain.mid(first) + chain.mid(0, first);
    if (chain == expected)
        return {};
    QStringList tab, read;
    for (const QWidget* w : chain)
        tab << nameOf(w);
    for (const QWidget* w : expected)
        read << nameOf(w);
    return ("Tab: " + tab.join(QStringLiteral(" > ")) + "\nlayout: " + read.join(QStringLiteral(" > ")))
        .toStdString();
}

// Controls whose spoken name does not hold the text on show ("label in name"): a user of speech input
// says what they see, and a screen reader's user hears what a sighted helper reads out.
inline QStringList namesUnlikeTheirText(QWidget& window) {
    QStringList unlike;
    const auto plain = [](QString text) {
        text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
        text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        text.remove(QChar(0x2026)).remove(QLatin1String("..."));
        return text.simplified().toCaseFolded();
    };
    for (auto* button : window.findChildren<QAbstractButton*>()) {
        if (button->window() != &window || button->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QString text = plain(button->text());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        const QString name = face ? plain(face->text(QAccessible::Name)) : QString();
        if (!text.isEmpty() && text.size() > 1 && !name.contains(text))
            unlike << QStringLiteral("%1 (shows \"%2\", named \"%3\")").arg(button->objectName(), text, name);
    }
    return unlike;
}

inline void expectEveryControlNamed(QWidget& window, const char* what) {
    EXPECT_EQ(namesUnlikeTheirText(window).join(QStringLiteral(", ")).toStdString(), "")
        << what << ": names unlike the text on show";
    EXPECT_EQ(unnamedControls(window).join(QStringLiteral(", ")).toStdString(), "") << what << ": unnamed";
    EXPECT_EQ(unreachableControls(window).join(QStringLiteral(", ")).toStdString(), "")
        << what << ": unreachable";
    EXPECT_EQ(sharedMnemonics(window).join(QStringLiteral(", ")).toStdString(), "") << what;
    const bool wasShown = window.isVisible();
    EXPECT_EQ(tabOrderAgainstLayout(window), "") << what << ": the Tab order does not follow the layout";
    if (!wasShown)
        window.hide();
}

} // namespace accessibility_checks
