#include "store/ReminderFiles.h"

#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "plist/KeyedArchive.h"
#include "richtext/AttributedStringArchive.h"
#include "richtext/TypedstreamAttributedString.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"
#include "store/ShownPath.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace store {

namespace {

constexpr const char* kExtension = "dorvane";

// A replaced file keeps its permissions; a new one gets those of an ordinary document.
unsigned modeFor(const std::filesystem::path& file) {
    struct stat info {};
    // The mask drops the file-type bits and keeps the permissions: a mode of 0100600 gives 0600. A
    // path that cannot be examined or is not a regular file gets the mode of a new document.
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return 0644;
}

std::string lastPathComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Where the file is, for the question: its name alone can be one of many alike.
std::string whereItIs(const std::string& path) {
    const char* home = std::getenv("HOME");
    // TRANSLATORS: the last line of a question about opening a file; %1 is where the file is
    return "\n\n" + i18n::fill(i18n::tr("The file: %1"), {shownPath(path, home ? home : "")});
}

std::string replaceTitle(const std::string& path) {
    // TRANSLATORS: %1 is a file's name
    return i18n::fill(i18n::tr("Are you sure you want to replace the current set of reminders with the "
                               "contents of the file \"%1\"?"),
                      {shownFileName(path)});
}

bool confirmReplace(StoreContext& ctx, const std::string& path) {
    services::Question q;
    q.title = replaceTitle(path);
    q.message =
        i18n::tr("This operation can not be undone unless you save the current set of reminders first.") +
        whereItIs(path);
    q.defaultButton = i18n::trc("button", "OK");
    q.alternateButton = i18n::trc("button", "Cancel");
    return ctx.dialogs.ask(q) == services::Button::Default;
}

} // namespace

plist::Data reminderFileBytes(const ReminderQueue& queue, services::Log& log) {
    return plist::keyedArchive(buildDataDictionary(queue, log));
}

void chooseAndSaveReminders(StoreContext& ctx) {
    try {
        services::SavePanel panel;
        panel.requiredExtension = kExtension;
        // TRANSLATORS: the proposed name of a new file of reminders
        panel.proposedName = i18n::tr("Untitled");
        panel.canHideExtension = true;
        auto chosen = ctx.dialogs.choosePathToSave(panel);
        if (!chosen)
            return;
        std::filesystem::path file = *chosen;
        if (file.extension() != std::string(".") + kExtension)
            file += std::string(".") + kExtension; // in case the panel did not add it
        const plist::Data bytes = reminderFileBytes(ctx.queue, ctx.log);
        if (bytes.size() > kMaxStoredFileBytes) { // a file no one could open again
            ctx.log.line("Could not save '" + file.string() +
                         "': " + tooLargeToWrite("the reminders", bytes.size()));
            return;
        }
        if (auto written = writeFileAtomically(file, bytes, modeFor(file)); !written.ok) {
            ctx.log.line("Could not save '" + file.string() + "': " + written.error);
            return;
        }
        ctx.log.line("Saved '" + file.string() + "'");
    } catch (const std::exception& e) {
        ctx.log.line(e.what());
    }
}

void chooseAndOpenReminders(StoreContext& ctx) {
    try {
        services::OpenPanel panel;
        panel.title = i18n::tr("Choose a file");
        panel.prompt = i18n::trc("button", "Choose");
        panel.allowedExtensions = {kExtension};
        panel.allowsMultipleSelection = false;
        auto chosen = ctx.dialogs.choosePathToOpen(panel);
        if (!chosen || chosen->empty())
            return;
        askOpenFile(ctx, *chosen);
    } catch (const std::exception& e) {
        ctx.log.line(e.what());
    }
}

namespace {

// The file's decoded archive; nothing (and a log line) when it cannot be read or is no keyed archive.
std::optional<plist::Value> readReminderFile(StoreContext& ctx, const std::string& path) {
    try {
        FileContents contents = readWholeFile(path, kMaxStoredFileBytes);
        if (contents.status != FileContents::Status::Read) {
            ctx.log.line("askOpenFile - " + contents.error);
            return std::nullopt;
        }
        return plist::keyedUnarchive(contents.bytes); // ParseError for anything else
    } catch (const std::exception& e) {
        ctx.log.line("askOpenFile - " + path + ": " + e.what());
        return std::nullopt;
    }
}

// Tasks that start a program or a script when their reminder fires (launch an application, run a
// script), as "Run Script: /path", in the file's order. Only called on a dictionary that passed the check.
std::vector<std::pair<std::size_t, std::string>> tasksThatStartPrograms(const plist::Value& root) {
    const plist::Dictionary& dict = root.asDictionary();
    const std::size_t n = dict.at(fieldName(Field::reminderQueue)).asArray().size();
    const plist::Array& tasks = dict.at(fieldName(Field::reminderTasks)).asArray();
    std::vector<std::pair<std::size_t, std::string>> found;
    for (std::size_t i = 0; i < n && i < tasks.size(); ++i) {
        const plist::Dictionary& task = tasks[i].asDictionary();
        const plist::Value* type = task.find("type");
        const plist::Value* path = task.find("path");
        if (!type || !path || !type->isNumber())
            continue;
        if (const double kind = type->asReal(); kind == 3 || kind == 4)
            found.emplace_back(i, kind == 3
                                      // TRANSLATORS: a task in a list; %1 is the program's path
                                      ? i18n::fill(i18n::tr("Launch Application: %1"), {path->asString()})
                                      // TRANSLATORS: a task in a list; %1 is the script's path
                                      : i18n::fill(i18n::tr("Run Script: %1"), {path->asString()}));
    }
    return found;
}

// Rich text of the oldest form (a non-keyed archive) becomes the keyed archive everything else reads,
// as start-up converts it in stored settings; what cannot be read stays as it was.
void convertOldRichTextElements(StoreContext& ctx, plist::Value& root) {
    plist::Value* rtfs = root.asDictionary().find(fieldName(Field::reminderRTFs));
    if (!rtfs || !rtfs->isArray())
        return;
    std::size_t converted = 0;
    for (plist::Value& element : rtfs->asArray()) {
        if (!element.isData() || !richtext::typedstream::looksLikeTypedstream(element.asData()))
            continue;
        try {
            element = richtext::encodeAttributedString(
                richtext::decodeTypedstreamAttributedString(element.asData()));
            ++converted;
        } catch (const std::exception& e) {
            ctx.log.line(std::string("askOpenFile - old rich text kept as it was: ") + e.what());
        }
    }
    if (converted > 0)
        ctx.log.line("askOpenFile - converted " + std::to_string(converted) + " old rich texts");
}

void replaceQueue(StoreContext& ctx, plist::Value& root, const std::string& path) {
    // A file that fails the check is refused below, with the reason; only a sound one is asked about.
    if (!findDataDictionaryProblem(root)) {
        askAboutTasks(ctx, root, path);
        convertOldRichTextElements(ctx, root);
    }
    if (setDataWithDataDictionary(ctx.queue, root, ctx.log))
        ctx.host.setDataModificationDate();
}

} // namespace

