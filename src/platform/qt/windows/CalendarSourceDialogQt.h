#pragma once

#include "preferences/PreferenceViews.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace platform {

// The Calendar tab's Add… dialog: a calendar file chosen with a file dialog, a subscribed address, or a
// CalDAV account with its address, user name and password. It collects; the check it is given decides,
// and a refused source keeps the dialog open with the reason above the buttons.
class CalendarSourceDialogQt : public QDialog {
public:
    explicit CalendarSourceDialogQt(QWidget* parent);

    // Empties the fields for a new source.
    void clear();
    // Fills the fields with a source of the list for editing; its kind stays, the password is left empty
    // (empty keeps the stored one).
    void edit(const preferences::PreferenceWindowView::NewSource& current);
    void setCheck(preferences::PreferenceWindowView::SourceCheck check) { check_ = std::move(check); }
    preferences::PreferenceWindowView::NewSource source() const;
    void accept() override;

    // The widgets, for tests.
    QComboBox* kindBox() const { return kind_; }
    QLineEdit* fileField() const { return file_; }
    QPushButton* chooseButton() const { return choose_; }
    QLineEdit* addressField() const { return address_; }
    QLineEdit* accountField() const { return account_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QDialogButtonBox* buttons() const { return buttons_; }
    QLabel* problemLabel() const { return problem_; }

private:
    void chooseFile();
    void showPage(int page);

    QComboBox* kind_;
    QStackedWidget* pages_;
    QLineEdit* file_;
    QPushButton* choose_;
    QLineEdit* address_;
    QLineEdit* account_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
    preferences::PreferenceWindowView::SourceCheck check_;
};

} // namespace platform
