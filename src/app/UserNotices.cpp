/*
 * Logs a problem and shows it in a dialog the first time its cause turns up. The longer tellOnce
 * does the work, and the other methods only choose the cause and the texts. The causes shown are
 * kept in told_, so they are forgotten with the object.
 */
#include "app/UserNotices.h"

#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"

namespace app {

void UserNotices::tellOnce(const std::string& cause, const std::string& title, const std::string& message) {
    tellOnce(cause, title, message, title, message);
}

void UserNotices::tellOnce(const std::string& cause, const std::string& title, const std::string& message,
                           const std::string& shownTitle, const std::string& shownMessage) {
    // Logged before the check, so repeats that show no dialog still leave a line.
    log_.line(title + ": " + message);
    if (!told_.insert(cause).second)
        return;
    dialogs_.ask({shownTitle, shownMessage, i18n::tr("OK"), {}});
}

void UserNotices::notAvailable(const std::string& command) {
    const std::string shown = i18n::translated(command.c_str());
    // The prefixes "missing " and "open " keep the causes of a command and of an address apart.
    tellOnce("missing " + command, command, command + " is not available in this version of Dorvane.", shown,
             // TRANSLATORS: %1 is the name of a menu command, such as "Print".
             i18n::fill(i18n::tr("%1 is not available in this version of Dorvane."), {shown}));
}

void UserNotices::couldNotOpen(const std::string& url) {
    tellOnce(
        "open " + url, "Could not open the web page",
        "No web browser could be started for " + url +
            ". Choose a default web browser in the desktop's settings and try again.",
        i18n::tr("Could not open the web page"),
        // TRANSLATORS: %1 is a web address.
        i18n::fill(i18n::tr("No web browser could be started for %1. Choose a default web browser in the "
                            "desktop's settings and try again."),
                   {url}));
}

} // namespace app
