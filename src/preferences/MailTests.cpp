#include "preferences/MailTests.h"

#include "platform/services/Log.h"

namespace preferences {

void LoggingMailTests::sendTestMail() {
    log_.line("Test email: mail sending is not wired in; nothing sent");
}

void LoggingMailTests::sendTestSMS() {
    log_.line("Test SMS: mail sending is not wired in; nothing sent");
}

void LoggingMailTests::setRecipientToMe() {
    log_.line("Recipient from the contact card: contacts are not wired in");
}

bool LoggingMailTests::diagnoseNetworkWithSaving() {
    return true;
}

void LoggingMailTests::setRate(std::int64_t rateIndex) {
    log_.line("Time Interval: " + std::to_string(static_cast<double>(rateIndex + 1) * 10.0));
}

} // namespace preferences
