#include "app/UserNotices.h"

#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"

namespace app {

void UserNotices::tellOnce(const std::string& cause, const std::string& title, const std::string& message) {
    log_.line(title + ": " + message);
    if (!told_.insert(cause).second)
        return;
    dialogs_.ask({title, message, "OK", {}});
}

void UserNotices::notAvailable(const std::string& command) {
    tellOnce("missing " + command, command, command + " is not available in this version of Dorvane.");
}

void UserNotices::couldNotOpen(const std::string& url) {
    tellOnce("open " + url, "Could not open the web page",
             "No web browser could be started for " + url +
                 ". Choose a default web browser in the desktop's settings and try again.");
}

} // namespace app
