/*
 * Turns a choice from the status menu, or a hot key, into a call on the controller, the editor,
 * the alert windows or another target. perform is the centre: it offers the action to sortChoice
 * first and then goes through its own switch, and hotKey builds a choice and passes it to perform,
 * so both routes behave alike. Actions on one reminder carry its UUID, which is looked up in the
 * controller's queue at the moment of use. A reminder that has gone meanwhile leaves the queue
 * untouched.
 */
#include "app/MenuCommands.h"

#include "alerts/AlertWindows.h"
#include "app/AppController.h"
#include "app/AppFeatures.h"
#include "app/UserNotices.h"
#include "i18n/Translate.h"
#include "platform/services/Clipboard.h"
#include "platform/services/Log.h"
#include "platform/services/Workspace.h"
#include "print/Printing.h"
#include "richtext/AttributedStringArchive.h"
#include "richtext/HtmlExport.h"

#include <exception>

namespace app {

using menu::Action;

// A failed opening is reported to the user with the address, so a menu choice does not seem to do
// nothing.
void MenuCommands::openPage(const std::string& url) {
    if (!t_.workspace.openURL(url))
        t_.notices.couldNotOpen(url);
}

// Returns true when the action was a sort order and has been carried out, false when perform must
// handle it. A new sort order needs its case here, because perform's own switch drops what it does
// not list.
bool MenuCommands::sortChoice(Action action) {
    store::QueueSorter& sorter = t_.controller.sorter();
    switch (action) {
    case Action::sortByDate:
        sorter.sortByDate();
        return true;
    case Action::sortByDateReverse:
        sorter.sortByDateReverse();
        return true;
    case Action::sortByDateCreated:
        sorter.sortByDateCreated();
        return true;
    case Action::sortByDateCreatedReverse:
        sorter.sortByDateCreatedReverse();
        return true;
    case Action::sortByName:
        sorter.sortByName();
        return true;
    case Action::sortByNameReverse:
        sorter.sortByNameReverse();
        return true;
    case Action::sortByDateTimeFired:
        sorter.sortByDateTimeFired();
        return true;
    case Action::sortByDateTimeFiredReverse:
        sorter.sortByDateTimeFiredReverse();
        return true;
    case Action::sortByDateModified:
        sorter.sortByDateModified();
        return true;
    case Action::sortByDateModifiedReverse:
        sorter.sortByDateModifiedReverse();
        return true;
    default:
        return false;
    }
}

// The action decides which other part of the choice counts: the tag for a current alert or a
// recent reminder, the UUID for showing, deleting or copying a queue entry. The remaining actions
// use neither.
void MenuCommands::perform(const services::StatusItem::Choice& choice) {
    if (sortChoice(choice.action))
        return;
    AppController& c = t_.controller;
    switch (choice.action) {
    case Action::none:
        return;
    case Action::quit:
        c.quit();
        return;
    case Action::goToWebsite:
        openPage(t_.productPage);
        return;
    case Action::goToMAS:
        openPage(t_.storePage);
        return;
    case Action::chooseAndSaveReminders:
        c.chooseAndSaveReminders();
        return;
    case Action::chooseAndOpenReminders:
        c.chooseAndOpenReminders();
        return;
    case Action::chooseAndImportMacPreferences:
        c.chooseAndImportMacPreferences();
        return;
    case Action::newReminder:
        t_.editor.newReminder();
        return;
    case Action::showReminder:
        showReminder(choice.reminderUUID);
        return;
    case Action::exposeCurrentAlert:
        t_.alerts.exposeCurrentAlert(choice.tag);
        return;
    case Action::showAllCurrentAlerts:
        t_.alerts.showAllAlerts();
        return;
    case Action::hideAllCurrentAlerts:
        t_.alerts.hideAllAlerts();
        return;
    case Action::printAllCurrentAlerts:
        // printing may be null; the user then gets a notice naming the command, and the pointer is
        // not followed.
        if (t_.printing)
            t_.printing->printAllCurrentAlerts();
        else
            t_.notices.notAvailable(i18n::noop("Print All Current Alerts"));
        return;
    case Action::closeAllCurrentAlerts:
        t_.alerts.closeAllCurrentAlerts();
        return;
    case Action::print:
        if (t_.printing)
            t_.printing->print();
        else
            t_.notices.notAvailable(i18n::noop("Print"));
        return;
    case Action::recentReminder:
        c.recentReminder(choice.tag);
        return;
    case Action::clearRecent:
        c.clearRecent();
        return;
    case Action::prefs:
        c.prefs();
        return;
    case Action::clearQueue:
        c.clearQueue();
        return;
    case Action::importCalendarEventsPrefs:
        c.importCalendarEventsPrefs();
        return;
    case Action::about:
        c.about();
        return;
    case Action::help:
        c.help();
        return;
    case Action::setShowItemIndex:
        c.setShowItemIndex();
        return;
    case Action::setShowRichText:
        c.setShowRichText();
        return;
    case Action::truncateReminders:
        c.truncateReminders();
        return;
    case Action::setShowRuler:
        c.setShowRuler();
        return;
    case Action::deleteMenuItem:
        deleteMenuItem(choice.reminderUUID);
        return;
    case Action::copyMenuItem:
        copyMenuItem(choice.reminderUUID);
        return;
    default:
        return; // the sort orders, handled above
    }
}

// The choices made here have -1 as the tag and an empty UUID, which is enough because none of
// these four actions reads them. An action that needs a tag or a UUID could not be started this
// way.
void MenuCommands::hotKey(int id) {
    switch (id) {
    case 1:
        perform({Action::newReminder, -1, {}});
        return;
    case 2:
        perform({Action::showAllCurrentAlerts, -1, {}});
        return;
    case 3:
        perform({Action::hideAllCurrentAlerts, -1, {}});
        return;
    case 4:
        perform({Action::printAllCurrentAlerts, -1, {}});
        return;
    default:
        return;
    }
}

void MenuCommands::deleteMenuItem(const std::string& reminderUUID) {
    // The menu may be older than the queue: the entry is found by its identity, never by a stale index.
    auto index = t_.controller.queue().indexOfUUID(reminderUUID);
    // Not finding the entry is an expected outcome, for instance when it was removed while the
    // menu was open, so it is logged and nothing is deleted.
    if (!index) {
        t_.log.line("Delete: the reminder is no longer in the queue");
        return;
    }
    t_.controller.removeReminder(static_cast<std::int64_t>(*index));
}

// Passes on the index as it is now, since the editor's interface takes a position and not a UUID.
void MenuCommands::showReminder(const std::string& reminderUUID) {
    if (auto index = t_.controller.queue().indexOfUUID(reminderUUID))
        t_.editor.showReminder(static_cast<std::int64_t>(*index));
    else
        t_.log.line("Show Reminder: the reminder is no longer in the queue");
}

namespace {

// An image's place holder (U+FFFC) means nothing in plain text.
std::string plainTextWithoutAttachments(const richtext::AttributedString& text) {
    std::string plain = text.plainText();
    static constexpr std::string_view placeholder = "\xEF\xBF\xBC";
    // The search resumes at the same position, not after it, because erasing moves the following
    // text there. With "a", two place holders and "b", the first is found at byte 1 and its three
    // bytes go; the second now starts at byte 1 and is found next, leaving "ab".
    for (auto at = plain.find(placeholder); at != std::string::npos; at = plain.find(placeholder, at))
        plain.erase(at, placeholder.size());
    return plain;
}

} // namespace

void MenuCommands::copyMenuItem(const std::string& reminderUUID) {
    const store::ReminderQueue& queue = t_.controller.queue();
    auto index = queue.indexOfUUID(reminderUUID);
    // The rich texts are a list of their own beside the entries, so the index is checked against
    // that list's size before it is used.
    if (!index || *index >= queue.reminderRTFs.size())
        return;
    const plist::Value& rtf = queue.reminderRTFs[*index];
    if (!rtf.isData() || rtf.asData().empty())
        return; // nothing styled to copy: the clipboard keeps what it holds
    // Decoding and both conversions finish before setStyledText is called. If one of them throws,
    // the error is logged and the clipboard is not touched.
    try {
        const richtext::AttributedString text = richtext::decodeAttributedString(rtf.asData());
        t_.clipboard.setStyledText(richtext::toHtml(text), plainTextWithoutAttachments(text));
    } catch (const std::exception& e) {
        t_.log.line(std::string("Error: ") + e.what());
    }
}

} // namespace app
