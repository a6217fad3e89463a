#pragma once

#include "dates/CalendarDate.h"
#include "editor/EditorContext.h"
#include "editor/EditorKeys.h"
#include "editor/EditorViews.h"
#include "plist/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor {

// An existing entry as the editor opens it.
struct EditedEntry {
    std::int64_t index = -1;
    std::string text;
    plist::Data rtfData;
    plist::Value task;
    plist::Value interval;
    plist::Value extra;
    plist::Value offset;
    plist::Date dueDate;
    bool sendSMS = false;
    bool sendEmail = false;
};

// The reminder editor. Each creation call fills the window, runs it modally and returns when it has
// closed by Create, Cancel or Delete (or was closed otherwise, which counts as Cancel); the caller then
// reads the results. The editor never writes the queue.
class ReminderWindowController {
public:
    explicit ReminderWindowController(EditorContext ctx);
    ~ReminderWindowController();
    ReminderWindowController(const ReminderWindowController&) = delete;
    ReminderWindowController& operator=(const ReminderWindowController&) = delete;

    // A new, empty reminder.
    void init();
    // A new reminder opened with this text and rich-text data (which may be empty).
    void initWithReminder(const std::string& reminder, const plist::Data& rtfData);
    // An existing entry, for editing; Delete is offered.
    void initWithThisReminder(const EditedEntry& entry);

    // Actions of the window.
    void createReminder();
    void cancel();
    void deleteReminder();
    void addTime(const std::string& quickItemTitle);
    // The quick-time menu's row: 0 is the menu's title, each row after it one stored interval, which
    // the menu shows in the user's language.
    void addQuickItem(int row);
    void setToMaximumDate();
    void showOptions();
    void addTask();
    void removeTask();
    // Keys no control of the window handled: arrows step the date, Tab moves on, others do nothing.
    void keyDown(Key key, bool shift);
    // The text view's commands: true when taken over here.
    bool doCommandBySelector(TextCommand command);

    // Results, readable after the window has closed.
    bool didCancel() const { return cancel_; }
    bool didDelete() const { return delete_; }
    const std::string& reminderDescription() const { return description_; }
    const plist::Data& reminderRTFData() const { return rtfData_; }
    const dates::CalendarDate& reminderDate() const { return reminderDateToReturn_; }
    bool smsState() const { return smsState_; }
    bool emailState() const { return emailState_; }
    const plist::Value& reminderTask() const { return reminderTask_; }
    const plist::Value& reminderInterval() const { return reminderIntervalToReturn_; }
    const plist::Value& reminderExtra() const { return reminderExtraToReturn_; }
    const plist::Value& reminderOffset() const { return reminderOffsetToReturn_; }

    // Whether the window is up (between filling it and closing it).
    bool isOpen() const { return open_; }
    bool isEditing() const { return editing_; }
    std::int64_t reminderIndex() const { return reminderIndex_; }
    const std::string& taskButtonTitle() const { return taskButtonTitle_; }

private:
    void setDefaults();
    void run();
    void fillWindow();
    void fillText();
    void fillQuickPop();
    void setAddTask(bool on);
    void finish();
    Rect childFrame(double width, double height) const;

    EditorContext ctx_;
    std::unique_ptr<ReminderWindowView> view_;
    dates::CalendarDate reminderDateToReturn_;
    std::string theReminder_;
    plist::Data theReminderRTFData_;
    plist::Value reminderIntervalToReturn_;
    plist::Value reminderOffsetToReturn_;
    plist::Value reminderExtraToReturn_;
    plist::Value reminderTask_;
    bool reminderSMS_ = false;
    bool reminderEmail_ = false;
    bool editing_ = false;
    std::int64_t reminderIndex_ = -1;
    bool cancel_ = false;
    bool addTask_ = false;
    bool delete_ = false;
    bool open_ = false;
    std::string taskButtonTitle_;
    // The stored intervals behind the quick-time menu's rows after its title.
    std::vector<std::string> quickIntervals_;
    // What the window held when it closed.
    std::string description_;
    plist::Data rtfData_;
    bool smsState_ = false;
    bool emailState_ = false;
};

// The platform's most distant future date (4001-01-01 UTC), as the farthest-date button sets it.
inline constexpr plist::Date kDistantFuture{63113904000.0};

} // namespace editor
