#pragma once

#include "editor/EditorViews.h"

namespace services {
class ImageCodec;
class Log;
} // namespace services

namespace platform {

// Makes the editor, repeat options and task chooser windows from their interface files.
class EditorWindowsQt : public editor::EditorWindows {
public:
    EditorWindowsQt(const services::ImageCodec& codec, services::Log& log) : codec_(codec), log_(log) {}

    std::unique_ptr<editor::ReminderWindowView> makeReminderWindow(editor::ReminderLayout layout) override;
    std::unique_ptr<editor::OptionWindowView> makeOptionWindow() override;
    std::unique_ptr<editor::TaskWindowView> makeTaskWindow() override;

private:
    const services::ImageCodec& codec_;
    services::Log& log_;
};

} // namespace platform
