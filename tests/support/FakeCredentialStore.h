#pragma once

#include "platform/services/CredentialStore.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace testing_support {

// A credential store that answers only when the test says so, like a secret service showing an unlock
// prompt. refuse makes the answers refusals (a refused store keeps the previous password).
class FakeCredentialStore : public services::CredentialStore {
public:
    void storePassword(const std::string& password, std::function<void(bool)> done) override {
        pending_.push_back([this, password, done = std::move(done)] {
            if (!refuse)
                stored = password;
            done(!refuse);
        });
    }
    void readPassword(std::function<void(std::string)> done) override {
        pending_.push_back([this, done = std::move(done)] { done(refuse ? std::string() : stored); });
    }

    // Delivers every answer asked for so far, in order.
    void answer() {
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
        }
    }
    std::size_t waiting() const { return pending_.size(); }

    std::string stored;
    bool refuse = false;

private:
    std::deque<std::function<void()>> pending_;
};

} // namespace testing_support
