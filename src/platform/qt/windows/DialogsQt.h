#pragma once

#include "platform/services/Dialogs.h"
#include "platform/services/Scheduler.h"

#include <QFileDialog>
#include <QMessageBox>
#include <memory>

namespace platform {

// Modal questions and file panels. The scheduler's timers wait while a question is up.
class DialogsQt : public services::Dialogs {
public:
    explicit DialogsQt(services::Scheduler& scheduler);

    services::Button ask(const services::Question& question) override;
    void beep() override;
    std::optional<std::string> choosePathToSave(const services::SavePanel& panel) override;
    std::optional<std::string> choosePathToOpen(const services::OpenPanel& panel) override;

    // The widgets, built apart from running them so they can be checked without showing anything.
    // The question's box: title as the headline, the message below it, every text shown literally.
    // With two buttons, Escape and the window's close button do nothing: the user picks one; with a
    // cancel button as well, they take it.
    static std::unique_ptr<QMessageBox> questionBox(const services::Question& question);
    // The answer a box from questionBox() gives for the button it was closed with.
    static services::Button answerOf(const QMessageBox& box);
    static std::unique_ptr<QFileDialog> saveDialog(const services::SavePanel& panel);
    static std::unique_ptr<QFileDialog> openDialog(const services::OpenPanel& panel);
    // Where a file panel opens: the folder of the last file chosen in any of them while it exists, else
    // the home folder; never the working folder, which for a program started by the desktop means nothing.
    static QString startFolder();
    // Notes the folder of a chosen path (a chosen folder itself) for the next panel.
    static void rememberFolderOf(const QString& path, bool isFolder = false);
    // The chosen name with the required extension added when the user left it off.
    static QString withRequiredExtension(const QString& path, const QString& extension);

private:
    services::Scheduler& scheduler_;
};

} // namespace platform
