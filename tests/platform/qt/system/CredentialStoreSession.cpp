// Runs under run-with-secret-service: SecretService.* with a real, unlocked keyring on a private bus,
// NoSecretService.* with no session bus at all. Each run has a throw-away HOME.
#include "RecordingLog.h"
#include "platform/qt/system/CredentialStoreQt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::CredentialStoreQt;
using platform::EncryptedPasswordFile;

// Runs the event loop until the answer comes (or 15 s pass: a hung service fails the test, it does not
// hang it). The answer must not come from inside the call.
template <class T, class Start> std::optional<T> await(Start start) {
    // Stays empty when no answer comes, so callers can tell a timeout from an answer of false or
    // "".
    std::optional<T> answer;
    bool answeredOnMainThread = false;
    QEventLoop loop;
    start([&](T value) {
        answer = std::move(value);
        // Noted inside the callback, as only there is the answering thread the current one.
        answeredOnMainThread = QThread::currentThread() == qApp->thread();
        loop.quit();
    });
    // The loop has not run yet, so an answer already present was given synchronously.
    EXPECT_FALSE(answer) << "answered from inside the call";
    // With the loop as its context, the timer's call is dropped once the loop is destroyed, so a
    // quick answer leaves no late quit behind.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // A quit() sent before exec() is lost, so entering the loop with the answer already there
    // would wait out the full limit.
    if (!answer)
        loop.exec();
    // Fails on a timeout too, because the flag then keeps its initial false.
    EXPECT_TRUE(answeredOnMainThread);
    return answer;
}

std::optional<bool> store(CredentialStoreQt& credentials, const std::string& password) {
    return await<bool>([&](auto done) { credentials.storePassword(password, done); });
}

// An answer of "" means the store replied without a password. A timeout is an empty optional,
// which does not equal "", so the tests' comparisons with "" fail on it.
std::optional<std::string> read(CredentialStoreQt& credentials) {
    return await<std::string>([&](auto done) { credentials.readPassword(done); });
}

std::optional<bool> storeSecret(CredentialStoreQt& credentials, const std::string& key,
                                const std::string& secret) {
    return await<bool>([&](auto done) { credentials.storeSecret(key, secret, done); });
}

std::optional<std::string> readSecret(CredentialStoreQt& credentials, const std::string& key) {
    return await<std::string>([&](auto done) { credentials.readSecret(key, done); });
}

std::optional<bool> eraseSecret(CredentialStoreQt& credentials, const std::string& key) {
    return await<bool>([&](auto done) { credentials.eraseSecret(key, done); });
}

fs::path home() {
    return fs::path(qEnvironmentVariable("HOME").toStdString());
}

// Every file under HOME (the keyring's own files included) that holds the bytes in clear.
std::vector<fs::path> filesHolding(const std::string& secret) {
    std::vector<fs::path> hits;
    for (const auto& entry : fs::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes, so a secret is found inside binary formats too, but
        // only where its bytes stand unbroken.
        std::string content{std::istreambuf_iterator<char>(in), {}};
        if (content.find(secret) != std::string::npos)
            hits.push_back(entry.path());
    }
    return hits;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission bits and drops the file type: a regular file's 0100600 becomes 0600.
    return info.st_mode & 0777;
}

