#pragma once

#include "platform/services/CredentialStore.h"

#include <deque>
#include <functional>
#include <map>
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
    void storeSecret(const std::string& key, const std::string& secret,
                     std::function<void(bool)> done) override {
        pending_.push_back([this, key, secret, done = std::move(done)] {
            if (!refuse)
                secrets[key] = secret;
            done(!refuse);
        });
    }
    void readSecret(const std::string& key, std::function<void(std::string)> done) override {
        pending_.push_back([this, key, done = std::move(done)] {
            const auto found = secrets.find(key);
            done(refuse || found == secrets.end() ? std::string() : found->second);
        });
    }
    void eraseSecret(const std::string& key, std::function<void(bool)> done) override {
        pending_.push_back([this, key, done = std::move(done)] {
            if (!refuse)
                secrets.erase(key);
            done(!refuse);
        });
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
    std::map<std::string, std::string> secrets;
    bool refuse = false;

private:
    std::deque<std::function<void()>> pending_;
};

} // namespace testing_support
