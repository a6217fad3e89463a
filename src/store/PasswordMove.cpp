/*
 * Transfers a password from the preferences to the credential store, deleting the original only
 * after the store's callback reports success.
 */
#include "store/PasswordMove.h"

#include <string>

namespace store {

namespace {

constexpr const char* oldPasswordKey = "passwordAD";

} // namespace

void moveStoredPassword(services::PreferencesStore& preferences, services::CredentialStore& credentials,
                        services::Log& log, std::function<void(bool moved)> done) {
    std::string password = preferences.stringValue(oldPasswordKey);
    if (password.empty()) {
        if (done)
            done(false);
        return;
    }
    // The password is captured by value for the later comparison, while preferences and log are
    // held by reference. If the stored setting has changed by then, it is left alone and done
    // receives false without a log line.
    credentials.storePassword(password, [&preferences, &log, password, done = std::move(done)](bool stored) {
        // The user may have typed a new password meanwhile; only the value we moved is removed.
        bool moved = stored && preferences.stringValue(oldPasswordKey) == password;
        if (moved) {
            preferences.remove(oldPasswordKey);
            if (!preferences.flush())
                log.line(
                    "Moved the SMTP password to the credential store; the settings file is not saved yet");
        } else if (!stored) {
            log.line("The credential store refused the SMTP password; it stays in the settings for now");
        }
        if (done)
            done(moved);
    });
}

} // namespace store