// Gives each test a fresh log and a handle on the fallback file in the default folder. The handle
// is new each time but the folder is not, so files on disk outlast a test unless it erases them.
class CredentialStoreTest : public ::testing::Test {
protected:
    // A service name per test, so tests sharing one keyring do not see each other's passwords.
    QString service() const {
        return QString("Dorvane test ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    void TearDown() override {
        // The log is printed for a failed test, or for every test when the variable is set,
        // whatever its value.
        if (HasFailure() || qEnvironmentVariableIsSet("DORVANE_SHOW_LOG"))
            for (const std::string& line : log.lines)
                std::cerr << "log: " << line << "\n";
    }

    testing_support::RecordingLog log;
    EncryptedPasswordFile file{EncryptedPasswordFile::defaultFolder()};
};

// The two fixtures add nothing of their own; their names let each run pick its tests with a
// filter.
class SecretService : public CredentialStoreTest {};
class NoSecretService : public CredentialStoreTest {};

TEST_F(SecretService, StoresReplacesAndReadsThePassword) {
    CredentialStoreQt credentials(log, file, service());
    EXPECT_EQ(read(credentials), "") << "nothing stored yet";
    EXPECT_EQ(store(credentials, "first-Pässword-1"), true);
    EXPECT_EQ(read(credentials), "first-Pässword-1");
    EXPECT_EQ(store(credentials, "second-Pässword-2"), true);
    EXPECT_EQ(read(credentials), "second-Pässword-2");
    // Since "" is also the answer for nothing stored, an empty password could not be told apart
    // from none. The read after it shows that the refusal leaves the stored one in place.
    EXPECT_EQ(store(credentials, ""), false) << "an empty password is never stored";
    EXPECT_EQ(read(credentials), "second-Pässword-2");

    // A second object has no memory of the first, so its answer has to come from what was really
    // stored.
    CredentialStoreQt again(log, file, service());
    EXPECT_EQ(read(again), "second-Pässword-2");
    EXPECT_FALSE(file.exists()) << "the secret service held it; no fallback file";
    for (const char* secret : {"first-Pässword-1", "second-Pässword-2"}) {
        EXPECT_EQ(filesHolding(secret), std::vector<fs::path>{});
        EXPECT_FALSE(log.anyContains(secret));
    }
}

TEST_F(SecretService, TakesOverAPasswordLeftInTheFallbackFile) {
    // Writes the fallback file directly, as if an earlier run had found no service. The first read
    // must find it there although a service is running.
    ASSERT_EQ(file.store("kept-while-offline").status, EncryptedPasswordFile::Result::Status::Done);
    CredentialStoreQt credentials(log, file, service());
    EXPECT_EQ(read(credentials), "kept-while-offline");
    EXPECT_EQ(store(credentials, "typed-later"), true);
    // Storing in the service must remove both the sealed password and its key, or the outdated
    // password would stay on disk.
    EXPECT_FALSE(fs::exists(file.passwordFile()));
    EXPECT_FALSE(fs::exists(file.keyFile()));
    EXPECT_EQ(read(credentials), "typed-later");
}

TEST_F(SecretService, UsesTheFixedServiceByDefault) {
    CredentialStoreQt credentials(log, file);
    EXPECT_EQ(store(credentials, "fixed-name-password"), true);
    // Same keyring, other service name: the default name must not leak into it.
    CredentialStoreQt other(log, file, "Some other service");
    EXPECT_EQ(read(other), "");
    EXPECT_EQ(read(credentials), "fixed-name-password");
}

TEST_F(SecretService, KeepsEachSecretUnderItsOwnKeyBesideTheSMTPPassword) {
    CredentialStoreQt credentials(log, file, service());
    ASSERT_EQ(store(credentials, "smtp-Secret"), true);
    EXPECT_EQ(readSecret(credentials, "caldav:a"), "") << "nothing stored yet";
    EXPECT_EQ(storeSecret(credentials, "caldav:a", "dav-Secret-A"), true);
    EXPECT_EQ(storeSecret(credentials, "caldav:b", "dav-Secret-B"), true);
    // Replaces the value of one key; the reads below check that the other key and the SMTP
    // password are untouched.
    EXPECT_EQ(storeSecret(credentials, "caldav:a", "dav-Secret-A2"), true);
    EXPECT_EQ(storeSecret(credentials, "caldav:b", ""), false) << "an empty secret is never stored";
    // This key is reserved for the SMTP password, so the keyed calls must not be a second way to
    // overwrite it.
    EXPECT_EQ(storeSecret(credentials, CredentialStoreQt::passwordKey, "sneaky"), false)
        << "the SMTP password is not a keyed secret";

    CredentialStoreQt again(log, file, service());
    EXPECT_EQ(readSecret(again, "caldav:a"), "dav-Secret-A2");
    EXPECT_EQ(readSecret(again, "caldav:b"), "dav-Secret-B");
    EXPECT_EQ(read(again), "smtp-Secret");

    EXPECT_EQ(eraseSecret(again, "caldav:a"), true);
    EXPECT_EQ(readSecret(again, "caldav:a"), "");
    EXPECT_EQ(readSecret(again, "caldav:b"), "dav-Secret-B");
    // Erasing what was never there counts as success, so callers need not check first.
    EXPECT_EQ(eraseSecret(again, "caldav:never-stored"), true);
    EXPECT_FALSE(credentials.fallbackFor("caldav:b").exists()) << "the secret service held it";
    // "dav-Secret-A" is also the start of "dav-Secret-A2", so one search covers the old and the
    // new value.
    for (const char* secret : {"dav-Secret-A", "dav-Secret-B", "smtp-Secret"}) {
        EXPECT_EQ(filesHolding(secret), std::vector<fs::path>{});
        EXPECT_FALSE(log.anyContains(secret));
    }
}

TEST_F(SecretService, ALockedKeyringRefusesAndKeepsThePreviousPassword) {
    CredentialStoreQt credentials(log, file, service());
    // Both entries must exist before the lock, so that the later calls meet a locked collection
    // and not an empty one.
    ASSERT_EQ(store(credentials, "before-the-lock"), true);
    ASSERT_EQ(storeSecret(credentials, "caldav:x", "secret-before-the-lock"), true);
    // Nobody can answer the unlock prompt here, so the service refuses; that is not a missing service.
    ASSERT_EQ(
        std::system(
            "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
            "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login "
            ">/dev/null"),
        0);
    EXPECT_EQ(store(credentials, "while-locked"), false);
    // While locked, a read answers "" just as if nothing were stored; the caller cannot tell the
    // two apart from the answer.
    EXPECT_EQ(read(credentials), "");
    EXPECT_FALSE(file.exists()) << "a refusal is not a reason to write the fallback file";
    EXPECT_TRUE(log.anyContains("did not store the SMTP password"));
    EXPECT_FALSE(log.anyContains("while-locked"));
    EXPECT_EQ(storeSecret(credentials, "caldav:x", "secret-while-locked"), false);
    EXPECT_FALSE(credentials.fallbackFor("caldav:x").exists());
    // The log may name the key, which tells a maintainer what failed, but not the secret's value.
    EXPECT_TRUE(log.anyContains("did not store the secret \"caldav:x\""));
    EXPECT_FALSE(log.anyContains("secret-while-locked"));
}

TEST_F(NoSecretService, KeepsEachSecretInAnEncryptedFileOfItsOwn) {
    CredentialStoreQt credentials(log, file, service());
    ASSERT_EQ(store(credentials, "offline-smtp"), true);
    EXPECT_EQ(storeSecret(credentials, "caldav:a", "offline-dav-A"), true);
    // A key that looks like a path still names one file in the folder.
    EXPECT_EQ(storeSecret(credentials, "../../escape/x", "offline-dav-B"), true);
    // fallbackFor derives the file from the key alone, so the test can find the same files the
    // store wrote.
    const EncryptedPasswordFile a = credentials.fallbackFor("caldav:a");
    const EncryptedPasswordFile b = credentials.fallbackFor("../../escape/x");
    ASSERT_TRUE(a.exists());
    ASSERT_TRUE(b.exists());
    for (const auto* f : {&a, &b}) {
        // The same parent folder as the SMTP file proves that the "../" parts of the key did not
        // lead out of it.
        EXPECT_EQ(f->passwordFile().parent_path(), file.passwordFile().parent_path());
        EXPECT_EQ(modeOf(f->passwordFile()), 0600u);
        EXPECT_EQ(modeOf(f->keyFile()), 0600u);
    }

    CredentialStoreQt again(log, file, service());
    EXPECT_EQ(readSecret(again, "caldav:a"), "offline-dav-A");
    EXPECT_EQ(readSecret(again, "../../escape/x"), "offline-dav-B");
    EXPECT_EQ(read(again), "offline-smtp");
    EXPECT_EQ(eraseSecret(again, "caldav:a"), true);
    // Erasing has to take the key file along with the sealed one.
    EXPECT_FALSE(fs::exists(a.passwordFile()));
    EXPECT_FALSE(fs::exists(a.keyFile()));
    EXPECT_EQ(readSecret(again, "caldav:a"), "");
    EXPECT_EQ(read(again), "offline-smtp") << "the SMTP password's file is left alone";
    for (const char* secret : {"offline-dav-A", "offline-dav-B"}) {
        EXPECT_EQ(filesHolding(secret), std::vector<fs::path>{});
        EXPECT_FALSE(log.anyContains(secret));
    }
    // The tests share one HOME: leave no password for the next.
    file.erase();
    // The files of "caldav:a" are already gone through eraseSecret above, so only these two are
    // left to remove.
    b.erase();
}

TEST_F(NoSecretService, KeepsThePasswordInTheEncryptedFile) {
    CredentialStoreQt credentials(log, file, service());
    // Holds only if no earlier test in this HOME left an SMTP password behind.
    EXPECT_EQ(read(credentials), "");
    EXPECT_EQ(store(credentials, "offline-Secret-1"), true);
    EXPECT_TRUE(log.anyContains("No secret service answered"));
    EXPECT_EQ(read(credentials), "offline-Secret-1");
    EXPECT_EQ(store(credentials, "offline-Secret-2"), true);

    CredentialStoreQt again(log, file, service());
    EXPECT_EQ(read(again), "offline-Secret-2");
    EXPECT_EQ(modeOf(file.passwordFile()), 0600u);
    EXPECT_EQ(modeOf(file.keyFile()), 0600u);
    // The folder needs the execute bit for its owner to open files in it, hence 0700 and not 0600.
    EXPECT_EQ(modeOf(file.passwordFile().parent_path()), 0700u);
    for (const char* secret : {"offline-Secret-1", "offline-Secret-2"}) {
        EXPECT_EQ(filesHolding(secret), std::vector<fs::path>{});
        EXPECT_FALSE(log.anyContains(secret));
    }
}

TEST_F(NoSecretService, ADamagedFileReadsAsNoPasswordAndKeepsNothingSecretInTheLog) {
    CredentialStoreQt credentials(log, file, service());
    ASSERT_EQ(store(credentials, "soon-damaged"), true);
    // Opening for both reading and writing keeps the content; writing alone would empty the file.
    std::fstream sealed(file.passwordFile(), std::ios::in | std::ios::out | std::ios::binary);
    // Flipped, not overwritten: a byte written over one that happens to hold it would damage nothing.
    sealed.seekg(-1, std::ios::end);
    const char last = static_cast<char>(sealed.get());
    // get() moved past the byte, so step back to overwrite it rather than append. A file stream
    // also needs a seek between reading and writing.
    sealed.seekp(-1, std::ios::end);
    // XOR with 0xFF inverts all eight bits, so the byte is sure to differ: 0x41 becomes 0xBE.
    sealed.put(static_cast<char>(last ^ 0xFF));
    // Closing flushes the changed byte to disk before the store reads the file.
    sealed.close();
    EXPECT_EQ(read(credentials), "");
    EXPECT_TRUE(log.anyContains("could not be read"));
    // The damaged file must not block a new password: storing succeeds and the next read returns
    // it.
    EXPECT_EQ(store(credentials, "fresh"), true) << "storing again repairs it";
    EXPECT_EQ(read(credentials), "fresh");
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before any test runs, since await() needs it for its event
    // loop and for qApp->thread(). No window is opened, so the core application is enough.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
