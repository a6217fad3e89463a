/*
 * Runs the editor, option and task controllers without real windows, with test functions in place
 * of the user. A test queues functions on the factory; each view made there refers to the queue
 * for its kind, and its modal run takes the front function and passes it the controller and the
 * view. What controllers set is kept in public members, which a script can read or change. Since
 * views only refer to the queues, the factory must outlive them.
 */
#pragma once

#include "editor/EditorViews.h"
#include "editor/OptionWindowController.h"
#include "editor/ReminderWindowController.h"
#include "editor/TaskWindowController.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Editor windows whose user is a script: runModal() runs the next script given for that kind of window,
// with the controller and the view, then returns as the window would when it closes. A window whose
// script does not close it returns as if closed by its close box. Views die with their controllers, so
// scripts look at them while they are open.
template <class Controller, class View> class Scripted {
public:
    using Script = std::function<void(Controller&, View&)>;

    void runScript(Controller& controller, View& view, std::deque<Script>& scripts) {
        // A window without a script returns at once and changes nothing, like a user who closes it
        // untouched.
        if (scripts.empty())
            return;
        // Taken off the queue before it runs, so a window of the same kind opened from inside the
        // script gets the next script and not this one again.
        Script script = std::move(scripts.front());
        scripts.pop_front();
        script(controller, view);
    }
};

class FakeReminderWindow : public editor::ReminderWindowView {
public:
    using Script = std::function<void(editor::ReminderWindowController&, FakeReminderWindow&)>;
    explicit FakeReminderWindow(std::deque<Script>& scripts) : scripts_(scripts) {}

    void runModal(editor::ReminderWindowController& c) override {
        // The runner has no state of its own, so a temporary will do; what carries over between
        // windows is the shared queue.
        Scripted<editor::ReminderWindowController, FakeReminderWindow>().runScript(c, *this, scripts_);
    }
    // Closing only sets the flag. The modal run ends when the script function returns, so a script
    // can still look at the view after closing it.
    void close() override { closed = true; }
    editor::Rect frame() const override { return frameRect; }
    richtext::AttributedString text() const override { return textValue; }
    void setText(const richtext::AttributedString& text) override { textValue = text; }
    plist::Date date() const override { return dateValue; }
    void setDate(plist::Date date) override { dateValue = date; }
    bool smsBox() const override { return sms; }
    void setSmsBox(bool on) override { sms = on; }
    bool emailBox() const override { return email; }
    void setEmailBox(bool on) override { email = on; }
    void setTaskButtonTitle(const std::string& title) override { taskButtonTitle = title; }
    void setDeleteButtonVisible(bool visible) override { deleteButtonVisible = visible; }
    void setRulerVisible(bool visible) override { rulerVisible = visible; }
    void setQuickItems(const std::vector<std::string>& titles) override { quickItems = titles; }
    void selectQuickItem(int index) override { quickSelected = index; }
    void focusDate() override { focus = "date"; }
    void focusNextControl() override { focus = "next"; }
    // There is no insertion point, so the tab goes to the end of the text: after type("ab") the
    // result is "ab" and a tab.
    void insertTab() override { textValue.append(u"\t"); }

    // Replaces the whole text instead of adding to it, and drops any formatting set before.
    void type(const std::string& text) { textValue = richtext::AttributedString::fromUtf8(text); }

    // Four different numbers, so a mix-up of position and size shows when another window is placed
    // from this frame.
    editor::Rect frameRect{100, 200, 500, 400};
    richtext::AttributedString textValue;
    plist::Date dateValue;
    bool sms = false;
    bool email = false;
    std::string taskButtonTitle;
    bool deleteButtonVisible = false;
    bool rulerVisible = false;
    std::vector<std::string> quickItems;
    // Stays at -1 until something selects an item, which tells "none chosen" from the first item
    // at 0.
    int quickSelected = -1;
    std::string focus;
    bool closed = false;

private:
    std::deque<Script>& scripts_;
};

class FakeOptionWindow : public editor::OptionWindowView {
public:
    using Script = std::function<void(editor::OptionWindowController&, FakeOptionWindow&)>;
    explicit FakeOptionWindow(std::deque<Script>& scripts) : scripts_(scripts) {}

