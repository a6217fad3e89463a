/*
 * Lets a single dialog class serve two generated forms. The form comes from one of two unique_ptr
 * members, the bind template accepts either type, and the Widgets struct gives the rest of the
 * class one set of pointers whichever form is in use. The controller is handed to runModal rather
 * than to the constructor, so controller_ starts out null.
 */
#pragma once

#include "editor/EditorViews.h"
#include "platform/qt/windows/EditorWindowsQtModal.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

namespace Ui {
class ReminderWindow;
class ReminderWindowS;
} // namespace Ui

namespace services {
class ImageCodec;
}

namespace platform {

class ReminderTextEdit;

// The reminder editor from ReminderWindow.ui (one date-and-time control with a calendar pop-up) or
// ReminderWindowS.ui (date and time fields with steppers). Binds the controller's values and forwards
// its buttons and keys; Escape and the close box act as Cancel.
class ReminderWindowQt : public EditorWindowsQtModal, public editor::ReminderWindowView {
public:
    ReminderWindowQt(editor::ReminderLayout layout, const services::ImageCodec& codec, services::Log& log);
    // Declared here without a body because the Ui types are merely forward-declared: unique_ptr
    // can destroy them only where they are complete.
    ~ReminderWindowQt() override;

    void runModal(editor::ReminderWindowController& controller) override;
    void close() override;
    editor::Rect frame() const override;

    richtext::AttributedString text() const override;
    void setText(const richtext::AttributedString& text) override;
    plist::Date date() const override;
    void setDate(plist::Date date) override;
    bool smsBox() const override;
    void setSmsBox(bool on) override;
    bool emailBox() const override;
    void setEmailBox(bool on) override;
    void setTaskButtonTitle(const std::string& title) override;
    void setDeleteButtonVisible(bool visible) override;
    void setRulerVisible(bool visible) override;
    void setQuickItems(const std::vector<std::string>& titles) override;
    void selectQuickItem(int index) override;
    void focusDate() override;
    void focusNextControl() override;
    void insertTab() override;

    // The widgets, by role (for tests and screenshots).
    struct Widgets {
        QWidget* rulerBar = nullptr;
        QToolButton* boldButton = nullptr;
        QToolButton* italicButton = nullptr;
        QToolButton* underlineButton = nullptr;
        ReminderTextEdit* textView = nullptr;
        QDateTimeEdit* date = nullptr;
        QTimeEdit* time = nullptr; // only in the layout with separate fields
        QComboBox* quickPop = nullptr;
        QPushButton* maximumDateButton = nullptr;
        QCheckBox* emailBox = nullptr;
        QCheckBox* smsBox = nullptr;
        QPushButton* optionsButton = nullptr;
        QPushButton* taskButton = nullptr;
        QPushButton* deleteButton = nullptr;
        QPushButton* cancelButton = nullptr;
        QPushButton* createButton = nullptr;
    };
    const Widgets& widgets() const { return w_; }

protected:
    void userClosed() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Takes a QDateTimeEdit, the base class of QTimeEdit, so the date control and the separate
    // time field can both be passed.
    static void moveSection(QDateTimeEdit& field, int by);
    void refocus(QWidget* button);
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A template because the two form classes share no base type. Inside it, the parameter name Ui
    // hides the namespace of the same name.
    template <class Ui> void bind(Ui& ui, const services::ImageCodec& codec, services::Log& log);
    void connectButtons();
    void connectRuler();
    void act(void (editor::ReminderWindowController::*action)());

    std::unique_ptr<Ui::ReminderWindow> pickerUi_;
    std::unique_ptr<Ui::ReminderWindowS> fieldsUi_;
    // A control that the layout lacks stays null here, so test time before using it.
    Widgets w_;
    // Not owned.
    editor::ReminderWindowController* controller_ = nullptr;
};

} // namespace platform
