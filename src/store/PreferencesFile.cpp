#include "store/PreferencesFile.h"

#include "plist/BinaryPlist.h"
#include "plist/PropertyList.h"
#include "store/AtomicFile.h"
#include "store/ValueIdentity.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <variant>
#include <vector>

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
    // getpwuid_r: getpwuid's result is one static record shared by every thread.
    passwd record{};
    passwd* entry = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &record, buffer.data(), buffer.size(), &entry) == 0 && entry &&
        entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

// The file itself, or where its link leads, so a settings file kept by a dotfile manager stays a link.
// Empty, with the reason, when the link leads nowhere: that is the user's to mend, not ours.
fs::path writeTarget(const fs::path& file, std::string& why) {
    fs::path target = file;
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
            why = file.string() + " is a link to " + target.string() + ", which does not exist";
            return {};
        }
    }
    why = "its links go round in a circle";
    return {};
}

struct WriteFailure {
    std::string reason;
    bool tooLarge = false;
};

// Builds the file from the values where they lie and puts it in place; why it failed, or nothing.
template <typename Stored>
std::optional<WriteFailure> writeStored(const fs::path& file, const Stored& stored, std::size_t maxBytes) {
    try {
        std::string why;
        const fs::path target = writeTarget(file, why);
        if (target.empty())
            return WriteFailure{why};
        std::vector<plist::DictionaryEntryRef> entries;
        entries.reserve(stored.size());
        for (const auto& [key, value] : stored)
            entries.push_back({&key, value.get()});
        const plist::Data bytes = plist::writeBinaryDictionary(entries);
        // The good file stays until one that can be read again replaces it.
        if (bytes.size() > maxBytes)
            return WriteFailure{tooLargeToWrite("the settings", bytes.size(), maxBytes), true};
        if (IoResult written = writeFileAtomically(target, bytes, 0600); !written.ok)
            return WriteFailure{written.error};
    } catch (const std::exception& error) {
        return WriteFailure{error.what()};
    }
    return std::nullopt;
}

} // namespace

struct PreferencesFile::Outcome {
    std::uint64_t save = 0;
    std::optional<WriteFailure> failure;
};

// What the main thread and the save sequence share. The sequence takes the latest save waiting, so
// saves handed over faster than the disk takes them are written once, newest last.
struct PreferencesFile::Background {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::pair<std::uint64_t, Stored>> waiting;
    std::optional<Outcome> last; // the newest outcome written

    // Hands a save over; true when a task has to be posted for it.
    bool hand(std::uint64_t save, Stored values) {
        std::lock_guard lock(mutex);
        const bool post = !waiting;
        waiting.emplace(save, std::move(values));
        return post;
    }

    // On the sequence; nothing when a task before it took the save already.
    static std::optional<Outcome> writeWaiting(const std::shared_ptr<Background>& self, const fs::path& file,
                                               std::size_t maxBytes) {
        std::optional<std::pair<std::uint64_t, Stored>> save;
        {
            std::lock_guard lock(self->mutex);
            save.swap(self->waiting);
        }
        if (!save)
            return std::nullopt;
        Outcome outcome{save->first, writeStored(file, save->second, maxBytes)};
        save.reset(); // values the main thread has replaced meanwhile are freed here, not there
        {
            std::lock_guard lock(self->mutex);
            self->last = outcome;
        }
        self->answered.notify_all();
        return outcome;
    }

    // The newest outcome once save (or a later one) is written, or the newest there is at until.
    std::optional<Outcome> waitFor(std::uint64_t save, std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex);
        answered.wait_until(lock, until, [&] { return last && last->save >= save; });
        return last;
    }
};

fs::path preferencesPathFor(std::string_view xdgConfigHome, std::string_view home) {
    fs::path config = fs::path(xdgConfigHome);
    if (xdgConfigHome.empty() || !config.is_absolute())
        config = fs::path(home) / ".config";
    return config / "dorvane" / "preferences.plist";
}

fs::path defaultPreferencesPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // getenv() returns null for an unset variable, and a string_view must not be built from null;
    // the empty string takes the same ".config" branch.
    return preferencesPathFor(config ? config : "", homeFolder());
}

