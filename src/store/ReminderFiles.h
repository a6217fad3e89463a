#pragma once

#include "plist/Value.h"
#include "store/QueueHost.h"

#include <string>
#include <vector>

namespace store {

// "Save Reminders...": asks for a path and writes the queue there as a reminder file, atomically.
// A failed write leaves any old file intact and is logged (it shows nothing).
void chooseAndSaveReminders(StoreContext& ctx);

// "Open Reminders...": asks for a reminder file and hands it to askOpenFile.
void chooseAndOpenReminders(StoreContext& ctx);

// Asks for confirmation, then replaces the queue from the file and tells the sync controller. A file
// that cannot be read, is not a keyed archive or fails the data dictionary check changes nothing and
// shows nothing; the log says why.
void askOpenFile(StoreContext& ctx, const std::string& path);

// Files handed over together (one start of the program with several files): one question, naming the
// last file that can be read, which replaces the queue; the others are only logged.
void applicationOpenFiles(StoreContext& ctx, const std::vector<std::string>& paths);

// The desktop's request to open a reminder file: always answers that it was opened.
bool applicationOpenFile(StoreContext& ctx, const std::string& path);

// A data dictionary from outside (path names its file) may carry tasks that start programs: they are
// listed in one question and kept only at the user's word; removed ones become the blank task and their
// reminders stay. Only for a dictionary that passed the data dictionary check.
void askAboutTasks(StoreContext& ctx, plist::Value& root, const std::string& path);

// The file's bytes: the keyed archive of the queue's data dictionary. Throws on failure.
plist::Data reminderFileBytes(const ReminderQueue& queue, services::Log& log);

} // namespace store
