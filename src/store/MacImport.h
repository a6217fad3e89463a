#pragma once

#include "plist/Value.h"
#include "store/QueueHost.h"

#include <string>
#include <variant>
#include <vector>

namespace richtext {
class AttachmentScaler;
}

namespace store {

// What the Mac program's preferences file holds, checked and ready to take.
struct MacPreferences {
    plist::Value dataDictionary; // its reminders, as a data dictionary that passed the check
    std::size_t reminderCount = 0;
    plist::Array recentReminders;
    plist::Dictionary settings;       // the settings taken, under their keys
    std::vector<std::string> leftOut; // what is not taken, as the user is told
    bool olderData = false;           // written before "dataVersion" with rich text: converted
};

// Reads a Mac preferences file (binary or XML property list) as start-up reads stored settings, the
// old rich-text conversion included where the data is older. Never takes a password or the sync
// account. A file that is not such a file gives one message (the string) naming why.
std::variant<MacPreferences, std::string> readMacPreferences(const plist::Data& bytes, plist::Date now,
                                                             services::Log& log,
                                                             richtext::AttachmentScaler* scaler = nullptr);

// The whole import of the file at path: read it, show what it holds, and after the user's confirmation
// replace or merge the queue (by "reminderUUID"; of an entry in both, the later change stays), take its
// recent list and settings, asking first about tasks that start programs. Nothing changes before the
// last answer. True when something was taken (the caller reloads what it keeps of the settings).
bool importMacPreferences(StoreContext& ctx, const std::string& path,
                          richtext::AttachmentScaler* scaler = nullptr);

// "Import Mac Preferences...": asks for the file, then imports it.
bool chooseAndImportMacPreferences(StoreContext& ctx, richtext::AttachmentScaler* scaler = nullptr);

} // namespace store
