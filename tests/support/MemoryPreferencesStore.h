#pragma once

#include "platform/services/PreferencesStore.h"

#include <utility>

namespace testing_support {

// The settings in memory. Counts flushes, and the flushes that had something to write, so a test can
// tell that an idle tick writes nothing. failNextFlushes() makes flushes fail (changes stay pending).
class MemoryPreferencesStore : public services::PreferencesStore {
public:
    void registerDefaults(const plist::Dictionary& defaults) override { defaults_ = defaults; }

    const plist::Value* find(std::string_view key) const override {
        if (const plist::Value* v = stored.find(key))
            return v;
        return defaults_.find(key);
    }

    void set(std::string_view key, plist::Value value) override {
        if (value.isNull())
            return remove(key);
        const plist::Value* old = stored.find(key);
        if (old && old->type() == value.type() && *old == value)
            return;
        stored.set(std::string(key), std::move(value));
        pending = true;
    }

    void remove(std::string_view key) override {
        if (stored.erase(key))
            pending = true;
    }

    bool flush() override {
        ++flushes;
        if (failingFlushes > 0) {
            --failingFlushes;
            return false;
        }
        if (pending) {
            ++writes;
            written = stored;
            pending = false;
        }
        return true;
    }

    void failNextFlushes(int count) { failingFlushes = count; }
    const plist::Dictionary& registeredDefaults() const { return defaults_; }

    plist::Dictionary stored;  // what set() left, flushed or not
    plist::Dictionary written; // what the last writing flush saved
    bool pending = false;
    int flushes = 0;
    int writes = 0;
    int failingFlushes = 0;

private:
    plist::Dictionary defaults_;
};

} // namespace testing_support
