/*
 * Stores, reads and erases secrets through asynchronous QtKeychain jobs, with encrypted files to
 * fall back on. Each request is bundled as an Entry (key, fallback file, wording for the log); the
 * job's finished handler then answers the caller, turns to the file or logs a refusal. Only an
 * absent secret service, or on reading an absent entry, leads to the file. The jobs are children
 * of this object and their handlers use it as context, so destroying it ends both.
 */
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
    // A registered name means the service is running. One that is installed but not yet started
    // shows up only among the activatable names, and counts as present too, since the bus can
    // start it on demand.
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

// No secret service to ask: nothing is installed, no session bus, or nobody owns the service name.
// A service that answers with a refusal (a dismissed unlock prompt) is not "missing".
bool noSecretService(const QKeychain::Job& job) {
    // These two errors settle the matter alone. OtherError is ambiguous, so there the bus decides;
    // the remaining errors, such as a denied access, count as an answer from a service and keep
    // the secret out of the file.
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
    // Queued even on the object's own thread, so the caller's function returns before its callback
    // runs. If this object is destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

CredentialStoreQt::Entry CredentialStoreQt::entry(const std::string& key) const {
    return {QString::fromStdString(key), fallbackFor(key), "the secret \"" + key + "\""};
}

EncryptedPasswordFile CredentialStoreQt::fallbackFor(const std::string& key) const {
    // Hexadecimal, so that no key can name another file or folder.
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "secret-";
    // Two digits for each byte, so different keys get different names: "ab" becomes "secret-6162".
    // The char must be unsigned, because a negative one would give an index outside the digits for
    // bytes from 0x80 up.
    for (const unsigned char c : key) {
        name += digits[c >> 4];
        name += digits[c & 15];
    }
    return EncryptedPasswordFile(fallback_.passwordFile().parent_path(), name);
}

void CredentialStoreQt::storePassword(const std::string& password, std::function<void(bool)> done) {
    // The SMTP password keeps the fallback file given to the constructor, under its own name,
    // instead of one derived from the key in hexadecimal.
    store({passwordKey, fallback_, "the SMTP password"}, password, std::move(done));
}

void CredentialStoreQt::readPassword(std::function<void(std::string)> done) {
    read({passwordKey, fallback_, "the SMTP password"}, std::move(done));
}

void CredentialStoreQt::storeSecret(const std::string& key, const std::string& secret,
                                    std::function<void(bool)> done) {
    // The SMTP password shares the service with the other secrets, so its key is refused here;
    // otherwise a caller could overwrite it through this method. The same check guards reading and
    // erasing.
    if (key.empty() || key == passwordKey)
        return later([done] { done(false); });
    store(entry(key), secret, std::move(done));
}

void CredentialStoreQt::readSecret(const std::string& key, std::function<void(std::string)> done) {
    if (key.empty() || key == passwordKey)
        return later([done] { done(std::string()); });
    read(entry(key), std::move(done));
}

void CredentialStoreQt::eraseSecret(const std::string& key, std::function<void(bool)> done) {
    if (key.empty() || key == passwordKey)
        return later([done] { done(false); });
    const Entry e = entry(key);
    // The file goes first, whatever the service answers afterwards, so a later read cannot fall
    // back to an old copy.
    e.file.erase();
    auto* job = new QKeychain::DeletePasswordJob(service_, this);
    job->setKey(e.key);
    connect(job, &QKeychain::Job::finished, this, [this, e, done](QKeychain::Job* finished) {
        // An entry the service does not have counts as erased. With no service at all, the file
        // was the only place to clear.
        if (finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound ||
            noSecretService(*finished))
            return done(true);
        log_.line("The secret service did not forget " + e.what + ": " + describe(*finished));
        done(false);
    });
    job->start();
}

void CredentialStoreQt::store(const Entry& e, const std::string& secret, std::function<void(bool)> done) {
    if (secret.empty()) // an empty field means "keep the stored one"
        return later([done] { done(false); });
    auto* job = new QKeychain::WritePasswordJob(service_, this);
    job->setKey(e.key);
    job->setTextData(QString::fromStdString(secret));
    // The handler runs after this function has returned, so it captures copies of the entry and
    // the secret, not the references.
    connect(job, &QKeychain::Job::finished, this, [this, e, secret, done](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError) {
            if (e.file.exists()) // the secret service holds it now; the file's copy is stale
                e.file.erase();
            return done(true);
        }
        // Only a missing service leads to the file. When a service refuses, the secret is not
        // written elsewhere and the caller hears false.
        if (noSecretService(*finished))
            return storeInFile(e, secret, describe(*finished), done);
        log_.line("The secret service did not store " + e.what + ": " + describe(*finished));
        done(false);
    });
    job->start();
}

void CredentialStoreQt::read(const Entry& e, std::function<void(std::string)> done) {
    auto* job = new QKeychain::ReadPasswordJob(service_, this);
    job->setKey(e.key);
    connect(job, &QKeychain::Job::finished, this, [this, e, done](QKeychain::Job* finished) {
        // The signal hands over the job that emitted it, which is the ReadPasswordJob created
        // above, so the cast holds.
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        if (read->error() == QKeychain::NoError)
            return done(read->textData().toStdString());
        if (read->error() == QKeychain::EntryNotFound || noSecretService(*read))
            return readFromFile(e, done); // stored while no secret service answered, or none answers now
        log_.line("The secret service did not give " + e.what + ": " + describe(*read));
        // The empty string stands for a refusal as well as for nothing stored; only the log tells
        // them apart.
        done(std::string());
    });
    job->start();
}

void CredentialStoreQt::storeInFile(const Entry& e, const std::string& secret, const std::string& reason,
                                    const std::function<void(bool)>& done) {
    auto result = e.file.store(secret);
    if (result.status != Status::Done) {
        log_.line("No secret service, and the encrypted password file could not be written: " + result.error);
        return done(false);
    }
    log_.line("No secret service answered (" + reason + "); " + e.what + " is kept in " +
              e.file.passwordFile().string());
    done(true);
}

void CredentialStoreQt::readFromFile(const Entry& e, const std::function<void(std::string)>& done) {
    auto result = e.file.read();
    // Only a failure is logged. Any other status besides Done passes silently, and the caller gets
    // the empty string in both cases.
    if (result.status == Status::Failed)
        log_.line("The encrypted password file could not be read: " + result.error);
    done(result.status == Status::Done ? result.password : std::string());
}

} // namespace platform
