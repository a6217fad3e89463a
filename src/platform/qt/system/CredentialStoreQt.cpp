#include "platform/qt/system/CredentialStoreQt.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMetaObject>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {

using Status = EncryptedPasswordFile::Result::Status;

// Whether any secret service can answer: a bus, and org.freedesktop.secrets owned or activatable on
// it. Asked of the bus itself, not read out of an error's wording.
bool secretServiceOnTheBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

// No secret service to ask: nothing is installed, no session bus, or nobody owns the service name.
// A service that answers with a refusal (a dismissed unlock prompt) is not "missing".
bool noSecretService(const QKeychain::Job& job) {
    if (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented)
        return true;
    return job.error() == QKeychain::OtherError && !secretServiceOnTheBus();
}

std::string describe(const QKeychain::Job& job) {
    return std::to_string(static_cast<int>(job.error())) + " " + job.errorString().toStdString();
}

} // namespace

CredentialStoreQt::CredentialStoreQt(services::Log& log, EncryptedPasswordFile fallback, QString service,
                                     QObject* parent)
    : QObject(parent), log_(log), fallback_(std::move(fallback)), service_(std::move(service)) {}

void CredentialStoreQt::later(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CredentialStoreQt::storePassword(const std::string& password, std::function<void(bool)> done) {
    if (password.empty()) // an empty field means "keep the stored one"
        return later([done] { done(false); });
    auto* job = new QKeychain::WritePasswordJob(service_, this);
    job->setKey(passwordKey);
    job->setTextData(QString::fromStdString(password));
    connect(job, &QKeychain::Job::finished, this, [this, password, done](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError) {
            if (fallback_.exists()) // the secret service holds it now; the file's copy is stale
                fallback_.erase();
            return done(true);
        }
        if (noSecretService(*finished))
            return storeInFile(password, describe(*finished), done);
        log_.line("The secret service did not store the SMTP password: " + describe(*finished));
        done(false);
    });
    job->start();
}

void CredentialStoreQt::readPassword(std::function<void(std::string)> done) {
    auto* job = new QKeychain::ReadPasswordJob(service_, this);
    job->setKey(passwordKey);
    connect(job, &QKeychain::Job::finished, this, [this, done](QKeychain::Job* finished) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        if (read->error() == QKeychain::NoError)
            return done(read->textData().toStdString());
        if (read->error() == QKeychain::EntryNotFound || noSecretService(*read))
            return readFromFile(done); // stored while no secret service answered, or none answers now
        log_.line("The secret service did not give the SMTP password: " + describe(*read));
        done(std::string());
    });
    job->start();
}

void CredentialStoreQt::storeInFile(const std::string& password, const std::string& reason,
                                    const std::function<void(bool)>& done) {
    auto result = fallback_.store(password);
    if (result.status != Status::Done) {
        log_.line("No secret service, and the encrypted password file could not be written: " + result.error);
        return done(false);
    }
    log_.line("No secret service answered (" + reason + "); the SMTP password is kept in " +
              fallback_.passwordFile().string());
    done(true);
}

void CredentialStoreQt::readFromFile(const std::function<void(std::string)>& done) {
    auto result = fallback_.read();
    if (result.status == Status::Failed)
        log_.line("The encrypted password file could not be read: " + result.error);
    done(result.status == Status::Done ? result.password : std::string());
}

} // namespace platform
