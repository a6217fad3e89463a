/*
 * Holds the preferences window and the services around it in memory: login items, posted notices,
 * mail tests, sync and calendar import. Calls from the code under test land in public fields, and
 * its questions are answered from fields a test can set beforehand. Most answers come at once;
 * import summaries are the exception and wait for finishImports(). The fakes don't know of each
 * other, so a test that needs two of them to agree must set both.
 */
#pragma once

#include "platform/services/LoginItems.h"
#include "preferences/MailTests.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceViews.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The preferences window as plain fields: a test types into them and calls the controller's actions.
class FakePreferenceWindow : public preferences::PreferenceWindowView {
public:
    using Field = preferences::Field;
    using Box = preferences::Box;
    using Choice = preferences::Choice;

    // The controller isn't kept, so nothing in this class can call it back.
    void bind(preferences::PreferenceWindowController&) override { ++binds; }
    void show() override {
        shown = true;
        ++showings;
    }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
    void selectTab(preferences::Tab t) override { tab = t; }

    // A field that was not set yet reads as empty, and reading it adds no entry to texts.
    std::string text(Field f) const override {
        auto it = texts.find(f);
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(Field f, const std::string& t) override { texts[f] = t; }
    // A box that was not set yet counts as off.
    bool isOn(Box b) const override {
        auto it = boxes.find(b);
        return it != boxes.end() && it->second;
    }
    void setOn(Box b, bool on) override { boxes[b] = on; }
    void setEnabled(Box b, bool enabled) override { enabledBoxes[b] = enabled; }
    void setUnavailableReason(Box b, const std::string& reason) override { reasons[b] = reason; }
    // -1 means that nothing is selected, or that no selection was made yet.
    int selected(Choice c) const override {
        auto it = choices.find(c);
        return it == choices.end() ? -1 : it->second;
    }
    // Titles must be set before a selection is made: with three titles, 2 is kept and 3 becomes
    // -1, and without titles every index becomes -1.
    void select(Choice c, int index) override {
        const auto it = items.find(c);
        // Like a list or radio group: a position it does not have selects nothing.
        if (c != Choice::clockOption &&
            (it == items.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size()))
            index = -1;
        // The clock option is checked against the fixed range 1 to 4 and not against items, so it
        // needs no titles.
        if (c == Choice::clockOption && (index < 1 || index > 4))
            index = -1;
        choices[c] = index;
    }
    // The selection stays as it was, even if the new list is shorter.
    void setItems(Choice c, const std::vector<std::string>& titles) override { items[c] = titles; }
    std::string selectedTitle(Choice c) const override {
        const int i = selected(c);
        auto it = items.find(c);
        // The range is checked again because setItems() may have shortened the list since: with 2
        // selected and two titles left, selected() still says 2 but the title is empty.
        if (i < 0 || it == items.end() || static_cast<std::size_t>(i) >= it->second.size())
            return {};
        return it->second[static_cast<std::size_t>(i)];
    }
    void setCarriers(const std::vector<std::string>& c) override { carriers = c; }
    void setDatePreview(bool calendar, double date) override {
        previewCalendar = calendar;
        previewDate = date;
    }
    // New rows drop the selection, as the old row number could mean another entry now.
    void setQuickRemindItems(const std::vector<std::string>& rows) override {
        quickItems = rows;
        quickRow = -1;
    }
    int selectedQuickRemindRow() const override { return quickRow; }
    // Taken as given, without a check against quickItems.
    void selectQuickRemindRow(int row) override { quickRow = row; }
    void setSyncTexts(const std::string& status, const std::string& availability) override {
        syncStatus = status;
        syncAvailability = availability;
    }
    void setSyncPicture(const std::string& resource) override { syncPicture = resource; }
    void showSyncStore(preferences::PreferenceSync::StoreKind kind) override { syncStoreShown = kind; }
    // onWelcome runs inside this call, after the count, so a test can act as the user while the
    // sheet is up.
    void runWelcomeSheet() override {
        ++welcomeSheets;
        if (onWelcome)
            onWelcome();
    }
    void endWelcomeSheet() override { ++welcomeEnded; }
    void setCalendarAvailable(bool available) override { calendarAvailable = available; }
    void setCalendarRows(const std::vector<preferences::PreferenceCalendar::CalendarRow>& rows) override {
        calendarRows = rows;
    }
    void setEventRows(const std::vector<preferences::PreferenceCalendar::EventRow>& rows) override {
        eventRows = rows;
    }
    void setCalendarSources(const std::vector<SourceLine>& lines) override { sourceLines = lines; }
    int selectedCalendarSource() const override { return sourceRow; }
    // The user presses Add with each typed source in turn until one is taken; cancels when none is.
    std::optional<NewSource> askForCalendarSource(const SourceCheck& check) override {
        ++sourceDialogs;
        // Holds the problems of one dialog, so those of the dialog before are dropped.
        sourceProblems.clear();
        // Takes the list and leaves it empty, so the next dialog is cancelled unless the test
        // fills it again. It also lets the check change typedSources without disturbing this loop.
        auto typed = std::exchange(typedSources, {});
        for (NewSource& source : typed) {
            // A returned problem means the source was refused. With three typed sources, the first
            // refused and the second taken, sourceProblems has one entry and the third is not
            // tried.
            if (auto problem = check(source)) {
                sourceProblems.push_back(std::move(*problem));
                continue;
            }
            // source is a reference into the list, so without the move it would be copied.
            return std::move(source);
        }
        return std::nullopt;
    }
    // Editing: the dialog opens filled with the source, then as Add… does.
    std::optional<NewSource> editCalendarSource(const NewSource& current, const SourceCheck& check) override {
        // The source is recorded but not returned by itself: to keep or change it, the test must
        // put the result into typedSources. The dialog counts in sourceDialogs too.
        editedSources.push_back(current);
        return askForCalendarSource(check);
    }
    void setDesktopCalendars(bool available, bool on) override {
        desktopAvailable = available;
        desktopOn = on;
    }

    // Typing as a user would, and pressing a check box.
    void type(Field f, const std::string& t) { texts[f] = t; }
    // Works on a disabled box as well, since enabledBoxes isn't looked at.
    void check(Box b, bool on) { boxes[b] = on; }

    std::map<Field, std::string> texts;
    std::map<Box, bool> boxes;
    // No entry means that setEnabled() was not called for the box, which a test can tell apart
    // from a box that was disabled.
    std::map<Box, bool> enabledBoxes;
    std::map<Box, std::string> reasons;
    std::map<Choice, int> choices;
    std::map<Choice, std::vector<std::string>> items;
    std::vector<std::string> carriers;
    std::vector<std::string> quickItems;
    int quickRow = -1;
    bool previewCalendar = false;
    double previewDate = 0;
    std::string syncStatus, syncAvailability, syncPicture;
    // Empty until the first call that sets it, so a test can tell "not shown yet" from any of the
    // kinds; tab works the same way.
    std::optional<preferences::PreferenceSync::StoreKind> syncStoreShown;
    std::optional<preferences::Tab> tab;
    bool shown = false;
    int showings = 0;
    int binds = 0;
    int welcomeSheets = 0;
    int welcomeEnded = 0;
    std::function<void()> onWelcome;
    bool calendarAvailable = false;
    std::vector<preferences::PreferenceCalendar::CalendarRow> calendarRows;
    std::vector<preferences::PreferenceCalendar::EventRow> eventRows;
    std::vector<SourceLine> sourceLines;
    int sourceRow = -1;
    int sourceDialogs = 0;
    std::vector<NewSource> typedSources;  // what the user tries in the next Add… dialog; none: cancelled
    std::vector<NewSource> editedSources; // what each Edit… dialog opened with
    bool desktopAvailable = false;
    bool desktopOn = false;
    std::vector<std::string> sourceProblems; // the reasons the last dialog showed
};

// Start at login held in memory; failure makes the next change fail with that reason.
class FakeLoginItems : public services::LoginItems {
public:
    bool isLoginItem() const override { return present; }
    std::optional<std::string> setLoginItem(bool on) override {
        // Recorded before the outcome is known, so changes holds the failed attempts too.
        changes.push_back(on);
        // The state stays as it was. failure isn't cleared here, so changes go on failing until
        // the test resets it.
        if (failure)
            return failure;
        present = on;
        return std::nullopt;
    }
    bool present = false;
    std::optional<std::string> failure;
    std::vector<bool> changes;
};

// Records the notices the window posts, as "name value".
class RecordingPreferenceNotices : public preferences::PreferenceNotices {
public:
    void postNotification(const std::string& name, const plist::Dictionary& info) override {
        const plist::Value* v = info.find("value");
        // A number gives for example "name 3"; a missing value or one of another type gives "name
        // -".
        posted.push_back(name + " " + (v && v->isNumber() ? std::to_string(v->asInteger()) : "-"));
    }
    // Goes into the same list, without a value, so its place among the notices can be checked.
    void importMacPreferences() override { posted.emplace_back("importMacPreferences"); }
    std::vector<std::string> posted;
};

// Records the presses of the test buttons and the beat's rates.
class RecordingMailTests : public preferences::MailTests {
public:
    void sendTestMail() override { calls.emplace_back("mail"); }
    void sendTestSMS() override { calls.emplace_back("sms"); }
    void setRecipientToMe() override { calls.emplace_back("me"); }
    bool diagnoseNetworkWithSaving() override {
        calls.emplace_back("diagnose");
        return networkUp;
    }
    // Kept apart from calls, so the order between a rate and a button press can't be seen.
    void setRate(std::int64_t rateIndex) override { rates.push_back(rateIndex); }
    std::vector<std::string> calls;
    std::vector<std::int64_t> rates;
    bool networkUp = true;
};

// A sync side whose answers a test sets.
class FakePreferenceSync : public preferences::PreferenceSync {
public:
    // Answers from usable, while useiCloud() answers from on; the two are set independently.
    bool syncIsOn() const override { return usable; }
    bool useiCloud() const override { return on; }
    std::string statusText() const override { return status; }
    std::string availabilityText(bool u) const override { return u ? usableText : unusableText; }
    // Records the switch but leaves on unchanged, so useiCloud() gives the old answer until the
    // test sets it.
    void switchedUseiCloud(bool o) override { switched.push_back(o); }
    std::string syncState() const override { return state; }
    StoreChoice storeChoice() const override { return stored; }
    // Unlike the switch above, the choice takes effect at once: storeChoice() returns it from now
    // on.
    void chooseStore(const StoreChoice& choice) override {
        stored = choice;
        chosen.push_back(choice);
    }
    bool usable = false;
    std::string state;
    StoreChoice stored;
    std::vector<StoreChoice> chosen;
    bool on = false;
    std::string status = "status";
    std::string usableText = "usable";
    std::string unusableText = "not usable";
    std::vector<bool> switched;
};

// A calendar import whose calendars, events and sources a test sets; the summaries it is asked to show
// wait until the test answers them, as the sources' readings do.
class FakePreferenceCalendar : public preferences::PreferenceCalendar {
public:
    bool available() const override { return usable; }
    bool importEnabled() const override { return enabled; }
    // Switching on starts an import, which counts in imports. Switching off drops the handler
    // without calling it and leaves the summaries already waiting in place.
    void setImportEnabled(bool on, ShowSummary showSummary) override {
        enabled = on;
        if (on)
            importNow(std::move(showSummary));
    }
    // Doesn't look at enabled, so an import can be asked for while importing is off.
    void importNow(ShowSummary showSummary) override {
        ++imports;
        waitingSummaries.push_back(std::move(showSummary));
    }
    std::vector<CalendarRow> calendarRows() const override { return calendars; }
    // An unknown identifier changes nothing. tablesChanged isn't called from here or from any
    // other method of this class; a test calls it when the tables should be read again.
    void setCalendarRead(const std::string& identifier, bool read) override {
        for (CalendarRow& row : calendars)
            if (row.identifier == identifier)
                row.read = read;
    }
    std::vector<EventRow> eventRows() const override { return events; }
    void setTablesChanged(std::function<void()> handler) override { tablesChanged = std::move(handler); }
    std::vector<SourceRow> sources() const override { return sourceRows; }
    std::string addSource(SourceKind kind, const std::string& location, const std::string& user) override {
        // Gives "source-1", "source-2" and so on. The counter doesn't go down on removal, so an
        // identifier isn't handed out twice unless the test resets added.
        std::string identifier = "source-" + std::to_string(++added);
        sourceRows.push_back({identifier, kind, location, user, {}});
        return identifier;
    }
    void removeSource(const std::string& identifier) override {
        std::erase_if(sourceRows, [&](const SourceRow& row) { return row.identifier == identifier; });
    }
    void reloadSource(const std::string& identifier) override { reloaded.push_back(identifier); }
    // Identifier and kind stay, so the row can still be found by the identifier that addSource()
    // returned.
    void editSource(const std::string& identifier, const std::string& location,
                    const std::string& user) override {
        for (SourceRow& row : sourceRows)
            if (row.identifier == identifier) {
                row.location = location;
                row.user = user;
            }
    }
    bool desktopCalendarsAvailable() const override { return desktopAvailable; }
    bool desktopCalendarsEnabled() const override { return desktopOn; }
    void setDesktopCalendarsEnabled(bool on) override { desktopOn = on; }

    // Ends every import asked for so far with the summary.
    void finishImports(const std::string& summary) {
        // The list is taken out first: a handler that asks for another import adds to the new,
        // empty list, and that summary waits for the next finishImports(). Working on the member
        // itself could invalidate the loop.
        for (auto& show : std::exchange(waitingSummaries, {}))
            if (show)
                show(summary);
    }

    bool usable = true;
    bool enabled = false;
    bool desktopAvailable = true;
    bool desktopOn = false;
    int imports = 0;
    int added = 0;
    std::vector<CalendarRow> calendars;
    std::vector<EventRow> events;
    std::vector<SourceRow> sourceRows;
    std::vector<std::string> reloaded;
    std::vector<ShowSummary> waitingSummaries;
    std::function<void()> tablesChanged;
};

} // namespace testing_support
