/*
 * Builds the property-list form of a reminder queue as sixteen parallel arrays under fixed keys,
 * where index i in each array belongs to reminder i. One loop adds one element to every array, so
 * their lengths stay equal, and the rich text comes from bench::richText. Contents depend on i
 * alone, so the same n describes the same queue each time; with n of 0 the arrays are present but
 * empty.
 */
#pragma once

// The data dictionary of n reminders, each with about 1 KB of rich text, as the benchmarks read and
// write it (and write-reminder-file writes it for dorvane-archive and the Python decoder).
#include "RichText.h"
#include "plist/Value.h"

#include <string>

namespace bench {

inline plist::Value dataDictionary(int n) {
    plist::Array ids, created, fired, modified, recent, uuids, queue, types, intervals, texts, rtfs, email,
        sms, tasks, extras, offsets;
    for (int i = 0; i < n; ++i) {
        ids.push_back("");
        created.push_back(plist::Date{7e8 + i});
        // The same date for every reminder, some two thousand years before 2001.
        fired.push_back(plist::Date{-63114076800.0});
        modified.push_back(plist::Date{7e8 + i});
        recent.push_back(i % 3);
        // The number has twelve digits for every i, which keeps the 8-4-4-4-12 form of a UUID:
        // reminder 7 ends in 100000000007.
        std::string uuid = "0E984725-C51C-4BF4-9960-" + std::to_string(100000000000 + i);
        uuids.push_back(uuid);
        queue.push_back(plist::Date{7.1e8 + 60.0 * i});
        types.push_back("regular");
        intervals.push_back(plist::Array{0, i % 2, 0, 0});
        texts.push_back("Reminder number " + std::to_string(i));
        rtfs.push_back(bench::richText(i));
        email.push_back(false);
        sms.push_back(i % 2 == 0);
        tasks.push_back(plist::Dictionary{{"nil", "nil"}});
        // The round brackets make seven elements of true; braces would make an array of two, 7 and
        // true.
        extras.push_back(
            plist::Dictionary{{"days", plist::Array(7, true)}, {"times", plist::Array{0, 0, 0, 0}}});
        offsets.push_back(plist::Array{0, 0, 0});
    }
    return plist::Dictionary{{"importedUIDs", ids},
                             {"reminderDateTimeCreated", created},
                             {"reminderDateTimeFired", fired},
                             {"reminderDateTimeModified", modified},
                             {"reminderRecent", recent},
                             {"reminderUUID", uuids},
                             {"reminderQueue", queue},
                             {"reminderTypes", types},
                             {"reminderIntervals", intervals},
                             {"reminderDescriptions", texts},
                             {"reminderRTFs", rtfs},
                             {"reminderSendEmail", email},
                             {"reminderSendSMS", sms},
                             {"reminderTasks", tasks},
                             {"reminderExtras", extras},
                             {"reminderOffsets", offsets}};
}

} // namespace bench
