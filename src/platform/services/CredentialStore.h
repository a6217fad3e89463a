#pragma once

#include <functional>
#include <string>

namespace services {

// Where the SMTP password and the other secrets live: never the preferences file, never a log line.
// Answers arrive on the main thread; a secret service may take its time (an unlock prompt), so
// nobody waits for it.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // done(true) once stored (replacing any stored password); done(false) when the store refused.
    virtual void storePassword(const std::string& password, std::function<void(bool stored)> done) = 0;
    // done("") when none is stored or the store refused.
    virtual void readPassword(std::function<void(std::string password)> done) = 0;

    // Other secrets (a calendar account's password), each under its own key, kept the same way.
    virtual void storeSecret(const std::string& key, const std::string& secret,
                             std::function<void(bool stored)> done) = 0;
    virtual void readSecret(const std::string& key, std::function<void(std::string secret)> done) = 0;
    // Forgets the secret; done(true) when none is kept any more.
    virtual void eraseSecret(const std::string& key, std::function<void(bool erased)> done) = 0;
};

} // namespace services