// A file from outside may carry tasks that run code: they are listed, and kept only at the user's word.
// Dropped tasks become the blank task; their reminders stay.
void askAboutTasks(StoreContext& ctx, plist::Value& root, const std::string& path) {
    const auto risky = tasksThatStartPrograms(root);
    if (risky.empty())
        return;
    constexpr std::size_t kListed = 10;
    std::string list;
    for (std::size_t k = 0; k < risky.size() && k < kListed; ++k)
        list += "\n" + risky[k].second;
    if (risky.size() > kListed)
        list += "\n" +
                // TRANSLATORS: ends a list of tasks
                i18n::trn("and %n more", "and %n more", static_cast<std::int64_t>(risky.size() - kListed));
    services::Question q;
    q.title = i18n::fill(
        // TRANSLATORS: %1 is a file's name
        i18n::tr("The file \"%1\" holds tasks that start programs"), {lastPathComponent(path)});
    // TRANSLATORS: %1 is a list of tasks, one a line, each line starting with a line break
    q.message = i18n::fill(i18n::tr("When their reminders fire, these tasks would start programs on this "
                                    "computer:\n%1\n\nKeep them only if you trust where the file came from. "
                                    "Removing them keeps the reminders."),
                           {list});
    q.defaultButton = i18n::trc("button", "Remove Tasks");
    q.alternateButton = i18n::trc("button", "Keep Tasks");
    if (ctx.dialogs.ask(q) == services::Button::Alternate) {
        ctx.log.line("askOpenFile - kept " + std::to_string(risky.size()) + " tasks that start programs");
        return;
    }
    plist::Array& tasks = root.asDictionary().find(fieldName(Field::reminderTasks))->asArray();
    for (const auto& [index, text] : risky)
        tasks[index] = blankTask();
    ctx.log.line("askOpenFile - removed " + std::to_string(risky.size()) + " tasks that start programs");
}

void askOpenFile(StoreContext& ctx, const std::string& path) {
    try {
        if (!confirmReplace(ctx, path))
            return;
        if (auto root = readReminderFile(ctx, path))
            replaceQueue(ctx, *root, path);
    } catch (const std::exception& e) {
        ctx.log.line("askOpenFile - " + path + ": " + e.what());
    }
}

void applicationOpenFiles(StoreContext& ctx, const std::vector<std::string>& paths) {
    if (paths.size() <= 1) {
        for (const std::string& path : paths)
            askOpenFile(ctx, path);
        return;
    }
    // Several files at once (a selection in the file manager) still make one set: one question, for
    // the last file that can be read.
    try {
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            auto root = readReminderFile(ctx, *it);
            if (!root)
                continue;
            if (auto problem = findDataDictionaryProblem(*root)) {
                ctx.log.line("askOpenFile - " + *it + ": " + *problem);
                continue;
            }
            services::Question q;
            q.title = replaceTitle(*it);
            q.message = i18n::fill(
                            // TRANSLATORS: %1 is a file's name
                            i18n::trn("%n reminder file was opened at once; only one set can be kept, and "
                                      "\"%1\" is the last of them that can be read. This operation can "
                                      "not be undone unless you save the current set of reminders first.",
                                      "%n reminder files were opened at once; only one set can be kept, "
                                      "and \"%1\" is the last of them that can be read. This operation "
                                      "can not be undone unless you save the current set of reminders "
                                      "first.",
                                      static_cast<std::int64_t>(paths.size())),
                            {shownFileName(*it)}) +
                        whereItIs(*it);
            q.defaultButton = i18n::trc("button", "OK");
            q.alternateButton = i18n::trc("button", "Cancel");
            if (ctx.dialogs.ask(q) == services::Button::Default)
                replaceQueue(ctx, *root, *it);
            return;
        }
        ctx.log.line("askOpenFile - none of the " + std::to_string(paths.size()) + " files could be read");
    } catch (const std::exception& e) {
        ctx.log.line(std::string("askOpenFile - ") + e.what());
    }
}

bool applicationOpenFile(StoreContext& ctx, const std::string& path) {
    askOpenFile(ctx, path);
    return true;
}

} // namespace store
