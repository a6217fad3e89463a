/*
 * Asks for confirmation before deleting one reminder or the whole queue, and on the default button
 * changes the queue, saves it and marks the data as modified. Both questions go through one helper
 * that hides the alert windows while the question is up. Standard exceptions end as a line in the
 * log and do not reach the caller.
 */
#include "store/QueueActions.h"

#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "store/ReminderQueue.h"

#include <exception>

namespace store {

namespace {

services::Button askYesNo(services::Dialogs& dialogs, std::string title, std::string message) {
    services::Question q;
    q.title = std::move(title);
    q.message = std::move(message);
    q.defaultButton = i18n::trc("button", "Yes");
    q.alternateButton = i18n::trc("button", "No");
    return dialogs.ask(q);
}

// Hides the alert windows for the question and shows them again whatever happens.
services::Button askOverAlerts(StoreContext& ctx, std::string title, std::string message) {
    ctx.host.hideAllAlerts();
    services::Button answer;
    try {
        answer = askYesNo(ctx.dialogs, std::move(title), std::move(message));
    } catch (...) {
        ctx.host.showAllAlerts();
        throw;
    }
    // Stands outside the try, so a throw from this call does not run it a second time in the
    // handler.
    ctx.host.showAllAlerts();
    return answer;
}

// The save comes first: if it throws, the modification date is not set.
void saveAndReport(StoreContext& ctx) {
    ctx.host.saveDefaults();
    ctx.host.setDataModificationDate();
}

} // namespace

void removeReminder(StoreContext& ctx, std::int64_t index) {
    try {
        if (index < 0 || static_cast<std::uint64_t>(index) >= ctx.queue.size())
            return;
        const auto i = static_cast<std::size_t>(index);
        const plist::Value& text = ctx.queue.reminderDescriptions.at(i);
        const std::string message = shortenedText(text.isString() ? text.asString() : std::string(), 50);
        // Taken as a copy, since the array may change while the question is up. The index itself
        // is not used after the answer.
        const plist::Value uuid = ctx.queue.reminderUUID.at(i);

        if (askOverAlerts(ctx, i18n::tr("Are you sure you want to delete this reminder?"), message) !=
            services::Button::Default)
            return;

        // A UUID that is not a string cannot be looked up, so that entry stays even after "Yes".
        auto now = uuid.isString() ? ctx.queue.indexOfUUID(uuid.asString()) : std::nullopt;
        if (!now) {
            ctx.log.line("removeReminder - the reminder is no longer in the queue; nothing removed");
            return;
        }
        ctx.queue.remove(*now);
        saveAndReport(ctx);
    } catch (const std::exception& e) {
        ctx.log.line(e.what());
    }
}

void clearQueue(StoreContext& ctx) {
    try {
        ctx.host.bringToFront();
        if (askOverAlerts(ctx, i18n::tr("Clear Queue?"),
                          i18n::tr("Are you sure you want to clear the queue?")) != services::Button::Default)
            return;
        ctx.queue.syncImportedUIDs();
        ctx.queue.clear();
        saveAndReport(ctx);
    } catch (const std::exception& e) {
        ctx.log.line(e.what());
    }
}

} // namespace store
