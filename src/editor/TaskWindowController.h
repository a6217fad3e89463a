#pragma once

#include "editor/EditorViews.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace services {
class Dialogs;
}

namespace editor {

// The task chooser: the kind of task (the index of the chosen item: 0 web address, 1 play a file,
// 2 open a file, 3 launch an application, 4 run a script) and its path or address.
class TaskWindowController {
public:
    TaskWindowController(EditorWindows& windows, services::Dialogs& dialogs,
                         std::function<void()> bringToFront = {})
        : windows_(windows), dialogs_(dialogs), bringToFront_(std::move(bringToFront)) {}

    // Runs the window modally in the given frame; returns when it has closed.
    void initWithRect(const Rect& frame);

    // Actions of the window: confirm, cancel, choose a file.
    void addTask();
    void close();
    void browse();

    bool didClose() const { return close_; }
    bool didAddTask() const { return addTask_; }
    std::int64_t taskType() const { return taskType_; }
    const std::string& pathString() const { return pathString_; }

private:
    EditorWindows& windows_;
    services::Dialogs& dialogs_;
    std::function<void()> bringToFront_;
    std::unique_ptr<TaskWindowView> view_;
    bool open_ = false;
    bool close_ = false;
    bool addTask_ = false;
    std::int64_t taskType_ = 0;
    std::string pathString_;
};

} // namespace editor
