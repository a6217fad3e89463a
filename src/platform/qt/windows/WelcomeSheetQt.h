#pragma once

#include <QDialog>
#include <functional>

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

    // Escape and the close box: what ending the sheet means is its owner's.
    std::function<void()> onClose;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QCheckBox* showAtLogin_;
    QPushButton* close_;
    QPushButton* website_;
};

} // namespace platform
