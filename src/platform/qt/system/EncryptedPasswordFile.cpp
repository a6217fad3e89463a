/*
 * Keeps one password sealed in a file, with its random key in a second file. The sealed file holds
 * the header, a nonce, ciphertext as long as the password, and the authentication tag, in that
 * order. Storing reuses the key on disk or writes a new one, then encrypts and replaces the
 * password file; reading loads both files and checks the tag before it hands the password out. The
 * object holds nothing but the two paths, so each call goes back to the disk.
 */
#include "platform/qt/system/EncryptedPasswordFile.h"

#include "store/AtomicFile.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;
using Status = EncryptedPasswordFile::Result::Status;

namespace {

// "DVPW", format version 1; authenticated with the ciphertext so a swapped header is detected too.
constexpr std::array<std::uint8_t, 5> header = {'D', 'V', 'P', 'W', 1};
constexpr std::size_t keySize = 32;
// With the 5-byte header, these sizes fix the layout: an 8-byte password gives 5 + 12 + 8 + 16 =
// 41 bytes. Changing one makes files already written unreadable.
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;
constexpr std::size_t maxFileSize = 64 * 1024;

// Key and password bytes are wiped when they go out of scope.
struct SecretBytes {
    std::vector<std::uint8_t> bytes;
    explicit SecretBytes(std::size_t size = 0) : bytes(size) {}
    // Not copyable, so that no second buffer with the same secret comes about by accident.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() {
        // A plain memset just before the memory is freed could be optimised away; OPENSSL_cleanse
        // is not.
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

EncryptedPasswordFile::Result failure(std::string error) {
    return {Status::Failed, {}, std::move(error)};
}

// Fills key and returns true only for a file of exactly keySize bytes; otherwise error says why.
bool readKey(const fs::path& file, SecretBytes& key, std::string& error) {
    store::FileContents contents = store::readWholeFile(file, maxFileSize);
    // Moved before the checks, so that the bytes belong to the wiping buffer whatever the outcome.
    key.bytes = std::move(contents.bytes);
    if (contents.status != store::FileContents::Status::Read) {
        error = contents.error;
        return false;
    }
    if (key.bytes.size() != keySize) {
        error = "the key file " + file.string() + " has the wrong size";
        return false;
    }
    return true;
}

// Builds the whole file image in out, sized up front so that nonce and cipher stay valid pointers
// into it. On false, out holds an incomplete image that must not be written.
bool encrypt(const SecretBytes& key, const std::string& password, std::vector<std::uint8_t>& out) {
    out.assign(header.begin(), header.end());
    out.resize(header.size() + nonceSize + password.size() + tagSize);
    std::uint8_t* nonce = out.data() + header.size();
    std::uint8_t* cipher = nonce + nonceSize;
    // The key is reused from one store to the next, and GCM breaks down if a nonce repeats under
    // the same key, so each call draws a new one.
    if (RAND_bytes(nonce, nonceSize) != 1)
        return false;
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    // The order is fixed: key and nonce, then the header with a null output, which authenticates
    // it without encrypting it, then the password, and the tag only after the final step. The
    // first failing call stops the chain, as does a context that could not be allocated.
    int ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, header.data(), header.size()) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const std::uint8_t*>(password.data()),
                          static_cast<int>(password.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cipher + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, cipher + password.size()) == 1;
    return ok;
}

// Reverses encrypt(). The shortest acceptable input is 5 + 12 + 16 = 33 bytes, an empty password;
// checking this first keeps the subtraction for cipherSize from wrapping around.
bool decrypt(const SecretBytes& key, const std::vector<std::uint8_t>& in, SecretBytes& plain) {
    if (in.size() < header.size() + nonceSize + tagSize ||
        !std::equal(header.begin(), header.end(), in.begin()))
        return false;
    const std::uint8_t* nonce = in.data() + header.size();
    const std::uint8_t* cipher = nonce + nonceSize;
    const std::size_t cipherSize = in.size() - header.size() - nonceSize - tagSize;
    std::array<std::uint8_t, tagSize> tag{};
    std::memcpy(tag.data(), cipher + cipherSize, tagSize);
    plain.bytes.resize(cipherSize + 1); // never zero-sized, so data() is a valid pointer
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    // The header must be fed in just as it was when encrypting, or the tag will not match.
    // EVP_DecryptFinal_ex is what compares the tag, so the bytes in plain mean nothing until it
    // has succeeded.
    int ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
             EVP_DecryptUpdate(ctx.get(), nullptr, &length, header.data(), header.size()) == 1 &&
             EVP_DecryptUpdate(ctx.get(), plain.bytes.data(), &length, cipher,
                               static_cast<int>(cipherSize)) == 1 &&
             EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1 &&
             EVP_DecryptFinal_ex(ctx.get(), plain.bytes.data() + length, &length) == 1;
    return ok;
}

// A relative XDG_DATA_HOME is ignored. With HOME unset or empty the result is ./.local/share,
// relative to the working directory.
fs::path dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share";
}

} // namespace

