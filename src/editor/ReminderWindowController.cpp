/*
 * Runs a reminder editor window from its starting values to its results. The constructor sets
 * defaults, an init call replaces what it was given, and run() makes the window, fills it and
 * blocks until it closes. The window's actions change the members meanwhile, and those that end
 * the session call finish(), which copies the text and boxes out before closing. open_ is shared
 * by all of them: still set after the modal run, it tells run() that no action ended the session.
 */
#include "editor/ReminderWindowController.h"

#include "editor/IntervalText.h"
#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

#include <exception>

namespace editor {

// ctx_ must stay declared before reminderDateToReturn_, whose initializer reads the time zone from
// it after the parameter has been moved away. The empty date only lasts until setDefaults() puts
// in the current time.
ReminderWindowController::ReminderWindowController(EditorContext ctx)
    : ctx_(std::move(ctx)), reminderDateToReturn_(plist::Date{}, ctx_.locality.timeZoneId) {
    setDefaults();
}

ReminderWindowController::~ReminderWindowController() = default;

// Called from the constructor only, so a second init call on the same controller starts from the
// values the first one left.
void ReminderWindowController::setDefaults() {
    reminderIntervalToReturn_ = store::blankInterval();
    reminderExtraToReturn_ = store::blankExtra();
    reminderOffsetToReturn_ = store::blankOffset();
    reminderDateToReturn_ = dates::CalendarDate(ctx_.clock.now(), ctx_.locality.timeZoneId);
    if (ctx_.prefs.boolValue("useDefaultTask")) {
        reminderTask_ = plist::Dictionary{{"type", ctx_.prefs.integerValue("defaultTask")},
                                          {"path", ctx_.prefs.stringValue("defaultTaskPath")}};
        addTask_ = true;
    } else {
        reminderTask_ = store::blankTask();
        addTask_ = false;
    }
    reminderSMS_ = ctx_.prefs.boolValue("sendSMS");
    reminderEmail_ = ctx_.prefs.boolValue("sendEmail");
    editing_ = false;
    cancel_ = false;
}

void ReminderWindowController::init() {
    initWithReminder("", {});
}

void ReminderWindowController::initWithReminder(const std::string& reminder, const plist::Data& rtfData) {
    theReminder_ = reminder;
    theReminderRTFData_ = rtfData;
    run();
}

void ReminderWindowController::initWithThisReminder(const EditedEntry& entry) {
    theReminder_ = entry.text;
    theReminderRTFData_ = entry.rtfData;
    reminderTask_ = entry.task;
    reminderIntervalToReturn_ = entry.interval;
    reminderExtraToReturn_ = entry.extra;
    reminderOffsetToReturn_ = entry.offset;
    reminderDateToReturn_ = dates::CalendarDate(entry.dueDate, ctx_.locality.timeZoneId);
    reminderSMS_ = entry.sendSMS;
    reminderEmail_ = entry.sendEmail;
    editing_ = true;
    delete_ = false;
    reminderIndex_ = entry.index;
    // Any task other than the blank one makes the button offer removal.
    addTask_ = !(reminderTask_ == store::blankTask());
    run();
}

void ReminderWindowController::run() {
    if (ctx_.bringToFront)
        ctx_.bringToFront();
    try {
        view_ = ctx_.windows.makeReminderWindow(
            ctx_.prefs.boolValue("datepicker") ? ReminderLayout::datePicker : ReminderLayout::textField);
        if (!view_)
            throw std::runtime_error("no editor window");
        fillWindow();
        // Set only after filling, so actions that test open_ do nothing if the window calls them
        // while its controls are being set.
        open_ = true;
        view_->runModal(*this);
    } catch (const std::exception&) {
        ctx_.log.line("Could not open the window!");
    }
    // Closed without Create, Cancel or Delete (its close box, or a window that could not open): that
    // counts as Cancel, so nothing is handed back.
    if (open_) {
        // finish() reads from a window that may already have failed, so its errors are logged here
        // and do not reach the caller.
        try {
            finish();
        } catch (const std::exception& e) {
            ctx_.log.line(e.what());
        }
        open_ = false;
        // open_ can still be set after Delete if finish() threw before clearing it. The confirmed
        // deletion stands then; every other way of getting here counts as Cancel.
        cancel_ = !delete_;
    } else if (!view_) {
        cancel_ = true;
    }
}

void ReminderWindowController::fillWindow() {
    // An error is logged and not passed on, so run() still opens the window, with the controls
    // after the failing step left unset.
    try {
        view_->setDeleteButtonVisible(editing_);
        view_->setDate(reminderDateToReturn_.date());
        fillText();
        view_->setRulerVisible(ctx_.prefs.boolValue("showRuler"));
        view_->setSmsBox(reminderSMS_);
        view_->setEmailBox(reminderEmail_);
        fillQuickPop();
        setAddTask(addTask_);
    } catch (const std::exception&) {
        ctx_.log.line("Could not initialize the window!");
    }
}

void ReminderWindowController::fillText() {
    // The plain text goes in first and the rich text replaces it, so data that cannot be decoded
    // still leaves the words to edit.
    view_->setText(richtext::AttributedString::fromUtf8(theReminder_));
    if (theReminderRTFData_.empty())
        return;
    try {
        view_->setText(richtext::decodeAttributedString(theReminderRTFData_));
    } catch (const std::exception&) {
        ctx_.log.line("No data to unarchive");
    }
}

void ReminderWindowController::fillQuickPop() {
    // TRANSLATORS: the first row of the editor's quick-time menu, its title; the rows after it are the
    // user's own intervals.
    std::vector<std::string> titles{i18n::tr("Quick Reminder")};
    // The two lists grow together, which keeps menu row n on quickIntervals_[n - 1]. Items that
    // are not strings are skipped in both: "1 Hour", 5, "2 Days" gives rows 1 and 2.
    quickIntervals_.clear();
    for (const plist::Value& item : ctx_.prefs.arrayValue("quickRemindMenuArray"))
        if (item.isString()) {
            quickIntervals_.push_back(item.asString());
            titles.push_back(shownInterval(item.asString()));
        }
    view_->setQuickItems(titles);
    view_->selectQuickItem(0);
}

void ReminderWindowController::setAddTask(bool on) {
    addTask_ = on;
    taskButtonTitle_ = on ? i18n::tr("Remove Task") : i18n::tr("Add Task+");
    // The title is kept even without a window; fillWindow() calls this again to put it on the
    // button.
    if (view_)
        view_->setTaskButtonTitle(taskButtonTitle_);
}

// Keeps what the window shows, so the results outlive the window.
void ReminderWindowController::finish() {
    // Runs for Cancel and Delete as well, so these results are filled in then too; didCancel() and
    // didDelete() tell whether they count.
    const richtext::AttributedString text = view_->text();
    description_ = text.plainText();
    try {
        rtfData_ = richtext::encodeAttributedString(text);
    } catch (const std::exception& e) {
        ctx_.log.line(e.what());
        // Without rich-text data the reminder falls back to description_, set above.
        rtfData_.clear();
    }
    smsState_ = view_->smsBox();
    emailState_ = view_->emailBox();
    // Cleared before close(), so an action called during closing returns at once and run() does
    // not finish a second time.
    open_ = false;
    view_->close();
}

Rect ReminderWindowController::childFrame(double width, double height) const {
    const Rect f = view_ ? view_->frame() : Rect{};
    // Centres the child on the editor: in a 500 by 400 window at (100, 100), a 269 by 290 child
    // lands at (215.5, 155). A child larger than the editor sticks out equally on both sides.
    return Rect{f.x + (f.width - width) / 2, f.y + (f.height - height) / 2, width, height};
}

} // namespace editor
