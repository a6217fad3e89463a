// The editor window's buttons, quick-time items and keys.

#include "editor/IntervalText.h"
#include "editor/OptionWindowController.h"
#include "editor/ReminderWindowController.h"
#include "editor/TaskWindowController.h"
#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/PreferencesStore.h"
#include "store/ReminderQueue.h"

#include <string>
#include <utility>

namespace editor {

namespace {

// Only the default button counts as a yes; any other answer leaves the caller's action undone.
bool confirmed(services::Dialogs& dialogs, std::string title, std::string message, std::string yes,
               std::string no) {
    return dialogs.ask({std::move(title), std::move(message), std::move(yes), std::move(no)}) ==
           services::Button::Default;
}

} // namespace

void ReminderWindowController::createReminder() {
    if (!open_)
        return;
    // A blank text ends the action but not the window, so the user can go on typing.
    if (view_->text().empty()) {
        if (ctx_.bringToFront)
            ctx_.bringToFront();
        ctx_.dialogs.ask({i18n::tr("No Reminder"),
                          i18n::tr("Your reminder is blank. Please type in a reminder."), i18n::tr("OK"),
                          ""});
        return;
    }
    const plist::Date chosen = view_->date();
    // Written as "not later than now", so a date equal to the current time asks the question too.
    if (!(chosen > ctx_.clock.now())) {
        if (ctx_.bringToFront)
            ctx_.bringToFront();
        // TRANSLATORS: the buttons of this question are "OK" and "NO" (in capitals).
        if (!confirmed(ctx_.dialogs, i18n::tr("Your date is set in the past."), i18n::tr("Is this okay?"),
                       i18n::tr("OK"), i18n::tr("NO")))
            return;
    }
    const std::string& zone = ctx_.locality.timeZoneId;
    const dates::CalendarDate shown(chosen, zone);
    // Rebuilds the date from its parts with seconds set to 0: 14:30:45 is returned as 14:30:00.
    // The parts are read and put together in the same time zone, so the time of day shown is the
    // one kept.
    reminderDateToReturn_ =
        dates::CalendarDate::dateWithYear(shown.yearOfCommonEra(), shown.monthOfYear(), shown.dayOfMonth(),
                                          shown.hourOfDay(), shown.minuteOfHour(), 0, zone);
    // The edited entry's recent mark is cleared by the caller when it writes the entry back, on the
    // entry it finds by identity then (the queue may have moved while the window was up).
    finish();
}

void ReminderWindowController::cancel() {
    if (!open_)
        return;
    const auto ask = ctx_.prefs.value("showUndoChangesAlert");
    // Asks unless the preference is stored as a false number; a missing value or one of another
    // kind still asks.
    const bool asks = !(ask && ask->isNumber() && !ask->asBool());
    if (asks && !confirmed(ctx_.dialogs, i18n::tr("Undo changes?"),
                           i18n::tr("Are you sure you want to undo any changes you made to this reminder?"),
                           i18n::tr("Yes"), i18n::tr("No")))
        return;
    // Set before finish(), which clears open_; run() then skips its handling of a close box and
    // this flag stands.
    cancel_ = true;
    finish();
}

void ReminderWindowController::deleteReminder() {
    if (!open_ || !editing_)
        return;
    if (!confirmed(ctx_.dialogs, i18n::tr("Delete reminder?"),
                   i18n::tr("Are you sure you want to delete this reminder?"), i18n::tr("Yes"),
                   i18n::tr("No")))
        return;
    delete_ = true;
    finish();
}

// Counts from the current time, not from the date in the window. "1 Hour 30 Minutes" is 3600 +
// 1800, so the date becomes 5400 seconds from now; a text without a readable pair adds 0 and sets
// the date to now. Selecting item 0 afterwards puts the menu back on its title.
void ReminderWindowController::addTime(const std::string& quickItemTitle) {
    if (!open_)
        return;
    const double seconds = static_cast<double>(stringToSeconds(quickItemTitle));
    view_->setDate(plist::Date{ctx_.clock.now().secondsSince2001 + seconds});
    view_->selectQuickItem(0);
}

// Row 1 is quickIntervals_[0]. The stored text is passed on rather than the menu's title, because
// stringToSeconds() knows only the English unit words and a translated title would add nothing.
void ReminderWindowController::addQuickItem(int row) {
    if (row > 0 && static_cast<std::size_t>(row) <= quickIntervals_.size())
        addTime(quickIntervals_[static_cast<std::size_t>(row) - 1]);
}

void ReminderWindowController::setToMaximumDate() {
    if (open_)
        view_->setDate(kDistantFuture);
}

void ReminderWindowController::showOptions() {
    if (!open_)
        return;
    OptionWindowController options(ctx_.windows);
    options.initWithRect(childFrame(269, 290), reminderIntervalToReturn_, reminderExtraToReturn_,
                         reminderOffsetToReturn_);
    // Copied back without asking pressedOK(): without OK the options controller still holds the
    // values it was given, so these assignments change nothing then.
    reminderIntervalToReturn_ = options.reminderInterval();
    reminderOffsetToReturn_ = options.reminderOffset();
    reminderExtraToReturn_ = options.reminderExtra();
}

void ReminderWindowController::addTask() {
    if (!open_)
        return;
    // One button serves both ways: with a task set it removes it, and the chooser opens only when
    // there is none.
    if (addTask_)
        return removeTask();
    TaskWindowController chooser(ctx_.windows, ctx_.dialogs, ctx_.bringToFront);
    chooser.initWithRect(childFrame(395, 180));
    // A chooser that was closed leaves the current task and the button title alone.
    if (chooser.didClose())
        return;
    reminderTask_ = plist::Dictionary{{"type", chooser.taskType()}, {"path", chooser.pathString()}};
    setAddTask(chooser.didAddTask());
}

void ReminderWindowController::removeTask() {
    // The blank value is what marks an entry as having no task: initWithThisReminder() compares
    // with it to choose the button title.
    reminderTask_ = store::blankTask();
    setAddTask(false);
}

void ReminderWindowController::keyDown(Key key, bool shift) {
    if (!open_)
        return;
    if (key == Key::tab)
        return view_->focusNextControl();
    // The step is added to the date shown, so repeated arrows add up, unlike addTime(), which
    // starts from now each time.
    if (auto step = arrowStep(key, shift))
        view_->setDate(plist::Date{view_->date().secondsSince2001 + *step});
    // Any other key: neither passed on nor answered with a beep.
}

// Tab in the text moves on to the date instead of typing a tab character; the second command is
// the way to enter one. False leaves the command to the text view.
bool ReminderWindowController::doCommandBySelector(TextCommand command) {
    if (!open_)
        return false;
    switch (command) {
    case TextCommand::insertTab:
        view_->focusDate();
        return true;
    case TextCommand::insertTabIgnoringFieldEditor:
        view_->insertTab();
        return true;
    default:
        return false;
    }
}

} // namespace editor
