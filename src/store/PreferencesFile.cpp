#include "store/PreferencesFile.h"

#include "plist/BinaryPlist.h"
#include "plist/PropertyList.h"
#include "store/AtomicFile.h"
#include "store/ValueIdentity.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace store {

namespace fs = std::filesystem;

namespace {

std::string timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

} // namespace

fs::path preferencesPathFor(std::string_view xdgConfigHome, std::string_view home) {
    fs::path config = fs::path(xdgConfigHome);
    if (xdgConfigHome.empty() || !config.is_absolute())
        config = fs::path(home) / ".config";
    return config / "dorvane" / "preferences.plist";
}

fs::path defaultPreferencesPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return preferencesPathFor(config ? config : "", homeFolder());
}

PreferencesFile::PreferencesFile(fs::path file, services::Log& log) : file_(std::move(file)), log_(log) {
    load();
}

void PreferencesFile::load() {
    FileContents contents = readWholeFile(file_, kMaxStoredFileBytes);
    if (contents.status == FileContents::Status::Missing)
        return;
    if (contents.status == FileContents::Status::Failed) {
        // Not read is not broken: the file may be whole (a passing I/O error, a permission), so it is
        // neither set aside nor saved over; the first save tells the user why nothing is written.
        keepExistingFile_ = true;
        unreadBecause_ = contents.error;
        log_.line("Preferences file " + file_.string() + " could not be read (" + contents.error +
                  "); starting from the defaults and leaving the file untouched");
        return;
    }
    try {
        // A date no calendar can use reads as null, which the queue's repair treats as a damaged
        // element: one such value does not cost every other setting.
        plist::Value root = plist::readPropertyList(contents.bytes, {.unusableDatesAsNull = true});
        if (!root.isDictionary())
            return setAside("its root is a " + std::string(plist::typeName(root.type())) +
                            ", not a dictionary");
        stored_ = std::move(root.asDictionary());
    } catch (const std::exception& error) {
        setAside(error.what());
    }
}

void PreferencesFile::setAside(std::string_view reason) {
    stored_ = plist::Dictionary();
    movedAside_ = moveAsideWithoutReplacing(file_, "broken-" + timestamp());
    if (movedAside_) {
        log_.line("Preferences file " + file_.string() + " could not be read (" + std::string(reason) +
                  "); moved to " + movedAside_->string() + ", starting from the defaults");
        return;
    }
    keepExistingFile_ = true;
    log_.line("Preferences file " + file_.string() + " could not be read (" + std::string(reason) +
              ") nor moved aside; starting from the defaults and leaving the file untouched");
}

void PreferencesFile::registerDefaults(const plist::Dictionary& defaults) {
    defaults_ = defaults;
}

const plist::Value* PreferencesFile::find(std::string_view key) const {
    if (const plist::Value* stored = stored_.find(key))
        return stored;
    return defaults_.find(key);
}

void PreferencesFile::set(std::string_view key, plist::Value value) {
    if (value.isNull()) // as with the platform's store, setting nothing removes the key
        return remove(key);
    if (const plist::Value* stored = stored_.find(key); stored && identical(*stored, value))
        return;
    stored_.set(std::string(key), std::move(value));
    changed_ = true;
}

void PreferencesFile::remove(std::string_view key) {
    if (stored_.erase(key))
        changed_ = true;
}

bool PreferencesFile::flush() {
    if (!changed_)
        return true;
    if (keepExistingFile_)
        return saveFailed(unreadBecause_.empty()
                              ? "the unreadable settings file could not be set aside, so it is not replaced"
                              : "the settings file could not be read (" + unreadBecause_ +
                                    "), so it is not replaced");
    try {
        std::string why;
        const fs::path target = writeTarget(why);
        if (target.empty())
            return saveFailed(why);
        plist::Data bytes = plist::writeBinaryPropertyList(plist::Value(stored_));
        if (IoResult written = writeFileAtomically(target, bytes, 0600); !written.ok)
            return saveFailed(written.error);
    } catch (const std::exception& error) {
        return saveFailed(error.what());
    }
    changed_ = false;
    if (saveTrouble_) {
        saveTrouble_.reset();
        log_.line("Preferences saved again to " + file_.string());
        if (saveNotice_)
            saveNotice_(std::nullopt);
    }
    return true;
}

// The file itself, or where its link leads, so a settings file kept by a dotfile manager stays a link.
// Empty, with the reason, when the link leads nowhere: that is the user's to mend, not ours.
fs::path PreferencesFile::writeTarget(std::string& why) const {
    fs::path target = file_;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error)))
            return target;
        const fs::path next = fs::read_symlink(target, error);
        if (error) {
            why = "its link cannot be read: " + error.message();
            return {};
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
        if (!fs::exists(fs::symlink_status(target, error))) {
            why = file_.string() + " is a link to " + target.string() + ", which does not exist";
            return {};
        }
    }
    why = "its links go round in a circle";
    return {};
}

bool PreferencesFile::saveFailed(std::string reason) {
    if (saveTrouble_)
        return false; // told already; the changes wait in memory
    saveTrouble_ = SaveTrouble{std::move(reason), file_.parent_path()};
    log_.line("Preferences not saved: " + saveTrouble_->reason +
              "; the changes are kept until they can be written");
    if (saveNotice_)
        saveNotice_(saveTrouble_);
    return false;
}

} // namespace store
