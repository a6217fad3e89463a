#pragma once

#include <cstdint>
#include <string>

namespace services {
class Log;
}

namespace preferences {

// The mail side of the preferences window: its three test buttons, the network check they share, and
// the rate of the sending beat. Mail implements it; the window only forwards the presses.
class MailTests {
public:
    virtual ~MailTests() = default;

    virtual void sendTestMail() = 0;
    virtual void sendTestSMS() = 0;
    // Fills the recipient address from the user's own contact card.
    virtual void setRecipientToMe() = 0;
    // True when the network is up; otherwise saves, closes the window, offers a diagnosis, false.
    virtual bool diagnoseNetworkWithSaving() = 0;
    // The sending beat at this rate: (rateIndex + 1) × 10 s. Called once at start and when the user
    // picks another rate.
    virtual void setRate(std::int64_t rateIndex) = 0;
};

// Until mail is wired in: each press is logged and nothing is sent.
class LoggingMailTests : public MailTests {
public:
    explicit LoggingMailTests(services::Log& log) : log_(log) {}

    void sendTestMail() override;
    void sendTestSMS() override;
    void setRecipientToMe() override;
    bool diagnoseNetworkWithSaving() override;
    void setRate(std::int64_t rateIndex) override;

private:
    services::Log& log_;
};

} // namespace preferences
