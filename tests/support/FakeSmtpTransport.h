#pragma once

#include "mail/SmtpTransport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// Records each conversation asked for; the test ends it with finish(), as the worker would.
class FakeSmtpTransport : public mail::SmtpTransport {
public:
    struct Started {
        mail::SmtpRequest request;
        std::function<void(mail::SmtpOutcome)> done;
        bool finished = false;
    };

    void start(mail::SmtpRequest request, std::function<void(mail::SmtpOutcome)> done) override {
        if (request.message.empty()) // as the real transport does, on its worker
            request.message = mail::buildMessage(request.content);
        started.push_back({std::move(request), std::move(done)});
    }

    // Ends the oldest conversation still running.
    void finish(mail::SmtpOutcome::Kind kind, std::string reply = {}) {
        for (auto& s : started)
            if (!s.finished) {
                s.finished = true;
                mail::SmtpOutcome outcome;
                outcome.kind = kind;
                outcome.reply = std::move(reply);
                s.done(outcome);
                return;
            }
        throw std::logic_error("no conversation is running");
    }
    std::size_t running() const {
        std::size_t n = 0;
        for (const auto& s : started)
            n += s.finished ? 0 : 1;
        return n;
    }

    std::vector<Started> started;
};

} // namespace testing_support