PreferencesFile::PreferencesFile(fs::path file, services::Log& log, std::size_t maxFileBytes)
    : file_(std::move(file)), log_(log), maxFileBytes_(maxFileBytes) {
    load();
}

PreferencesFile::~PreferencesFile() {
    if (!background_)
        return;
    saveNotice_ = nullptr; // nobody is left to read a notice; the log still says it
    try {
        // Quitting: the last save shares the runner's one deadline with all other background work.
        if (waitForSavesUntil(runner_->quitBy()))
            return;
        if (handedOver_ != answered_)
            log_.line("Preferences not saved at quit: the last save did not finish within " +
                      std::to_string(runner_->deadline().count()) + " ms; " + file_.string() +
                      " holds the settings saved before it");
        else if (saveTrouble_)
            log_.line("Preferences not saved at quit: " + saveTrouble_->reason);
    } catch (const std::exception& error) {
        log_.line(std::string("Preferences not saved at quit: ") + error.what());
    }
}

void PreferencesFile::writeInBackground(tasks::TaskRunner& runner) {
    runner_ = &runner;
    saves_ = runner.sequence("settings", tasks::TaskRunner::AtQuit::finish);
    background_ = std::make_shared<Background>();
}

bool PreferencesFile::waitForSaves() {
    return waitForSavesUntil(runner_ ? std::chrono::steady_clock::now() + runner_->deadline()
                                     : std::chrono::steady_clock::time_point{});
}

bool PreferencesFile::waitForSavesUntil(std::chrono::steady_clock::time_point until) {
    const bool handed = flush();
    if (!background_)
        return handed;
    if (const std::optional<Outcome> last = background_->waitFor(handedOver_, until))
        saved(*last);
    return !saveTrouble_ && !changed_ && answered_ == handedOver_;
}

