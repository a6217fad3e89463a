#pragma once

#include "i18n/Translate.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services {

// A modal question or notice. The message is shown literally, never as a format.
struct Question {
    Question() = default;
    Question(std::string title_, std::string message_, std::string defaultButton_ = i18n::tr("OK"),
             std::string alternateButton_ = {}, std::string cancelButton_ = {})
        : title(std::move(title_)), message(std::move(message_)), defaultButton(std::move(defaultButton_)),
          alternateButton(std::move(alternateButton_)), cancelButton(std::move(cancelButton_)) {}

    std::string title;
    std::string message;
    std::string defaultButton = i18n::tr("OK");
    std::string alternateButton; // empty: a notice with one button
    std::string cancelButton;    // a third way out that changes nothing (Escape); empty: none
};

enum class Button { Default, Alternate, Cancel };

struct SavePanel {
    std::string requiredExtension; // added when the user does not type it
    std::string proposedName;
    bool canHideExtension = false;
};

struct OpenPanel {
    std::string title;
    std::string prompt;
    std::vector<std::string> allowedExtensions;
    bool allowsMultipleSelection = false;
    bool choosesFolders = false; // a folder instead of a file
};

// Modal panels. Implementations pause the scheduler's timers while a question is up.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Button ask(const Question& question) = 0;
    virtual void beep() = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> choosePathToSave(const SavePanel& panel) = 0;
    virtual std::optional<std::string> choosePathToOpen(const OpenPanel& panel) = 0;
};

} // namespace services
