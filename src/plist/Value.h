#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace plist {

// Thrown by the typed accessors; operation boundaries catch it and log its text.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plain date: seconds since 2001-01-01 00:00:00 UTC, fractions kept.
struct Date {
    // The dates the calendar arithmetic and the date pattern's four-digit years take, which are those
    // every peer reads as dates too: from the platform's distant past (0000-12-30, which stored files
    // hold for "never") up to, not including, 10000-01-01. Readers refuse any other, and any that is
    // not finite.
    static constexpr double kEarliestSeconds = -63114076800.0;
    static constexpr double kEndSeconds = 252423993600.0;
    static constexpr bool inCalendarRange(double seconds) {
        return seconds >= kEarliestSeconds && seconds < kEndSeconds; // false for NaN
    }

    double secondsSince2001 = 0;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// A reference to another object of a keyed archive's object table.
struct Uid {
    std::uint64_t index = 0;

    friend bool operator==(const Uid&, const Uid&) = default;
};

using Data = std::vector<std::uint8_t>;

class Value;
using Array = std::vector<Value>;

// Keys keep their insertion order (so a written file lists them as they were built); equality ignores
// order. Large dictionaries get a hash index so that reading one from a file stays linear.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary();
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    std::size_t size() const;
    bool empty() const;
    // Room for this many entries, so a reader that knows their number allocates once.
    void reserve(std::size_t count);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Throws TypeError naming the key when it is absent.
    const Value& at(std::string_view key) const;
    Value& at(std::string_view key);

    // Replaces the value of an existing key in place, or appends the key.
    void set(std::string key, Value value);
    bool erase(std::string_view key);

    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    const std::vector<Entry>& entries() const { return entries_; }

    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    std::ptrdiff_t indexOf(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> entries_;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

enum class Type { Null, Boolean, Integer, Real, String, Date, Data, Array, Dictionary, Uid };

std::string_view typeName(Type type);

// One property-list value. Numbers (booleans, integers, reals) compare by numeric value, whatever their
// stored kind, because stored files mix them freely ([1,1,1] must equal [true,true,true]).
//
// Texts, data and containers are shared, copy-on-write: copying a value copies a pointer, and a
// container is copied only when a value that shares it is changed. So what a file stores once (a text
// many reminders share, an object referenced from many places) is held once in memory as well, and a
// tree read from a file never weighs more than the file describes. Walks over a tree that may share
// (comparison, writing, printing) visit each shared node once: see storage().
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t{i}) {}
    Value(long i) : v_(std::int64_t{i}) {}
    Value(long long i) : v_(std::int64_t{i}) {}
    Value(unsigned i) : v_(std::int64_t{i}) {}
    // Kept as a signed integer whenever it fits one, so only values above the signed range are unsigned.
    Value(unsigned long i) : Value(static_cast<unsigned long long>(i)) {}
    Value(unsigned long long i) {
        if (i > static_cast<unsigned long long>(INT64_MAX))
            v_ = std::uint64_t{i};
        else
            v_ = static_cast<std::int64_t>(i);
    }
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::make_shared<std::string>(s)) {}
    Value(std::string s) : v_(std::make_shared<std::string>(std::move(s))) {}
    Value(std::string_view s) : v_(std::make_shared<std::string>(s)) {}
    Value(Date d) : v_(d) {}
    Value(Data d) : v_(std::make_shared<Data>(std::move(d))) {}
    Value(Array a);
    Value(Dictionary d);
    Value(Uid u) : v_(u) {}

    Type type() const {
        const std::size_t index = v_.index();
        return index == kUnsignedIndex ? Type::Integer : static_cast<Type>(index);
    }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isUid() const { return type() == Type::Uid; }

    // An integer above the signed 64-bit range (Apple's writer stores those as 16-byte integers).
    bool isLargeUnsigned() const { return v_.index() == kUnsignedIndex; }

    // Numbers read as any number kind: a boolean as 0 or 1, a real truncated toward zero, a large
    // unsigned integer as the largest signed one.
    bool asBool() const;
    std::int64_t asInteger() const;
    double asReal() const;
    // An integer (or boolean) as unsigned 64 bits; throws TypeError for a negative one or another kind.
    std::uint64_t asUnsigned() const;

    const std::string& asString() const;
    Date asDate() const;
    const Data& asData() const;
    const Array& asArray() const;
    // The mutable forms first make this value's container its own, if it shares it. A reference they
    // return is this value's alone until the value is next copied.
    Array& asArray();
    const Dictionary& asDictionary() const;
    Dictionary& asDictionary();
    Uid asUid() const;

    // The block holding a text, data or container, shared by every copy of this value; null for the
    // other kinds. Two values with the same storage are equal, and a walk may remember a shared node's
    // outcome by it.
    const void* storage() const;
    // True when another value holds this one's storage too: only such nodes can be met twice in a walk.
    bool sharesStorage() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    [[noreturn]] void mismatch(Type wanted) const;
    template <typename T> T& own();

    // The alternatives follow Type, so that the index is the type; large unsigned integers come last.
    static constexpr std::size_t kUnsignedIndex = 10;
    std::variant<std::monostate, bool, std::int64_t, double, std::shared_ptr<std::string>, Date,
                 std::shared_ptr<Data>, std::shared_ptr<Array>, std::shared_ptr<Dictionary>, Uid,
                 std::uint64_t>
        v_;
};

// The pairs of shared nodes a walk over two trees has found to match, so that trees of shared
// references compare in time bounded by their nodes rather than by their paths. Valid while both trees
// are left unchanged.
class SharedPairs {
public:
    bool seen(const Value& a, const Value& b) const;
    // Only nodes that share their storage are kept: the others cannot be met twice.
    void remember(const Value& a, const Value& b);

private:
    using Pair = std::pair<const void*, const void*>;
    struct Hash {
        std::size_t operator()(const Pair& p) const {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    std::unordered_set<Pair, Hash> pairs_;
};

inline Value::Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
inline Value::Value(Dictionary d) : v_(std::make_shared<Dictionary>(std::move(d))) {}

inline void Dictionary::reserve(std::size_t count) {
    entries_.reserve(count);
}
inline std::size_t Dictionary::size() const {
    return entries_.size();
}
inline bool Dictionary::empty() const {
    return entries_.empty();
}
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const {
    return entries_.begin();
}
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const {
    return entries_.end();
}

} // namespace plist
