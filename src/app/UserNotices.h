#pragma once

#include <set>
#include <string>

namespace services {
class Dialogs;
class Log;
} // namespace services

namespace app {

// Tells the user that something they asked for cannot be done here: a window this version lacks, a
// program the desktop could not start. Always logged; shown once per cause, so a command chosen again
// does not nag.
class UserNotices {
public:
    UserNotices(services::Dialogs& dialogs, services::Log& log) : dialogs_(dialogs), log_(log) {}

    void tellOnce(const std::string& cause, const std::string& title, const std::string& message);
    // The same, logged in English and shown in the user's language.
    void tellOnce(const std::string& cause, const std::string& title, const std::string& message,
                  const std::string& shownTitle, const std::string& shownMessage);

    // "<command> is not available in this version of Dorvane." The command is its English title, marked
    // for the catalog where it is named.
    void notAvailable(const std::string& command);
    // The desktop found no program for the address.
    void couldNotOpen(const std::string& url);

private:
    services::Dialogs& dialogs_;
    services::Log& log_;
    std::set<std::string> told_;
};

} // namespace app
