/*
 * Implements the PreferenceWindowView interface on top of a QDialog, so a
 * PreferenceWindowController can work the window through Tab, Field, Box and Choice values and
 * standard strings without touching a Qt widget. Text, states and rows go in through the setters,
 * and the user's input is read back through the matching getters. In the other direction the
 * window holds a controller pointer, which is null until one is supplied, so bind() belongs
 * between construction and the first user action. Private lookups translate the interface's values
 * into the widgets behind them.
 */
#pragma once

#include "platform/qt/windows/ModalLoop.h"
#include "preferences/PreferenceViews.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace Ui {
class PreferenceWindowCalendar;
}

namespace services {
class Log;
}

namespace platform {

class CalendarSourceDialogQt;
class WelcomeSheetQt;

// The preferences window from PreferenceWindowCalendar.ui: made once, then shown and hidden. A
// normal window, not a modal one: the tray and the editor stay usable beside it. Escape is Cancel;
// the close box saves and closes only when nothing is missing.
class PreferenceWindowQt : public QDialog, public preferences::PreferenceWindowView {
public:
    explicit PreferenceWindowQt(services::Log& log);
    // Declared here and defined elsewhere because ui_ and welcome_ point to types that are only
    // forward-declared in this header. A unique_ptr needs the complete type to delete its object,
    // so an inline default would not compile for code that includes only this header.
    ~PreferenceWindowQt() override;

    void bind(preferences::PreferenceWindowController& controller) override;
    // QWidget::show() and hide() are not virtual, so these override the view interface and merely
    // conceal Qt's versions. A call through a QWidget pointer bypasses them.
    void show() override;
    void hide() override;
    bool isShown() const override;
    void selectTab(preferences::Tab tab) override;

    std::string text(preferences::Field field) const override;
    void setText(preferences::Field field, const std::string& text) override;
    bool isOn(preferences::Box box) const override;
    void setOn(preferences::Box box, bool on) override;
    // Conceals QWidget::setEnabled(bool) on this type; enabling the window as a whole needs the
    // QWidget:: qualification.
    void setEnabled(preferences::Box box, bool enabled) override;
    void setUnavailableReason(preferences::Box box, const std::string& reason) override;
    int selected(preferences::Choice choice) const override;
    void select(preferences::Choice choice, int index) override;
    void setItems(preferences::Choice choice, const std::vector<std::string>& titles) override;
    std::string selectedTitle(preferences::Choice choice) const override;
    void setCarriers(const std::vector<std::string>& carriers) override;
    void setDatePreview(bool calendarAndClock, double date) override;
    void setQuickRemindItems(const std::vector<std::string>& items) override;
    int selectedQuickRemindRow() const override;
    void selectQuickRemindRow(int row) override;
    void setSyncTexts(const std::string& status, const std::string& availability) override;
    void setSyncPicture(const std::string& resource) override;
    void showSyncStore(preferences::PreferenceSync::StoreKind kind) override;
    void runWelcomeSheet() override;
    void endWelcomeSheet() override;
    void setCalendarAvailable(bool available) override;
    void setCalendarRows(const std::vector<preferences::PreferenceCalendar::CalendarRow>& rows) override;
    void setEventRows(const std::vector<preferences::PreferenceCalendar::EventRow>& rows) override;
    void setCalendarSources(const std::vector<SourceLine>& lines) override;
    int selectedCalendarSource() const override;
    // An empty optional is a distinct result from a source with blank fields, so callers must test
    // it before reading.
    std::optional<NewSource> askForCalendarSource(const SourceCheck& check) override;
    std::optional<NewSource> editCalendarSource(const NewSource& current, const SourceCheck& check) override;
    void setDesktopCalendars(bool available, bool on) override;

    // The widgets, for tests and screenshots.
    Ui::PreferenceWindowCalendar& ui() const { return *ui_; }
    WelcomeSheetQt& welcomeSheet() const { return *welcome_; }
    QListWidget* calendarsList() const { return calendarsList_; }
    QTreeWidget* sourcesList() const { return sourcesList_; }
    QPushButton* addSourceButton() const { return addSource_; }
    QPushButton* removeSourceButton() const { return removeSource_; }
    QPushButton* editSourceButton() const { return editSource_; }
    QCheckBox* desktopCalendarsBox() const { return desktopCalendars_; }
    // Pointers start null and the struct owns nothing. Returning it by const reference fixes which
    // widgets it names, yet the widgets themselves can still be changed.
    struct SyncStoreWidgets {
        QRadioButton* folderChoice = nullptr;
        QRadioButton* webdavChoice = nullptr;
        QLineEdit* folder = nullptr;
        QPushButton* browse = nullptr;
        QLineEdit* address = nullptr;
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
    };
    const SyncStoreWidgets& syncStore() const { return sync_; }
    QPushButton* importMacPreferencesButton() const { return importMac_; }
    // Dereferences a pointer that starts null, so it is valid only once the dialog has been
    // created.
    CalendarSourceDialogQt& sourceDialog() const { return *sourceDialog_; }

    // The window's close box: saves, and answers whether the window may close.
    bool closeBoxPressed();

protected:
    void reject() override;
    // QDialog's own closeEvent() goes through reject(), which would make the close box act as
    // Escape does. Overriding both keeps the two ways out separate.
    void closeEvent(QCloseEvent* event) override;

private:
    void connectActions();
    void buildCalendarTab();
    void buildSyncTab();
    void addTabSwitchKeys();
    // Takes a pointer to a controller method with no arguments and no result, so one helper can
    // serve many widget actions.
    void act(void (preferences::PreferenceWindowController::*action)());
    QCheckBox* box(preferences::Box box) const;
    QLineEdit* lineEdit(preferences::Field field) const;
    QComboBox* comboBox(preferences::Choice choice) const;
    // Takes the same Choice type as comboBox(), so code handling a choice has two kinds of widget
    // to consider.
    QButtonGroup* buttonGroup(preferences::Choice choice) const;

    services::Log& log_;
    // Holds the generated struct of widget pointers, not the widgets, which belong to the dialog's
    // object tree. Members are destroyed before the QDialog base deletes its children, so nothing
    // triggered by that late teardown may use ui_ or the other members.
    std::unique_ptr<Ui::PreferenceWindowCalendar> ui_;
    std::unique_ptr<WelcomeSheetQt> welcome_;
    CalendarSourceDialogQt* sourceDialog_ = nullptr;
    QListWidget* calendarsList_ = nullptr;
    QTreeWidget* sourcesList_ = nullptr;
    QPushButton* addSource_ = nullptr;
    QPushButton* removeSource_ = nullptr;
    QPushButton* editSource_ = nullptr;
    QCheckBox* desktopCalendars_ = nullptr;
    SyncStoreWidgets sync_;
    QButtonGroup* syncStoreGroup_ = nullptr;
    QPushButton* importMac_ = nullptr;
    // Declared after welcome_, so it is destroyed first, while the sheet still exists.
    ModalLoop welcomeLoop_;
    QButtonGroup* rateGroup_ = nullptr;
    QButtonGroup* contentGroup_ = nullptr;
    QButtonGroup* iconGroup_ = nullptr;
    preferences::PreferenceWindowController* controller_ = nullptr;
    bool placed_ = false;
};

} // namespace platform