    void runModal(editor::OptionWindowController& c) override {
        Scripted<editor::OptionWindowController, FakeOptionWindow>().runScript(c, *this, scripts_);
    }
    void close() override { closed = true; }
    void setFrame(const editor::Rect& frame) override { frameRect = frame; }
    void fillPop(editor::OptionPop pop, const std::vector<std::string>& titles) override {
        // Replaces the titles but leaves the selected index alone.
        items[pop] = titles;
    }
    int selectedIndex(editor::OptionPop pop) const override {
        // A list without a selection reports 0, its first item. The lookup uses find because
        // operator[] would insert an entry and cannot be called in a const method.
        auto it = selected.find(pop);
        return it == selected.end() ? 0 : it->second;
    }
    void selectIndex(editor::OptionPop pop, int index) override { selected[pop] = index; }
    // The bounds check throws for a day outside 0 to 6. A negative day turns into a huge unsigned
    // number and is caught as well.
    bool weekday(int day) const override { return days.at(static_cast<std::size_t>(day)); }
    void setWeekday(int day, bool on) override { days.at(static_cast<std::size_t>(day)) = on; }
    editor::TimeOfDay beforeTime() const override { return before; }
    void setBeforeTime(editor::TimeOfDay time) override { before = time; }
    editor::TimeOfDay afterTime() const override { return after; }
    void setAfterTime(editor::TimeOfDay time) override { after = time; }

    editor::Rect frameRect;
    std::map<editor::OptionPop, std::vector<std::string>> items;
    std::map<editor::OptionPop, int> selected;
    std::array<bool, 7> days{};
    editor::TimeOfDay before;
    editor::TimeOfDay after;
    bool closed = false;

private:
    std::deque<Script>& scripts_;
};

class FakeTaskWindow : public editor::TaskWindowView {
public:
    using Script = std::function<void(editor::TaskWindowController&, FakeTaskWindow&)>;
    explicit FakeTaskWindow(std::deque<Script>& scripts) : scripts_(scripts) {}

    void runModal(editor::TaskWindowController& c) override {
        Scripted<editor::TaskWindowController, FakeTaskWindow>().runScript(c, *this, scripts_);
    }
    void close() override { closed = true; }
    void setFrame(const editor::Rect& frame) override { frameRect = frame; }
    // Changes visibility alone: the script keeps running, so a test can check that the window was
    // hidden and later shown again.
    void hide() override { visible = false; }
    void show() override { visible = true; }
    void setTaskItems(const std::vector<std::string>& titles) override { items = titles; }
    int selectedTaskType() const override { return selectedType; }
    std::string pathText() const override { return path; }
    void setPathText(const std::string& text) override { path = text; }

    editor::Rect frameRect;
    bool visible = true;
    std::vector<std::string> items;
    // The view has no setter for this, so the script assigns it to play the user's choice before
    // it calls the controller.
    int selectedType = 0;
    std::string path;
    bool closed = false;

private:
    std::deque<Script>& scripts_;
};

// Hands out the fake windows, each with the next script of its kind, and records the editor layouts.
class FakeEditorWindows : public editor::EditorWindows {
public:
    std::unique_ptr<editor::ReminderWindowView> makeReminderWindow(editor::ReminderLayout layout) override {
        // Noted when the window is made, before any script runs, so the list also tells how many
        // editors were created and in which order.
        layouts.push_back(layout);
        return std::make_unique<FakeReminderWindow>(reminderScripts);
    }
    std::unique_ptr<editor::OptionWindowView> makeOptionWindow() override {
        // Counts windows made, including those that find no script and return at once.
        ++optionWindows;
        return std::make_unique<FakeOptionWindow>(optionScripts);
    }
    std::unique_ptr<editor::TaskWindowView> makeTaskWindow() override {
        ++taskWindows;
        return std::make_unique<FakeTaskWindow>(taskScripts);
    }

    // Scripts are used in the order added, one per modal run. They must be queued before the run
    // that needs them, which may also be done from a script already running.
    void onEditor(FakeReminderWindow::Script script) { reminderScripts.push_back(std::move(script)); }
    void onOptions(FakeOptionWindow::Script script) { optionScripts.push_back(std::move(script)); }
    void onTask(FakeTaskWindow::Script script) { taskScripts.push_back(std::move(script)); }

    std::deque<FakeReminderWindow::Script> reminderScripts;
    std::deque<FakeOptionWindow::Script> optionScripts;
    std::deque<FakeTaskWindow::Script> taskScripts;
    std::vector<editor::ReminderLayout> layouts;
    int optionWindows = 0;
    int taskWindows = 0;
};

} // namespace testing_support
