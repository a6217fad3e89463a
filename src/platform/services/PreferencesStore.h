#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// The per-user settings store: stored values over registered defaults, flushed explicitly.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // Defaults apply to keys that hold no stored value; registering again replaces them.
    virtual void registerDefaults(const plist::Dictionary& defaults) = 0;
    // The stored value, else the registered default, else null; valid until the store next changes. Lets
    // the tick read a large array (the stored extras) without copying it.
    virtual const plist::Value* find(std::string_view key) const = 0;
    // The same, as a copy.
    std::optional<plist::Value> value(std::string_view key) const {
        const plist::Value* v = find(key);
        return v ? std::optional<plist::Value>(*v) : std::nullopt;
    }
    virtual void set(std::string_view key, plist::Value value) = 0;
    // After removal the registered default applies again.
    virtual void remove(std::string_view key) = 0;
    // Writes pending changes; false when they could not be written (they stay pending).
    virtual bool flush() = 0;

    // Typed reads: an absent key, or a value of another kind, reads as false, 0 or nothing.
    bool boolValue(std::string_view key) const;
    std::int64_t integerValue(std::string_view key) const;
    std::string stringValue(std::string_view key) const;
    plist::Array arrayValue(std::string_view key) const;
};

inline bool PreferencesStore::boolValue(std::string_view key) const {
    const plist::Value* v = find(key);
    if (v && v->isNumber())
        return v->asBool();
    if (v && v->isString()) // a hand-edited or imported file may hold "YES" or "1"
        return v->asString() == "YES" || v->asString() == "true" || v->asString() == "1";
    return false;
}

inline std::int64_t PreferencesStore::integerValue(std::string_view key) const {
    const plist::Value* v = find(key);
    if (v && v->isNumber())
        return v->asInteger();
    if (v && v->isString()) {
        try {
            return std::stoll(v->asString());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

inline std::string PreferencesStore::stringValue(std::string_view key) const {
    const plist::Value* v = find(key);
    return v && v->isString() ? v->asString() : std::string();
}

inline plist::Array PreferencesStore::arrayValue(std::string_view key) const {
    const plist::Value* v = find(key);
    return v && v->isArray() ? v->asArray() : plist::Array();
}

} // namespace services
