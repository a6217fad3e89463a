#pragma once

#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "store/AtomicFile.h"
#include "tasks/TaskRunner.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// $XDG_CONFIG_HOME/dorvane/preferences.plist; XDG_CONFIG_HOME counts only when absolute, else
// <home>/.config is used.
std::filesystem::path preferencesPathFor(std::string_view xdgConfigHome, std::string_view home);
// The same from this process's environment (the password database when HOME is unset).
std::filesystem::path defaultPreferencesPath();

// What putting a settings file back came to.
struct RestoreOutcome {
    bool restored = false;
    std::string problem;                                 // why not, when not
    std::optional<std::filesystem::path> replacedKeptAs; // where the file it replaced was kept
};

// Puts the settings file `from` (one set aside, say) back as `to`, after reading it as start-up does:
// nothing changes when it cannot be read, and a file already at `to` is kept beside it as
// "<name>.replaced-<date>", never lost. `from` itself stays where it is. The caller makes sure that no
// running Dorvane saves over `to` afterwards.
RestoreOutcome restorePreferencesFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                      std::size_t maxFileBytes = kMaxStoredFileBytes);

// The settings as a property-list dictionary in one file. Reads binary and XML (a file brought from a
// Mac works unchanged), writes binary. Nothing is written until flush(), and flush() writes only when
// the stored values changed, so an idle program leaves the disk alone.
//
// Each value is kept on its own and shared with the saves under way, so a save hands over what changed
// and never copies the rest. With writeInBackground() the bytes are built, synced and renamed into place
// on a sequence of the task runner, in order: flush() returns without waiting for the disk, and the
// outcome comes back on the main thread. The destructor (or waitForSaves()) writes what is pending and
// waits for it, at most the runner's deadline; without a runner every flush() writes there and then.
class PreferencesFile : public services::PreferencesStore {
public:
    // Why saving fails, and where.
    struct SaveTrouble {
        std::string reason;
        std::filesystem::path folder;
        // The new file would be larger than can be read back: the good one was kept, and it is for the
        // user to make the settings smaller (fewer reminders, smaller pictures) rather than to wait.
        bool tooLarge = false;
    };
    // Called when saving starts failing, and with nothing when it works again: once each way, so the
    // user hears of it without a message (or a log line) per second.

    // Loads the file. A missing file is a first launch; an unreadable one is moved aside, logged, and
    // the store starts empty (see movedAsideTo()).
    // maxFileBytes bounds the file read and the file written alike, so nothing is saved that the next
    // start would refuse.
    PreferencesFile(std::filesystem::path file, services::Log& log,
                    std::size_t maxFileBytes = kMaxStoredFileBytes);
    ~PreferencesFile() override;
    PreferencesFile(const PreferencesFile&) = delete;
    PreferencesFile& operator=(const PreferencesFile&) = delete;

    // From now on saves are written on a sequence of runner that finishes at quit, their outcomes handed
    // back on the main thread; the runner must outlive this store.
    void writeInBackground(tasks::TaskRunner& runner);
    // Hands over what is pending and waits until it is written, at most the runner's deadline. Outcomes
    // already waiting for the main thread are taken in on the way. True when the last save worked.
    bool waitForSaves();

    void registerDefaults(const plist::Dictionary& defaults) override;
    const plist::Value* find(std::string_view key) const override;
    void set(std::string_view key, plist::Value value) override;
    void remove(std::string_view key) override;
    bool flush() override;

    const std::filesystem::path& path() const { return file_; }
    // Puts `from` back as this store's file (see restorePreferencesFile) once what is pending is
    // written (refused when that takes longer than the runner's deadline); when it worked, nothing is saved
    // from then on, so the restored file is what the next start reads. The caller restarts Dorvane to use it.
    RestoreOutcome restoreFrom(const std::filesystem::path& from);
    bool restored() const { return restored_; }
    // Changes not yet handed to a save.
    bool hasPendingChanges() const { return changed_; }
    // Saves handed to the worker whose outcome has not come back yet.
    bool savesInFlight() const { return handedOver_ != answered_; }
    // Where an unreadable file found at load was moved; the user is told once.
    const std::optional<std::filesystem::path>& movedAsideTo() const { return movedAside_; }
    // True when an unreadable file could not be moved aside either: flush() then refuses to replace it.
    bool writeRefused() const { return keepExistingFile_; }
    using SaveNotice = std::function<void(const std::optional<SaveTrouble>&)>;
    void setSaveNotice(SaveNotice notice) { saveNotice_ = std::move(notice); }
    bool saving() const { return !saveTrouble_; }

private:
    using Stored = std::map<std::string, std::shared_ptr<const plist::Value>, std::less<>>;
    struct Background;
    struct Outcome;

    bool waitForSavesUntil(std::chrono::steady_clock::time_point until);
    void load();
    void setAside(std::string_view reason);
    bool saveFailed(std::string reason, bool tooLarge = false);
    void saved(const Outcome& outcome);
    bool refusedWrite();

    std::filesystem::path file_;
    services::Log& log_;
    std::size_t maxFileBytes_;
    plist::Dictionary defaults_;
    Stored stored_;
    tasks::TaskRunner* runner_ = nullptr;
    tasks::Sequence saves_;
    std::shared_ptr<Background> background_;
    std::uint64_t handedOver_ = 0; // saves handed to the worker, numbered from 1
    std::uint64_t answered_ = 0;   // the latest of them whose outcome came back
    std::optional<std::filesystem::path> movedAside_;
    bool changed_ = false;
    bool keepExistingFile_ = false;
    bool restored_ = false;
    std::string unreadBecause_; // why the file found at load could not be read
    std::optional<SaveTrouble> saveTrouble_;
    SaveNotice saveNotice_;
    tasks::Owner owner_; // last: the outcomes stop first
};

} // namespace store
