/*
 * A modal editor window that is also the view a TaskWindowController works through. The controller
 * arrives with runModal rather than the constructor, so the window exists before it has one.
 */
#pragma once

#include "editor/EditorViews.h"
#include "platform/qt/windows/EditorWindowsQtModal.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TaskWindow;
}

namespace platform {

// The task chooser from TaskWindow.ui. Escape and the close box act as its Cancel button.
class TaskWindowQt : public EditorWindowsQtModal, public editor::TaskWindowView {
public:
    explicit TaskWindowQt(services::Log& log);
    // Defined out of line because unique_ptr can delete Ui::TaskWindow only where that type is
    // complete, and here it is just forward-declared.
    ~TaskWindowQt() override;

    void runModal(editor::TaskWindowController& controller) override;
    void close() override;
    void setFrame(const editor::Rect& frame) override;
    void hide() override;
    void show() override;

    void setTaskItems(const std::vector<std::string>& titles) override;
    int selectedTaskType() const override;
    std::string pathText() const override;
    void setPathText(const std::string& text) override;

    // The widgets (for tests and screenshots).
    QComboBox* taskPopUp() const;
    QLineEdit* pathField() const;
    QPushButton* browseButton() const;
    QPushButton* addTaskButton() const;
    QPushButton* closeButton() const;

protected:
    void userClosed() override;

private:
    // Takes a pointer to a controller method without arguments or result, so one helper serves
    // different actions.
    void act(void (editor::TaskWindowController::*action)());

    std::unique_ptr<Ui::TaskWindow> ui_;
    // Null until set, and not owned.
    editor::TaskWindowController* controller_ = nullptr;
};

} // namespace platform
