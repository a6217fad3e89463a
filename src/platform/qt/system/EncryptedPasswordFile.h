#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The SMTP password where no secret service answers: AES-256-GCM under a random key that lives in a
// file of its own beside it. Both files, and their folder, are the user's alone.
// What it protects against: the password showing in plain text — in a grep, on screen, in a settings
// file that is shared or attached to a bug report, in a backup or copy that takes the one file. What
// it does not: anyone or anything that can read the user's files, since the key lies next to the
// ciphertext. Only a secret service (unlocked at login) gives that.
class EncryptedPasswordFile {
public:
    // folder/smtp-password.enc and folder/smtp-password.key.
    explicit EncryptedPasswordFile(std::filesystem::path folder);
    // folder/<name>.enc and folder/<name>.key; name is a plain file name.
    EncryptedPasswordFile(const std::filesystem::path& folder, const std::string& name);
    // $XDG_DATA_HOME/dorvane (XDG_DATA_HOME only when absolute), else ~/.local/share/dorvane.
    static std::filesystem::path defaultFolder();

    struct Result {
        enum class Status { Done, Absent, Failed };
        Status status = Status::Done;
        std::string password; // read only
        std::string error;    // for the log; never holds the password
    };

    // Replaces the stored password; the previous one stays when this fails.
    Result store(const std::string& password) const;
    Result read() const;
    // Removes the stored password and its key.
    void erase() const;
    bool exists() const;

    const std::filesystem::path& passwordFile() const { return passwordFile_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    std::filesystem::path passwordFile_;
    std::filesystem::path keyFile_;
};

} // namespace platform