namespace {

// The settings a file holds, read as start-up reads them; why it cannot be used otherwise.
std::variant<plist::Value, std::string> readSettings(const fs::path& file, std::size_t maxBytes,
                                                     FileContents& contents) {
    contents = readWholeFile(file, maxBytes);
    if (contents.status == FileContents::Status::Missing)
        return file.string() + " does not exist";
    if (contents.status == FileContents::Status::Failed)
        return contents.error;
    try {
        // A date no calendar can use reads as null, which the queue's repair treats as a damaged
        // element: one such value does not cost every other setting.
        plist::Value root = plist::readPropertyList(contents.bytes, {.unusableDatesAsNull = true});
        if (!root.isDictionary())
            return "its root is a " + std::string(plist::typeName(root.type())) + ", not a dictionary";
        return root;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

} // namespace

RestoreOutcome restorePreferencesFile(const fs::path& from, const fs::path& to, std::size_t maxFileBytes) {
    RestoreOutcome outcome;
    FileContents contents;
    auto read = readSettings(from, maxFileBytes, contents);
    if (const auto* problem = std::get_if<std::string>(&read)) {
        outcome.problem = from.string() + " cannot be used: " + *problem;
        return outcome;
    }
    std::string why;
    const fs::path target = writeTarget(to, why); // a linked settings file stays a link
    if (target.empty()) {
        outcome.problem = why;
        return outcome;
    }
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) {
        outcome.replacedKeptAs = moveAsideWithoutReplacing(target, "replaced-" + timestamp());
        if (!outcome.replacedKeptAs) {
            outcome.problem = "the settings in place, " + target.string() + ", could not be set aside";
            return outcome;
        }
    }
    if (IoResult written = writeFileAtomically(target, contents.bytes, 0600); !written.ok) {
        outcome.problem = written.error;
        return outcome;
    }
    outcome.restored = true;
    return outcome;
}

RestoreOutcome PreferencesFile::restoreFrom(const fs::path& from) {
    waitForSaves();
    if (handedOver_ != answered_) // a save that lands later would replace what is put back
        return RestoreOutcome{false, "the settings of this session are still being saved", std::nullopt};
    RestoreOutcome outcome = restorePreferencesFile(from, file_, maxFileBytes_);
    if (outcome.restored) {
        restored_ = true;
        log_.line("Preferences restored from " + from.string() +
                  (outcome.replacedKeptAs
                       ? "; the settings they replaced were kept as " + outcome.replacedKeptAs->string()
                       : std::string()));
    }
    return outcome;
}

void PreferencesFile::load() {
    FileContents contents;
    auto read = readSettings(file_, maxFileBytes_, contents);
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
    if (const auto* problem = std::get_if<std::string>(&read))
        return setAside(*problem);
    plist::Dictionary& settings = std::get<plist::Value>(read).asDictionary();
    for (const auto& entry : settings.entries()) // each value moved out once, not copied
        stored_.insert_or_assign(
            entry.first, std::make_shared<const plist::Value>(std::move(*settings.find(entry.first))));
}

void PreferencesFile::setAside(std::string_view reason) {
    stored_.clear();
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
    if (const auto stored = stored_.find(key); stored != stored_.end())
        return stored->second.get();
    return defaults_.find(key);
}

void PreferencesFile::set(std::string_view key, plist::Value value) {
    if (value.isNull()) // as with the platform's store, setting nothing removes the key
        return remove(key);
    auto stored = stored_.find(key);
    if (stored != stored_.end() && identical(*stored->second, value))
        return;
    // A new value rather than one changed in place: a save under way may still be reading the old one.
    auto shared = std::make_shared<const plist::Value>(std::move(value));
    if (stored != stored_.end())
        stored->second = std::move(shared);
    else
        stored_.emplace(std::string(key), std::move(shared));
    changed_ = true;
}

void PreferencesFile::remove(std::string_view key) {
    if (const auto stored = stored_.find(key); stored != stored_.end()) {
        stored_.erase(stored);
        changed_ = true;
    }
}

bool PreferencesFile::flush() {
    if (!changed_ || restored_) // a restored file is for the next start to read
        return true;
    if (keepExistingFile_)
        return refusedWrite();
    const std::uint64_t save = ++handedOver_;
    changed_ = false;
    if (background_) {
        // The values are shared, not copied: the main thread's part of a save is one pointer per key.
        if (background_->hand(save, stored_))
            saves_.post(
                owner_,
                [self = background_, file = file_, max = maxFileBytes_](const tasks::StopToken&) {
                    return Background::writeWaiting(self, file, max);
                },
                [this](tasks::Outcome<std::optional<Outcome>> outcome) {
                    if (outcome.value && *outcome.value)
                        saved(**outcome.value);
                });
        return !saveTrouble_;
    }
    saved(Outcome{save, writeStored(file_, stored_, maxFileBytes_)});
    return !changed_;
}

bool PreferencesFile::refusedWrite() {
    return saveFailed(unreadBecause_.empty()
                          ? "the unreadable settings file could not be set aside, so it is not replaced"
                          : "the settings file could not be read (" + unreadBecause_ +
                                "), so it is not replaced");
}

void PreferencesFile::saved(const Outcome& outcome) {
    if (outcome.save <= answered_)
        return; // taken in already, by waitForSaves()
    answered_ = outcome.save;
    if (outcome.failure) {
        if (answered_ == handedOver_) // else a later save is on its way with these changes too
            changed_ = true;
        saveFailed(outcome.failure->reason, outcome.failure->tooLarge);
        return;
    }
    if (saveTrouble_) {
        saveTrouble_.reset();
        log_.line("Preferences saved again to " + file_.string());
        if (saveNotice_)
            saveNotice_(std::nullopt);
    }
}

bool PreferencesFile::saveFailed(std::string reason, bool tooLarge) {
    if (saveTrouble_)
        return false; // told already; the changes wait in memory
    saveTrouble_ = SaveTrouble{std::move(reason), file_.parent_path(), tooLarge};
    log_.line("Preferences not saved: " + saveTrouble_->reason +
              "; the changes are kept until they can be written");
    if (saveNotice_)
        saveNotice_(saveTrouble_);
    return false;
}

} // namespace store
