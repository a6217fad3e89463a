#pragma once

#include "plist/Value.h"
#include "richtext/AttributedString.h"

#include <memory>
#include <string>
#include <vector>

// The windows of the editor as their controllers see them. A view shows what its controller sets,
// reports what the user did by calling the controller's actions, and holds no rules of its own.
// runModal() returns when the window closes: after the controller's close(), or when the user closes
// the window some other way (the controller then treats it as cancelled).

namespace editor {

class ReminderWindowController;
class OptionWindowController;
class TaskWindowController;

// A window frame; the origin is where the window's corner goes, the size its width and height.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

class ReminderWindowView {
public:
    virtual ~ReminderWindowView() = default;

    virtual void runModal(ReminderWindowController& controller) = 0;
    virtual void close() = 0;
    virtual Rect frame() const = 0;

    virtual richtext::AttributedString text() const = 0;
    virtual void setText(const richtext::AttributedString& text) = 0;
    virtual plist::Date date() const = 0;
    virtual void setDate(plist::Date date) = 0;
    virtual bool smsBox() const = 0;
    virtual void setSmsBox(bool on) = 0;
    virtual bool emailBox() const = 0;
    virtual void setEmailBox(bool on) = 0;

    virtual void setTaskButtonTitle(const std::string& title) = 0;
    virtual void setDeleteButtonVisible(bool visible) = 0;
    virtual void setRulerVisible(bool visible) = 0;
    // The quick-time pop-up: its items, and which one is shown.
    virtual void setQuickItems(const std::vector<std::string>& titles) = 0;
    virtual void selectQuickItem(int index) = 0;

    // Keyboard focus: the date control, the next control of the window; a tab character typed into the
    // text at the insertion point.
    virtual void focusDate() = 0;
    virtual void focusNextControl() = 0;
    virtual void insertTab() = 0;
};

// The pop-ups of the repeat options window.
enum class OptionPop { month, day, hour, minute, repeatInterval, dayBefore, hourBefore, minuteBefore };

class OptionWindowView {
public:
    virtual ~OptionWindowView() = default;

    virtual void runModal(OptionWindowController& controller) = 0;
    virtual void close() = 0;
    virtual void setFrame(const Rect& frame) = 0;

    virtual void fillPop(OptionPop pop, const std::vector<std::string>& titles) = 0;
    virtual int selectedIndex(OptionPop pop) const = 0;
    virtual void selectIndex(OptionPop pop, int index) = 0;
    // Weekday boxes, 0 = Sunday ... 6 = Saturday.
    virtual bool weekday(int day) const = 0;
    virtual void setWeekday(int day, bool on) = 0;
    virtual TimeOfDay beforeTime() const = 0;
    virtual void setBeforeTime(TimeOfDay time) = 0;
    virtual TimeOfDay afterTime() const = 0;
    virtual void setAfterTime(TimeOfDay time) = 0;
};

class TaskWindowView {
public:
    virtual ~TaskWindowView() = default;

    virtual void runModal(TaskWindowController& controller) = 0;
    virtual void close() = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Out of the way while the open panel is up, and back (made key) afterwards.
    virtual void hide() = 0;
    virtual void show() = 0;

    virtual void setTaskItems(const std::vector<std::string>& titles) = 0;
    virtual int selectedTaskType() const = 0;
    virtual std::string pathText() const = 0;
    virtual void setPathText(const std::string& text) = 0;
};

// Which interface file the editor is made from: the calendar-and-clock date control ("ReminderWindow")
// or the text field and stepper ("ReminderWindowS").
enum class ReminderLayout { datePicker, textField };

// Makes the windows; the Qt layer loads them from their interface files.
class EditorWindows {
public:
    virtual ~EditorWindows() = default;
    virtual std::unique_ptr<ReminderWindowView> makeReminderWindow(ReminderLayout layout) = 0;
    virtual std::unique_ptr<OptionWindowView> makeOptionWindow() = 0;
    virtual std::unique_ptr<TaskWindowView> makeTaskWindow() = 0;
};

} // namespace editor
