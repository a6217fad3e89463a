/*
 * Takes the place of the mail sender: the three send calls append to one list, so their order
 * relative to each other can be checked and nothing is really sent.
 */
#pragma once

#include "mail/Notifier.h"

#include <string>
#include <vector>

namespace testing_support {

// Records every message handed over, in order, with its kind ("email", "html", "sms").
class FakeMail : public mail::Notifier {
public:
    struct Message {
        std::string kind;
        std::string subject;
        std::string body;
    };

    void sendEmailWithSubject(const std::string& subject, const std::string& message) override {
        sent.push_back({"email", subject, message});
    }
    bool sendEmailWithSubjectHTML(const std::string& subject, const plist::Data& rtf) override {
        sent.push_back({"html", subject, std::string(rtf.begin(), rtf.end())});
        // The message is recorded even when failure is reported, so a test sees the failed attempt
        // followed by whatever the caller sends instead.
        return htmlWorks;
    }
    void sendSMSWithSubject(const std::string& subject, const std::string& message) override {
        sent.push_back({"sms", subject, message});
    }
    std::int64_t outgoingMailCount() const override { return outgoing; }

    std::vector<Message> sent;
    bool htmlWorks = true;
    // Set by the test; sending does not change it.
    std::int64_t outgoing = 0;
};

} // namespace testing_support
