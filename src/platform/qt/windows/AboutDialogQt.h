#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace platform {

// Dorvane's About box: its icon, version, licence, home page and the libraries it is built on, with a
// button to the user's guide.
class AboutDialogQt : public QDialog {
public:
    AboutDialogQt(const QString& version, const QString& homepage, std::function<void()> showHelp,
                  QWidget* parent = nullptr);

    // The libraries named in the box, each "name version — licence".
    static QStringList libraries();

    QPushButton* helpButton() const { return help_; }
    QPushButton* closeButton() const { return close_; }

private:
    QPushButton* help_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The user's guide, built into the program so that it needs no network: one window, raised again when
// asked for a second time.
class HelpWindowQt : public QDialog {
public:
    explicit HelpWindowQt(QWidget* parent = nullptr);
    static HelpWindowQt& shown();
};

} // namespace platform
