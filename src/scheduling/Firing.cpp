#include "scheduling/Firing.h"

#include "alerts/AlertWindows.h"
#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "i18n/Translate.h"
#include "mail/Notifier.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "scheduling/Recurrence.h"
#include "scheduling/Tasks.h"
#include "store/ReminderQueue.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace scheduling {

namespace {

// The entry as it stood when it came due; read through a const queue so its arrays keep their revision.
struct Fired {
    std::string text;
    plist::Data rtf;
    plist::Date announced;
    plist::Value task;
    bool email;
    bool sms;
    plist::Value interval;
    plist::Value extra;
};

// Uses at() throughout, so an index past the end throws here, before the entry has been touched.
Fired readEntry(const store::ReminderQueue& q, std::size_t i) {
    return Fired{q.reminderDescriptions.at(i).asString(),
                 q.reminderRTFs.at(i).asData(),
                 q.reminderQueue.at(i).asDate(),
                 q.reminderTasks.at(i),
                 q.reminderSendEmail.at(i).asBool(),
                 q.reminderSendSMS.at(i).asBool(),
                 q.reminderIntervals.at(i),
                 q.reminderExtras.at(i)};
}

std::string emailSubject(const std::string& text) {
    // "..." follows even when nothing was cut.
    if (store::utf16Length(text) > 30)
        // TRANSLATORS: the subject of a reminder's email; %1 is the start of the reminder's text, already
        // ending in "..."
        return i18n::fill(i18n::tr("Reminder! %1"), {store::shortenedText(text, 30)});
    // TRANSLATORS: the subject of a reminder's email; %1 is the reminder's whole (short) text
    return i18n::fill(i18n::tr("Reminder! %1..."), {text});
}

// Up to 140 UTF-16 units pass unchanged. A longer text is shortened and then loses its last three
// bytes, the mark that shortenedText appends.
std::string smsText(const std::string& text) {
    if (store::utf16Length(text) <= 140)
        return text;
    std::string cut = store::shortenedText(text, 140);
    cut.resize(cut.size() - 3); // an SMS is cut without a mark
    return cut;
}

void sendEmail(FiringContext& ctx, const Fired& e) {
    const std::string subject = emailSubject(e.text);
    const std::string message =
        dates::dateStringWithFormat(
            e.announced, dates::userDatePattern(dates::DateStyle::dateAndTime, ctx.locality), ctx.locality) +
        "\n \n" + e.text;
    const auto contentType = ctx.prefs.value("contentTypeIndex");
    if (contentType && ctx.prefs.integerValue("contentTypeIndex") != 0 &&
        ctx.mail.sendEmailWithSubjectHTML(subject, e.rtf))
        return;
    ctx.mail.sendEmailWithSubject(subject, message);
}

void sendSMS(FiringContext& ctx, const Fired& e) {
    const std::string message =
        dates::dateStringWithFormat(
            e.announced, dates::userDatePattern(dates::DateStyle::dateAndTime, ctx.locality), ctx.locality) +
        "\n" + smsText(e.text);
    // TRANSLATORS: the subject of a reminder's text message
    ctx.mail.sendSMSWithSubject(i18n::tr("Reminder!"), message);
}

bool fire(FiringContext& ctx, std::size_t i, bool& result) {
    store::ReminderQueue& q = ctx.queue;
    const Fired e = readEntry(q, i);
    const bool sendEmailSwitch = ctx.prefs.boolValue("sendEmail");
    const bool sendSMSSwitch = ctx.prefs.boolValue("sendSMS");

    bool rescheduled = false;
    if (!(e.interval == store::blankInterval())) {
        const plist::Date now = ctx.clock.now();
        q.reminderQueue.at(i) =
            nextOccurrence(e.announced, e.interval, q.reminderOffsets.at(i), now, ctx.locality);
        result = rescheduled = true;
    }
    if (!(e.extra == store::blankExtra()) && !checkExtra(ctx, static_cast<std::int64_t>(i)))
        return result;
    const store::ReminderQueue& cq = q;
    if (cq.reminderRecent.at(i).asBool() && !cq.isRepeatingReminder(static_cast<std::int64_t>(i)))
        return result;

    result = true;
    q.reminderRecent.at(i) = cq.reminderRecent.at(i).asInteger() + 1;
    q.reminderDateTimeFired.at(i) = ctx.clock.now();

    doTask(e.task, ctx.workspace);
    if (sendEmailSwitch && e.email)
        sendEmail(ctx, e);
    if (sendSMSSwitch && e.sms)
        sendSMS(ctx, e);
    if (!ctx.prefs.boolValue("noReminder"))
        ctx.alerts.openAlert(alerts::AlertRequest{e.text, e.rtf, e.announced, e.email, e.sms, rescheduled,
                                                  cq.reminderTypes.at(i).asString(),
                                                  cq.reminderUUID.at(i).asString()});
    if (ctx.fired) {
        try {
            ctx.fired(cq.reminderUUID.at(i).asString(), e.text);
        } catch (const std::exception& err) {
            ctx.log.line(err.what()); // a listener's fault never undoes the firing
        }
    }
    return result;
}

} // namespace

bool checkExtra(FiringContext& ctx, std::int64_t index) {
    if (index < 0)
        throw std::out_of_range("negative entry index");
    // The stored copy, read where it lies: copying the whole array for each restricted entry at every
    // tick cost more than the rule itself.
    const plist::Value* stored = ctx.prefs.find("reminderExtras");
    if (!stored || !stored->isArray())
        throw std::out_of_range("no stored reminderExtras");
    return extraAllows(stored->asArray().at(static_cast<std::size_t>(index)), ctx.clock.now(), ctx.locality);
}

bool doReminder(FiringContext& ctx, std::int64_t index) {
    bool result = false;
    try {
        // Checked before the cast, which would turn -1 into a huge unsigned index.
        if (index < 0)
            throw std::out_of_range("negative entry index");
        fire(ctx, static_cast<std::size_t>(index), result);
    } catch (const std::exception& e) {
        ctx.log.line(e.what());
    }
    return result;
}

} // namespace scheduling
