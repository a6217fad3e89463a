#pragma once

#include "platform/qt/system/EncryptedPasswordFile.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Log.h"

#include <QObject>
#include <QString>

namespace platform {

// The SMTP password in the desktop's secret service (through QtKeychain). When no secret service
// answers, the encrypted file takes its place; a password left there is picked up once a secret
// service exists and removed when the service accepts the next one. Answers come later, from the
// event loop, never from inside the call; none comes once this object is gone.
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

private:
    void storeInFile(const std::string& password, const std::string& reason,
                     const std::function<void(bool)>& done);
    void readFromFile(const std::function<void(std::string)>& done);
    void later(std::function<void()> work);

    services::Log& log_;
    EncryptedPasswordFile fallback_;
    QString service_;
};

} // namespace platform
