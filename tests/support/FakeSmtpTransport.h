/*
 * Stands in for a mail transport without any network. start() only files the request with its
 * callback, and nothing happens until the test calls finish(), which runs the callback on the
 * test's own thread. Conversations end in the order they were started, and ended ones stay in the
 * list so that a test can still inspect their requests.
 */
#pragma once

#include "mail/SmtpTransport.h"

#include <functional>
#include <optional>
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

    // Ends the oldest conversation still running; without a reason, the usual one of the kind.
    void finish(mail::SmtpOutcome::Kind kind, std::string reply = {},
                std::optional<mail::SmtpOutcome::Reason> reason = {}, std::string step = "DATA") {
        using Kind = mail::SmtpOutcome::Kind;
        using Reason = mail::SmtpOutcome::Reason;
        mail::SmtpOutcome outcome;
        outcome.kind = kind;
        outcome.reply = std::move(reply);
        outcome.step = std::move(step);
        // A reason given by the test wins over the kind: Kind::timedOut alone yields
        // Reason::timedOut, but with a reason passed in, that one is kept.
        outcome.reason = reason                               ? *reason
                         : kind == Kind::sent                 ? Reason::none
                         : kind == Kind::authenticationFailed ? Reason::loginRefused
                         : kind == Kind::timedOut             ? Reason::timedOut
                                                              : Reason::other;
        if (outcome.reason == Reason::other)
            outcome.libraryError = "the server closed the connection";
        finish(std::move(outcome));
    }
    void finish(mail::SmtpOutcome outcome) {
        for (auto& s : started)
            if (!s.finished) {
                // Marked before the callback runs, so that a finish() called from inside it goes
                // to the next conversation and not to this one again.
                s.finished = true;
                s.done(std::move(outcome));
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
