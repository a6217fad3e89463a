#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace platform {

// The welcome sheet of the preferences window's first showing: what Dorvane is, where to start, and
// whether the window comes up when Dorvane starts at login.
class WelcomeSheetQt : public QDialog {
public:
    explicit WelcomeSheetQt(QWidget* parent);

    QCheckBox* showAtLoginBox() const { return showAtLogin_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* websiteButton() const { return website_; }

private:
    QCheckBox* showAtLogin_;
    QPushButton* close_;
    QPushButton* website_;
};

} // namespace platform
