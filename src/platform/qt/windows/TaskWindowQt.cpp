/*
 * Ties the task form to a controller for the length of one modal run. runModal stores the
 * controller, blocks in run() and clears the pointer afterwards. In between, the buttons and the
 * user's closing of the window reach the controller through act(), and the controller works the
 * widgets through the other methods.
 */
#include "platform/qt/windows/TaskWindowQt.h"

#include "editor/TaskWindowController.h"
#include "ui_TaskWindow.h"

#include <QSignalBlocker>

namespace platform {

TaskWindowQt::TaskWindowQt(services::Log& log)
    : EditorWindowsQtModal(log), ui_(std::make_unique<Ui::TaskWindow>()) {
    ui_->setupUi(this);
    using C = editor::TaskWindowController;
    connect(ui_->addTaskButton, &QPushButton::clicked, this, [this] { act(&C::addTask); });
    connect(ui_->closeButton, &QPushButton::clicked, this, [this] { act(&C::close); });
    connect(ui_->browseButton, &QPushButton::clicked, this, [this] { act(&C::browse); });
}

TaskWindowQt::~TaskWindowQt() = default;

// Outside runModal there is no controller, and a click does nothing.
void TaskWindowQt::act(void (editor::TaskWindowController::*action)()) {
    if (controller_)
        guarded([this, action] { (controller_->*action)(); });
}

void TaskWindowQt::runModal(editor::TaskWindowController& controller) {
    controller_ = &controller;
    ui_->pathField->setFocus();
    run();
    // The controller belongs to the caller and may be gone once this returns, so the pointer must
    // not outlive the run.
    controller_ = nullptr;
}

void TaskWindowQt::close() {
    endRun();
}

void TaskWindowQt::setFrame(const editor::Rect& frame) {
    placeAt(frame.x, frame.y, frame.width, frame.height);
}

void TaskWindowQt::hide() {
    // The qualified name reaches Qt's method, where a bare hide() would call this one again
    // without end.
    QDialog::hide();
}

void TaskWindowQt::show() {
    QDialog::show();
    raise();
    activateWindow();
}

void TaskWindowQt::setTaskItems(const std::vector<std::string>& titles) {
    // Clearing and refilling moves the current index to -1 and then to 0. The blocker keeps the
    // pop-up from signalling that as a choice by the user.
    const QSignalBlocker blocker(ui_->taskPopUp);
    ui_->taskPopUp->clear();
    for (const std::string& title : titles)
        ui_->taskPopUp->addItem(QString::fromStdString(title));
}

int TaskWindowQt::selectedTaskType() const {
    // Counts in the order given to setTaskItems, and is -1 while the list is empty.
    return ui_->taskPopUp->currentIndex();
}

std::string TaskWindowQt::pathText() const {
    return ui_->pathField->text().toStdString();
}

void TaskWindowQt::setPathText(const std::string& text) {
    ui_->pathField->setText(QString::fromStdString(text));
}

QComboBox* TaskWindowQt::taskPopUp() const {
    return ui_->taskPopUp;
}

QLineEdit* TaskWindowQt::pathField() const {
    return ui_->pathField;
}

QPushButton* TaskWindowQt::browseButton() const {
    return ui_->browseButton;
}

QPushButton* TaskWindowQt::addTaskButton() const {
    return ui_->addTaskButton;
}

QPushButton* TaskWindowQt::closeButton() const {
    return ui_->closeButton;
}

void TaskWindowQt::userClosed() {
    act(&editor::TaskWindowController::close);
}

} // namespace platform
