#pragma once

#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// $XDG_CONFIG_HOME/dorvane/preferences.plist; XDG_CONFIG_HOME counts only when absolute, else
// <home>/.config is used.
std::filesystem::path preferencesPathFor(std::string_view xdgConfigHome, std::string_view home);
// The same from this process's environment (the password database when HOME is unset).
std::filesystem::path defaultPreferencesPath();

// The settings as a property-list dictionary in one file. Reads binary and XML (a file brought from a
// Mac works unchanged), writes binary. Nothing is written until flush(), and flush() writes only when
// the stored values changed, so an idle program leaves the disk alone.
class PreferencesFile : public services::PreferencesStore {
public:
    // Why saving fails, and where.
    struct SaveTrouble {
        std::string reason;
        std::filesystem::path folder;
    };
    // Called when saving starts failing, and with nothing when it works again: once each way, so the
    // user hears of it without a message (or a log line) per second.

    // Loads the file. A missing file is a first launch; an unreadable one is moved aside, logged, and
    // the store starts empty (see movedAsideTo()).
    PreferencesFile(std::filesystem::path file, services::Log& log);

    void registerDefaults(const plist::Dictionary& defaults) override;
    const plist::Value* find(std::string_view key) const override;
    void set(std::string_view key, plist::Value value) override;
    void remove(std::string_view key) override;
    bool flush() override;

    const std::filesystem::path& path() const { return file_; }
    bool hasPendingChanges() const { return changed_; }
    // Where an unreadable file found at load was moved; the user is told once.
    const std::optional<std::filesystem::path>& movedAsideTo() const { return movedAside_; }
    // True when an unreadable file could not be moved aside either: flush() then refuses to replace it.
    bool writeRefused() const { return keepExistingFile_; }
    using SaveNotice = std::function<void(const std::optional<SaveTrouble>&)>;
    void setSaveNotice(SaveNotice notice) { saveNotice_ = std::move(notice); }
    bool saving() const { return !saveTrouble_; }

private:
    void load();
    void setAside(std::string_view reason);
    bool saveFailed(std::string reason);
    std::filesystem::path writeTarget(std::string& why) const;

    std::filesystem::path file_;
    services::Log& log_;
    plist::Dictionary defaults_;
    plist::Dictionary stored_;
    std::optional<std::filesystem::path> movedAside_;
    bool changed_ = false;
    bool keepExistingFile_ = false;
    std::string unreadBecause_; // why the file found at load could not be read
    std::optional<SaveTrouble> saveTrouble_;
    SaveNotice saveNotice_;
};

} // namespace store
