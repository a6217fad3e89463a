/*
 * Implements property-list values: a dictionary that keeps insertion order, accessors that convert
 * between numeric kinds or throw TypeError, and deep equality. Strings, data, arrays and
 * dictionaries are held through shared pointers, so copies of a Value share storage until a
 * mutable accessor calls own(), which clones what others also hold. Equality uses the same storage
 * addresses to skip containers it has already found equal.
 */
#include "plist/Value.h"

#include <cmath>
#include <limits>

namespace plist {

namespace {

// Past this size a dictionary keeps a hash index; below it a scan is faster than hashing.
constexpr std::size_t kIndexThreshold = 12;

bool numbersEqual(const Value& a, const Value& b) {
    // With a real on either side both are compared as doubles, so a large integer is rounded
    // first: 9007199254740993 equals the real 9007199254740992.
    if (a.isReal() || b.isReal())
        return a.asReal() == b.asReal();
    // A large unsigned integer equals no signed one, even the largest it reads as.
    if (a.isLargeUnsigned() || b.isLargeUnsigned())
        return a.isLargeUnsigned() && b.isLargeUnsigned() && a.asUnsigned() == b.asUnsigned();
    return a.asInteger() == b.asInteger();
}

} // namespace

Dictionary::Dictionary() = default;

// Going through set keeps keys unique: {"a", 1}, {"b", 2}, {"a", 3} gives "a" = 3 in first place,
// then "b" = 2.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries)
        set(key, value);
}

Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_) {
    // The index is owned by one dictionary and cannot be shared, so a copy builds its own.
    if (other.index_)
        rebuildIndex();
}

Dictionary::Dictionary(Dictionary&& other) noexcept = default;

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        entries_ = other.entries_;
        // The old index describes the replaced entries and must go even when the other dictionary
        // has none.
        index_.reset();
        if (other.index_)
            rebuildIndex();
    }
    return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;
Dictionary::~Dictionary() = default;

// Gives the position in entries_, or -1 when the key is absent. With an index the answer comes
// from it alone, so every change to entries_ must keep it in step.
std::ptrdiff_t Dictionary::indexOf(std::string_view key) const {
    if (index_) {
        auto it = index_->find(std::string(key));
        return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

void Dictionary::rebuildIndex() {
    index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    index_->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_->emplace(entries_[i].first, i);
}

const Value* Dictionary::find(std::string_view key) const {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

// The result points into entries_, so do not keep it across an erase or the setting of a new key.
Value* Dictionary::find(std::string_view key) {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].second;
}

const Value& Dictionary::at(std::string_view key) const {
    if (const Value* v = find(key))
        return *v;
    throw TypeError("missing key \"" + std::string(key) + "\"");
}

Value& Dictionary::at(std::string_view key) {
    if (Value* v = find(key))
        return *v;
    throw TypeError("missing key \"" + std::string(key) + "\"");
}

void Dictionary::set(std::string key, Value value) {
    // An existing key keeps its place and only its value changes, so the index stays right.
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    // The first 12 entries are found by scanning; adding the 13th builds the index, and later ones
    // are added to it singly.
    if (index_)
        index_->emplace(entries_.back().first, entries_.size() - 1);
    else if (entries_.size() > kIndexThreshold)
        rebuildIndex();
}

bool Dictionary::erase(std::string_view key) {
    auto i = indexOf(key);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    // Every entry behind the erased one has moved down by one, so all stored positions are
    // renewed. The index is kept even when the size falls back under the threshold.
    if (index_)
        rebuildIndex();
    return true;
}

std::string_view typeName(Type type) {
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Boolean:
        return "boolean";
    case Type::Integer:
        return "integer";
    case Type::Real:
        return "real";
    case Type::String:
        return "string";
    case Type::Date:
        return "date";
    case Type::Data:
        return "data";
    case Type::Array:
        return "array";
    case Type::Dictionary:
        return "dictionary";
    case Type::Uid:
        return "uid";
    }
    return "unknown";
}

// Always throws; the accessors that end in a call to it have no value to return.
void Value::mismatch(Type wanted) const {
    throw TypeError("expected " + std::string(typeName(wanted)) + ", found " + std::string(typeName(type())));
}

bool Value::asBool() const {
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(v_);
    case Type::Integer:
        // A large unsigned integer is held as another type in the variant, so it must be tested
        // before the signed one is fetched. It is never zero.
        return isLargeUnsigned() || std::get<std::int64_t>(v_) != 0;
    case Type::Real:
        return std::get<double>(v_) != 0.0;
    default:
        mismatch(Type::Boolean);
    }
}

std::int64_t Value::asInteger() const {
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
        if (isLargeUnsigned())
            return std::numeric_limits<std::int64_t>::max();
        return std::get<std::int64_t>(v_);
    case Type::Real: {
        double d = std::get<double>(v_);
        // NaN fails both range tests below and would reach the cast, whose result is then
        // undefined.
        if (std::isnan(d))
            return 0;
        // Saturate instead of overflowing, as a file may hold any real.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        // Only reals strictly between -2^63 and 2^63 get here, so the result fits. The fraction is
        // dropped toward zero: -2.7 gives -2.
        return static_cast<std::int64_t>(d);
    }
    default:
        mismatch(Type::Integer);
    }
}

double Value::asReal() const {
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Integer:
        if (isLargeUnsigned())
            return static_cast<double>(std::get<std::uint64_t>(v_));
        return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real:
        return std::get<double>(v_);
    default:
        mismatch(Type::Real);
    }
}

