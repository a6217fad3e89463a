#pragma once

#include "platform/qt/system/EncryptedPasswordFile.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Log.h"

#include <QObject>
#include <QString>

namespace platform {

// The SMTP password, and other secrets under keys, in the desktop's secret service (through QtKeychain). When
// no secret service answers, the encrypted file takes its place; a password left there is picked up once a
// secret service exists and removed when the service accepts the next one. Answers come later, from the event
// loop, never from inside the call; none comes once this object is gone.
class CredentialStoreQt : public QObject, public services::CredentialStore {
    Q_OBJECT
public:
    // Fixed for every version: changing them would lose every user's stored password.
    static constexpr const char* serviceName = "Dorvane SMTP";
    static constexpr const char* passwordKey = "smtp-password";

    CredentialStoreQt(services::Log& log, EncryptedPasswordFile fallback, QString service = serviceName,
                      QObject* parent = nullptr);

    void storePassword(const std::string& password, std::function<void(bool stored)> done) override;
    void readPassword(std::function<void(std::string password)> done) override;
    // Other secrets under their own keys in the same service; without one, each in an encrypted file
    // of its own beside the SMTP password's, named after the key in hexadecimal.
    void storeSecret(const std::string& key, const std::string& secret,
                     std::function<void(bool stored)> done) override;
    void readSecret(const std::string& key, std::function<void(std::string secret)> done) override;
    void eraseSecret(const std::string& key, std::function<void(bool erased)> done) override;

    // Where the secret under key is kept when no secret service answers.
    EncryptedPasswordFile fallbackFor(const std::string& key) const;

private:
    struct Entry {
        QString key;
        EncryptedPasswordFile file;
        std::string what; // for the log: "the SMTP password", "the secret \"caldav:…\""
    };
    Entry entry(const std::string& key) const;
    void store(const Entry& entry, const std::string& secret, std::function<void(bool)> done);
    void read(const Entry& entry, std::function<void(std::string)> done);
    void storeInFile(const Entry& entry, const std::string& secret, const std::string& reason,
                     const std::function<void(bool)>& done);
    void readFromFile(const Entry& entry, const std::function<void(std::string)>& done);
    void later(std::function<void()> work);

    services::Log& log_;
    EncryptedPasswordFile fallback_;
    QString service_;
};

} // namespace platform
