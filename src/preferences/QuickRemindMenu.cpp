/*
 * Builds interval texts from the quick-remind editor's three fields and carries out the editor's
 * changes to the stored list of them. The actions address entries by the row selected in the view,
 * so a row number must mean the same index in the stored array. Changes end in one shared step
 * that saves the list, refills the view from the saved copy and then sets the selection.
 */
#include "preferences/QuickRemindMenu.h"

#include "editor/IntervalText.h"
#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/PreferencesStore.h"
#include "preferences/PreferenceWindowController.h"
#include "store/RegisteredDefaults.h"

#include <utility>

namespace preferences {

namespace {

// Compares text, not numbers: "1" gives "1 Day ", while "01" gives "01 Days ". The unit brings its
// own spaces, so parts join without a separator.
void appendPart(std::string& item, const std::string& number, const char* singular, const char* plural) {
    if (number.empty() || number == "0")
        return;
    item += number;
    item += number == "1" ? singular : plural;
}

} // namespace

// With "2", "0" and "15" the hours drop out and the result is "2 Days 15 Minutes ".
std::string quickRemindItem(const std::string& days, const std::string& hours, const std::string& minutes) {
    std::string item;
    appendPart(item, days, " Day ", " Days ");
    appendPart(item, hours, " Hour ", " Hours ");
    appendPart(item, minutes, " Minute ", " Minutes ");
    return item;
}

// The editor's actions: each reads the stored list, changes a copy and stores it at once.

void PreferenceWindowController::addToMenu() {
    const std::string item =
        quickRemindItem(view_.text(Field::days), view_.text(Field::hours), view_.text(Field::minutes));
    if (item.empty())
        return;
    plist::Array list = s_.prefs.arrayValue("quickRemindMenuArray");
    list.push_back(item);
    storeQuickRemindMenu(list, static_cast<int>(list.size()) - 1);
}

void PreferenceWindowController::deleteItem() {
    plist::Array list = s_.prefs.arrayValue("quickRemindMenuArray");
    // Tested before the selection, so the alert appears even with no row selected. An empty list
    // passes here and is stopped by the range check below.
    if (list.size() == 1) {
        doAlert(i18n::tr("Cannot Delete Item"),
                i18n::tr("The Quick Reminder Menu must contain at least one item."));
        return;
    }
    const int row = view_.selectedQuickRemindRow();
    if (row < 0 || static_cast<std::size_t>(row) >= list.size())
        return;
    // Erasing row 3 of four leaves no row below it, so the new last row, 2, is selected.
    list.erase(list.begin() + row);
    // The row below moves up into the selection, so the keyboard can go on deleting.
    storeQuickRemindMenu(list, std::min(row, static_cast<int>(list.size()) - 1));
}

void PreferenceWindowController::moveUp() {
    plist::Array list = s_.prefs.arrayValue("quickRemindMenuArray");
    const int row = view_.selectedQuickRemindRow();
    if (row < 0 || static_cast<std::size_t>(row) >= list.size())
        return;
    if (row == 0) {
        doAlert(i18n::tr("Cannot Move Item"), i18n::tr("The selected item is at the top."));
        return;
    }
    // Row 0 has returned above, so row - 1 is a valid index; the selection follows the moved item.
    std::swap(list[static_cast<std::size_t>(row)], list[static_cast<std::size_t>(row - 1)]);
    storeQuickRemindMenu(list, row - 1);
}

void PreferenceWindowController::moveDown() {
    plist::Array list = s_.prefs.arrayValue("quickRemindMenuArray");
    const int row = view_.selectedQuickRemindRow();
    if (row < 0 || static_cast<std::size_t>(row) >= list.size())
        return;
    if (static_cast<std::size_t>(row) + 1 == list.size()) {
        doAlert(i18n::tr("Cannot Move Item"), i18n::tr("The selected item is at the bottom."));
        return;
    }
    std::swap(list[static_cast<std::size_t>(row)], list[static_cast<std::size_t>(row) + 1]);
    storeQuickRemindMenu(list, row + 1);
}

void PreferenceWindowController::defaultOrder() {
    storeQuickRemindMenu(store::defaultQuickRemindMenu(), -1);
}

// The order matters: the titles are read back from the preferences, so the list must be set first,
// and selectRow counts rows of the new list.
void PreferenceWindowController::storeQuickRemindMenu(const plist::Array& list, int selectRow) {
    s_.prefs.set("quickRemindMenuArray", list);
    s_.prefs.flush();
    view_.setQuickRemindItems(quickRemindTitles());
    view_.selectQuickRemindRow(selectRow);
}

std::vector<std::string> PreferenceWindowController::quickRemindTitles() const {
    std::vector<std::string> titles;
    // An entry that is not a string still gets an empty title, since skipping it would shift later
    // rows away from their indices.
    for (const plist::Value& item : s_.prefs.arrayValue("quickRemindMenuArray"))
        titles.push_back(item.isString() ? editor::shownInterval(item.asString()) : std::string());
    return titles;
}

} // namespace preferences