std::uint64_t Value::asUnsigned() const {
    if (isLargeUnsigned())
        return std::get<std::uint64_t>(v_);
    if (isBoolean())
        return std::get<bool>(v_) ? 1 : 0;
    // Unlike asInteger, this does not convert reals: they throw.
    if (!isInteger())
        mismatch(Type::Integer);
    const std::int64_t i = std::get<std::int64_t>(v_);
    // A cast would turn -1 into 2^64 - 1, so negative numbers are refused.
    if (i < 0)
        throw TypeError("expected an unsigned integer, found " + std::to_string(i));
    return static_cast<std::uint64_t>(i);
}

// Copy on write: when other Values hold the same storage, this one moves to a clone and they keep
// the old. The clone is shallow, so nested containers stay shared until they are changed
// themselves. Fetch the reference again after copying the Value, as the copy would share the
// storage an older reference writes to.
template <typename T> T& Value::own() {
    auto& held = std::get<std::shared_ptr<T>>(v_);
    if (held.use_count() > 1)
        held = std::make_shared<T>(*held);
    return *held;
}

const std::string& Value::asString() const {
    if (!isString())
        mismatch(Type::String);
    return *std::get<std::shared_ptr<std::string>>(v_);
}

Date Value::asDate() const {
    if (!isDate())
        mismatch(Type::Date);
    return std::get<Date>(v_);
}

const Data& Value::asData() const {
    if (!isData())
        mismatch(Type::Data);
    return *std::get<std::shared_ptr<Data>>(v_);
}

const Array& Value::asArray() const {
    if (!isArray())
        mismatch(Type::Array);
    return *std::get<std::shared_ptr<Array>>(v_);
}

// Calling this on a shared value clones the array even if nothing is written; read through a const
// Value to avoid that.
Array& Value::asArray() {
    if (!isArray())
        mismatch(Type::Array);
    return own<Array>();
}

const Dictionary& Value::asDictionary() const {
    if (!isDictionary())
        mismatch(Type::Dictionary);
    return *std::get<std::shared_ptr<Dictionary>>(v_);
}

Dictionary& Value::asDictionary() {
    if (!isDictionary())
        mismatch(Type::Dictionary);
    return own<Dictionary>();
}

Uid Value::asUid() const {
    if (!isUid())
        mismatch(Type::Uid);
    return std::get<Uid>(v_);
}

// An identity for held storage: equal non-null addresses mean the same object, as long as some
// Value keeps it alive. Kinds stored directly in the variant give nullptr.
const void* Value::storage() const {
    return std::visit(
        [](const auto& held) -> const void* {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::shared_ptr<std::string>> ||
                          std::is_same_v<Held, std::shared_ptr<Data>> ||
                          std::is_same_v<Held, std::shared_ptr<Array>> ||
                          std::is_same_v<Held, std::shared_ptr<Dictionary>>)
                return held.get();
            else
                return nullptr;
        },
        v_);
}

bool Value::sharesStorage() const {
    return std::visit(
        [](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::shared_ptr<std::string>> ||
                          std::is_same_v<Held, std::shared_ptr<Data>> ||
                          std::is_same_v<Held, std::shared_ptr<Array>> ||
                          std::is_same_v<Held, std::shared_ptr<Dictionary>>)
                return held.use_count() > 1;
            else
                return false;
        },
        v_);
}

bool SharedPairs::seen(const Value& a, const Value& b) const {
    return !pairs_.empty() && pairs_.contains({a.storage(), b.storage()});
}

// Call only for pairs found equal. A pair that nothing else holds is not worth storing, since the
// walk will hardly meet it again.
void SharedPairs::remember(const Value& a, const Value& b) {
    if (a.sharesStorage() || b.sharesStorage())
        pairs_.insert({a.storage(), b.storage()});
}

namespace {

bool equal(const Value& a, const Value& b, SharedPairs& known);

bool equalDictionaries(const Dictionary& a, const Dictionary& b, SharedPairs& known) {
    if (a.size() != b.size())
        return false;
    // Sizes match and keys are unique, so finding each key of one side in the other is enough.
    // Order does not count: {a: 1, b: 2} equals {b: 2, a: 1}.
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !equal(value, *other, known))
            return false;
    }
    return true;
}

bool equal(const Value& a, const Value& b, SharedPairs& known) {
    // Tested before the types, so that the integer 1 equals the real 1.0.
    if (a.isNumber() && b.isNumber())
        return numbersEqual(a, b);
    if (a.type() != b.type())
        return false;
    // The null test matters: two different dates both have null storage and would otherwise pass
    // as equal.
    if (a.storage() && a.storage() == b.storage())
        return true;
    switch (a.type()) {
    case Type::String:
        return a.asString() == b.asString();
    case Type::Data:
        return a.asData() == b.asData();
    case Type::Array: {
        // Without this, sharing makes the work explode: for two arrays that hold the same child
        // twice at each of 30 levels, over a billion comparisons would be made instead of about
        // two per level.
        if (known.seen(a, b))
            return true;
        const Array& x = a.asArray();
        const Array& y = b.asArray();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!equal(x[i], y[i], known))
                return false;
        known.remember(a, b);
        return true;
    }
    case Type::Dictionary:
        if (known.seen(a, b))
            return true;
        if (!equalDictionaries(a.asDictionary(), b.asDictionary(), known))
            return false;
        known.remember(a, b);
        return true;
    case Type::Null:
        return true;
    case Type::Date:
        return a.asDate() == b.asDate();
    case Type::Uid:
        return a.asUid() == b.asUid();
    default:
        return false;
    }
}

} // namespace

bool operator==(const Dictionary& a, const Dictionary& b) {
    // The pairs are bare addresses, valid only while both values live unchanged, so each
    // comparison starts with an empty set.
    SharedPairs known;
    return equalDictionaries(a, b, known);
}

bool operator==(const Value& a, const Value& b) {
    SharedPairs known;
    return equal(a, b, known);
}

} // namespace plist