EncryptedPasswordFile::EncryptedPasswordFile(fs::path folder)
    : EncryptedPasswordFile(folder, "smtp-password") {}

EncryptedPasswordFile::EncryptedPasswordFile(const fs::path& folder, const std::string& name)
    : passwordFile_(folder / (name + ".enc")), keyFile_(folder / (name + ".key")) {}

fs::path EncryptedPasswordFile::defaultFolder() {
    return dataHome() / "dorvane";
}

EncryptedPasswordFile::Result EncryptedPasswordFile::store(const std::string& password) const {
    // The folder is the user's alone however it came to be (made by hand, or by another program
    // with a wider umask), at every write and not only when we made it.
    if (auto made = store::makeFolders(passwordFile_.parent_path()); !made.ok)
        return failure(made.error);
    if (::chmod(passwordFile_.parent_path().c_str(), 0700) != 0)
        return failure("cannot make " + passwordFile_.parent_path().string() +
                       " private: " + std::strerror(errno)); // NOLINT(concurrency-mt-unsafe)
    SecretBytes key;
    std::string keyError;
    if (!readKey(keyFile_, key, keyError)) {
        // A missing or damaged key makes any stored password unreadable anyway: start a new one.
        key.bytes.assign(keySize, 0);
        if (RAND_bytes(key.bytes.data(), keySize) != 1)
            return failure("no random bytes for a new key");
        // The key reaches the disk before anything is encrypted with it, so a failure here returns
        // without a password file whose key was never saved.
        if (auto written = store::writeFileAtomically(keyFile_, key.bytes, 0600); !written.ok)
            return failure(written.error);
    }
    std::vector<std::uint8_t> sealed;
    if (!encrypt(key, password, sealed))
        return failure("encryption failed");
    if (auto written = store::writeFileAtomically(passwordFile_, sealed, 0600); !written.ok)
        return failure(written.error);
    return {};
}

// Only a missing password file counts as Absent; a password file whose key is missing or has the
// wrong size is Failed.
EncryptedPasswordFile::Result EncryptedPasswordFile::read() const {
    store::FileContents sealed = store::readWholeFile(passwordFile_, maxFileSize);
    if (sealed.status == store::FileContents::Status::Missing)
        return {Status::Absent, {}, {}};
    if (sealed.status == store::FileContents::Status::Failed)
        return failure(sealed.error);
    SecretBytes key;
    std::string keyError;
    if (!readKey(keyFile_, key, keyError))
        return failure(keyError);
    SecretBytes plain;
    if (!decrypt(key, sealed.bytes, plain))
        return failure("the file " + passwordFile_.string() + " is damaged or belongs to another key");
    Result result;
    // Leaves out the one extra byte decrypt() adds: 8 password bytes arrive as 9. That byte also
    // keeps end() - 1 valid for an empty password.
    result.password.assign(plain.bytes.begin(), plain.bytes.end() - 1);
    return result;
}

// Errors are dropped, so the caller is not told if a file stayed behind.
void EncryptedPasswordFile::erase() const {
    std::error_code ignored;
    fs::remove(passwordFile_, ignored);
    fs::remove(keyFile_, ignored);
}

// Looks at the password file alone; read() can still fail when this is true.
bool EncryptedPasswordFile::exists() const {
    std::error_code ignored;
    return fs::exists(passwordFile_, ignored);
}

} // namespace platform
