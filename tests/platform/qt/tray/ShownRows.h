#pragma once

#include "platform/qt/tray/EntryRowsView.h"
#include "platform/qt/tray/TrayMenu.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QWidgetAction>

namespace testing_support {

// The root menu's rows as the user reads them: the entries' list stands for its rows.
inline QStringList shownRows(const platform::TrayMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.menu()->actions()) {
        platform::EntryRowsView* list = menu.entryList();
        if (list && action == list->action()) {
            for (std::size_t i = 0; i < list->rowCount(); ++i)
                texts << list->row(i).text;
        } else {
            texts << action->text();
        }
    }
    return texts;
}

} // namespace testing_support
