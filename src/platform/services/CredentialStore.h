#pragma once

#include <functional>
#include <string>

namespace services {

// Where the SMTP password lives: never the preferences file, never a log line.
// Answers arrive on the main thread; a secret service may take its time (an unlock prompt), so
// nobody waits for it.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // done(true) once stored (replacing any stored password); done(false) when the store refused.
    virtual void storePassword(const std::string& password, std::function<void(bool stored)> done) = 0;
    // done("") when none is stored or the store refused.
    virtual void readPassword(std::function<void(std::string password)> done) = 0;
};

} // namespace services
