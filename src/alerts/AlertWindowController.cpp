/*
 * Runs one alert window from its request to the button that ends it. Loading makes the view, fills
 * it from the controller's fields and opens it. OK, Remind Again, snooze and Delete then each
 * release the open-alert count, close the window, set a flag and end with a call to the host. OK
 * and Delete ask the host directly to drop this controller from its list, while Remind Again and
 * snooze post a notice whose receiver does so.
 */
#include "alerts/AlertWindowController.h"

#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "platform/services/Log.h"
#include "richtext/AttributedStringArchive.h"

#include <exception>
#include <utility>

namespace alerts {

namespace {

constexpr const char* kAlertDateFormat = "%A, %B %d, %Y %I:%M %p";

} // namespace

plist::Dictionary RemindAgainNotice::userInfo() const {
    return plist::Dictionary{{"reminderType", reminderType},
                             {"reminderMessage", reminderMessage},
                             {"reminderRTFData", reminderRTFData},
                             {"smsState", smsState},
                             {"emailState", emailState}};
}

std::string alertDateText(plist::Date date, const dates::Locality& locality) {
    if (dates::usesUsFormats(locality.localeId))
        return dates::descriptionWithCalendarFormat(date, kAlertDateFormat, locality);
    // Outside the US formats the user's own spelled-out pattern decides the wording, so the fixed
    // pattern above does not apply.
    return dates::dateStringWithFormat(date, dates::userDatePattern(dates::DateStyle::spelledOut, locality),
                                       locality);
}

AlertWindowController::AlertWindowController(const AlertRequest& request, AlertWindowHost& host,
                                             services::Log& log)
    : host_(host), log_(log), theReminder_(request.text), theReminderRTFData_(request.rtfData),
      thisDate_(request.announcedDate), emailB_(request.sentEmail), smsB_(request.sentSMS),
      reminderType_(request.reminderType), wasRescheduled_(request.rescheduled),
      reminderUUID_(request.reminderUUID) {}

AlertWindowContent AlertWindowController::content(const dates::Locality& locality) const {
    AlertWindowContent c;
    c.reminderText = theReminder_;
    // The plain text is set before this block, so the window still has its reminder when the date
    // text throws. The inner try keeps unreadable rich text from costing the window its date and
    // boxes.
    try {
        if (!theReminderRTFData_.empty()) {
            try {
                c.richText = richtext::decodeAttributedString(theReminderRTFData_);
            } catch (const std::exception&) {
                log_.line("No data to unarchive");
            }
        }
        c.dateText = alertDateText(thisDate_, locality);
        c.emailBox = emailB_;
        c.smsBox = smsB_;
        c.rescheduled = wasRescheduled_;
    } catch (const std::exception& e) {
        log_.line(std::string("Error: ") + e.what());
    }
    return c;
}

void AlertWindowController::loadWindow(AlertViewFactory& views, const dates::Locality& locality) {
    view_ = views.makeAlertWindow(*this);
    view_->fill(content(locality));
    view_->open();
}

void AlertWindowController::closeWindow() {
    if (view_)
        view_->close();
}

void AlertWindowController::releaseCount() {
    // The exchange returns the old value: the first call sees false and lowers the count, a second
    // sees true and does nothing.
    if (!std::exchange(countReleased_, true))
        host_.decrementOpenAlertCount();
}

void AlertWindowController::OK() {
    releaseCount();
    closeWindow();
    ok_ = true; // before leaving the list: the list is what keeps this controller
    host_.removeAlertWindow(*this);
}

void AlertWindowController::remindAgain() {
    releaseCount();
    // The boxes are read before the window closes, so the notice carries what the user left
    // ticked. Without a loaded view the request's own flags stand in.
    const bool sms = view_ ? view_->smsBoxState() : smsB_;
    const bool email = view_ ? view_->emailBoxState() : emailB_;
    closeWindow();
    // Set before posting, because the receiver takes this controller out of the list during the
    // call.
    remindAgain_ = true;
    host_.postRemindAgain(*this,
                          RemindAgainNotice{reminderType_, theReminder_, theReminderRTFData_, sms, email});
}

void AlertWindowController::snooze(Snooze when) {
    releaseCount();
    const bool sms = view_ ? view_->smsBoxState() : smsB_;
    const bool email = view_ ? view_->emailBoxState() : emailB_;
    closeWindow();
    remindAgain_ = true;
    host_.postSnooze(*this, SnoozeNotice{reminderType_, theReminder_, theReminderRTFData_, sms, email, when});
}

void AlertWindowController::deleteReminder() {
    // The entry is looked up by its UUID at the moment of the press, since its position may have
    // changed while the window was open. When it is gone, -1 is recorded, nothing is removed, and
    // the alert still closes.
    auto index = host_.indexOfReminder(reminderUUID_);
    rescheduledReminderIndex_ = index.value_or(-1);
    if (index)
        host_.removeReminder(*index);
    releaseCount();
    closeWindow();
    ok_ = true;
    host_.removeAlertWindow(*this);
}

} // namespace alerts
