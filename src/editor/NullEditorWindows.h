#pragma once

#include "editor/EditorViews.h"

namespace services {
class Log;
}

namespace editor {

// Until the windows exist: each window logs that it cannot open and closes at once, so every editor
// ends as cancelled and nothing is written.
class NullEditorWindows : public EditorWindows {
public:
    explicit NullEditorWindows(services::Log& log) : log_(log) {}

    std::unique_ptr<ReminderWindowView> makeReminderWindow(ReminderLayout layout) override;
    std::unique_ptr<OptionWindowView> makeOptionWindow() override;
    std::unique_ptr<TaskWindowView> makeTaskWindow() override;

private:
    services::Log& log_;
};

} // namespace editor
