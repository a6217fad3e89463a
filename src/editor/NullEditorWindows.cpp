#include "editor/NullEditorWindows.h"

#include "platform/services/Log.h"

namespace editor {

namespace {

// Text, date and the two boxes read back as they were last set, so a controller that fills the
// window and reads it again sees its own values.
class NullReminderWindow : public ReminderWindowView {
public:
    explicit NullReminderWindow(services::Log& log) : log_(log) {}
    void runModal(ReminderWindowController&) override {
        log_.line("The reminder editor is not available in this version");
    }
    void close() override {}
    Rect frame() const override { return {}; }
    richtext::AttributedString text() const override { return text_; }
    void setText(const richtext::AttributedString& text) override { text_ = text; }
    plist::Date date() const override { return date_; }
    void setDate(plist::Date date) override { date_ = date; }
    bool smsBox() const override { return sms_; }
    void setSmsBox(bool on) override { sms_ = on; }
    bool emailBox() const override { return email_; }
    void setEmailBox(bool on) override { email_ = on; }
    void setTaskButtonTitle(const std::string&) override {}
    void setDeleteButtonVisible(bool) override {}
    void setRulerVisible(bool) override {}
    void setQuickItems(const std::vector<std::string>&) override {}
    void selectQuickItem(int) override {}
    void focusDate() override {}
    void focusNextControl() override {}
    void insertTab() override {}

private:
    // Borrowed, not owned: the log must outlive the window.
    services::Log& log_;
    richtext::AttributedString text_;
    plist::Date date_;
    bool sms_ = false;
    bool email_ = false;
};

// As OK() is not called from runModal(), OptionWindowController keeps the values it was given and
// its pressedOK() stays false.
class NullOptionWindow : public OptionWindowView {
public:
    void runModal(OptionWindowController&) override {}
    void close() override {}
    void setFrame(const Rect&) override {}
    void fillPop(OptionPop, const std::vector<std::string>&) override {}
    int selectedIndex(OptionPop) const override { return 0; }
    void selectIndex(OptionPop, int) override {}
    // Matches the state OptionWindowController::fillWindow() starts from, with every weekday
    // ticked.
    bool weekday(int) const override { return true; }
    void setWeekday(int, bool) override {}
    TimeOfDay beforeTime() const override { return {}; }
    void setBeforeTime(TimeOfDay) override {}
    TimeOfDay afterTime() const override { return {}; }
    void setAfterTime(TimeOfDay) override {}
};

// Reports the first task type and an empty path, whatever was set before.
class NullTaskWindow : public TaskWindowView {
public:
    void runModal(TaskWindowController&) override {}
    void close() override {}
    void setFrame(const Rect&) override {}
    void hide() override {}
    void show() override {}
    void setTaskItems(const std::vector<std::string>&) override {}
    int selectedTaskType() const override { return 0; }
    std::string pathText() const override { return {}; }
    void setPathText(const std::string&) override {}
};

} // namespace

// The layout makes no difference here. The window gets the log itself and no link to this factory.
std::unique_ptr<ReminderWindowView> NullEditorWindows::makeReminderWindow(ReminderLayout) {
    return std::make_unique<NullReminderWindow>(log_);
}

std::unique_ptr<OptionWindowView> NullEditorWindows::makeOptionWindow() {
    return std::make_unique<NullOptionWindow>();
}

std::unique_ptr<TaskWindowView> NullEditorWindows::makeTaskWindow() {
    return std::make_unique<NullTaskWindow>();
}

} // namespace editor
