#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <string>

namespace mail {

// Email and SMS of fired reminders. Each call queues the message and returns; sending is paced.
class Notifier {
public:
    virtual ~Notifier() = default;

    virtual void sendEmailWithSubject(const std::string& subject, const std::string& message) = 0;
    // The rich text as an HTML message; false when it cannot be sent that way (the caller falls back to
    // the plain message).
    virtual bool sendEmailWithSubjectHTML(const std::string& subject, const plist::Data& rtfData) = 0;
    virtual void sendSMSWithSubject(const std::string& subject, const std::string& message) = 0;
    // Messages queued or being sent.
    virtual std::int64_t outgoingMailCount() const = 0;
};

// Until mail exists: nothing is sent, nothing is outgoing.
class NullNotifier : public Notifier {
public:
    void sendEmailWithSubject(const std::string&, const std::string&) override {}
    bool sendEmailWithSubjectHTML(const std::string&, const plist::Data&) override { return false; }
    void sendSMSWithSubject(const std::string&, const std::string&) override {}
    std::int64_t outgoingMailCount() const override { return 0; }
};

} // namespace mail
