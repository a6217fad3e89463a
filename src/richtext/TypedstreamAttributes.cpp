/*
 * Turns table entries of a decoded stream into attribute values: strings, numbers, data, fonts,
 * colours and attachments. The attribute method picks a reader by testing the object's class
 * chain, and each reader looks through the flattened fields for the kinds of value it needs.
 * Content that does not fit mostly yields nothing, so the caller can drop it, whereas broken
 * references, missing text, bad UTF-8 and an exhausted budget throw. Pointers from fields lead
 * into the stream's table, which must outlive them and stay unchanged.
 */
#include "richtext/TypedstreamAttributes.h"

#include "plist/Utf.h"

#include <cmath>

namespace richtext::typedstream {

namespace {

// NSColor's colour-space numbers, as its keyed form has them too.
enum ColorSpace {
    kCalibratedRgb = 1,
    kDeviceRgb = 2,
    kCalibratedWhite = 3,
    kDeviceWhite = 4,
    kCmyk = 5,
    kNamed = 6
};

// Stops at the first value that is not a real, so numbers after an object or an integer are not
// taken for components.
std::vector<double> realsAfter(const std::vector<const Value*>& fields, std::size_t start) {
    std::vector<double> out;
    for (std::size_t i = start; i < fields.size() && fields[i]->kind == Value::Kind::Real; ++i)
        out.push_back(fields[i]->real);
    return out;
}

bool allFinite(const std::vector<double>& parts) {
    for (double part : parts)
        if (!std::isfinite(part))
            return false;
    return true;
}

} // namespace

// Tests before subtracting, so the budget cannot wrap, and keeps at least one unit: with 10 left,
// 9 passes and 10 fails.
void ObjectReader::charge(std::size_t units) {
    if (units >= budget_)
        fail("builds more than its size allows");
    budget_ -= units;
}

void ObjectReader::fail(const std::string& what) const {
    throw Error("typedstream: " + what);
}

// Flattens the groups: one of type "iI" followed by one of type "@" gives three pointers.
std::vector<const Value*> ObjectReader::fields(std::size_t objectIndex) const {
    std::vector<const Value*> out;
    for (const Group& group : stream_.object(objectIndex).groups)
        for (const Value& value : group.values)
            out.push_back(&value);
    return out;
}

bool ObjectReader::isKind(const Value& value, std::string_view className) const {
    return value.kind == Value::Kind::Object && stream_.isKindOf(std::size_t(value.integer), className);
}

// Takes inline text as it is, or the first text among an NSString object's fields. Checking UTF-8
// here lets callers convert the result without checking again.
std::string ObjectReader::string(const Value& value) const {
    const std::string* bytes = value.kind == Value::Kind::Text ? &value.bytes : nullptr;
    if (!bytes && isKind(value, "NSString")) {
        for (const Value* field : fields(std::size_t(value.integer)))
            if (field->kind == Value::Kind::Text) {
                bytes = &field->bytes;
                break;
            }
        if (!bytes)
            fail("a string object holds no text");
    }
    if (!bytes)
        fail("expected a string");
    if (!plist::isValidUtf8(*bytes))
        fail("a string is not valid UTF-8");
    return *bytes;
}

std::optional<AttributeValue> ObjectReader::attribute(const Value& value, std::size_t depth) {
    if (value.kind != Value::Kind::Object || depth > 8)
        return std::nullopt;
    auto index = std::size_t(value.integer);
    stream_.object(index); // throws for a reference to an object still being read
    if (stream_.isKindOf(index, "NSString"))
        return plist::Value(string(value));
    // NSNumber is a subclass of NSValue, so this covers both; a held struct such as a range yields
    // nothing.
    if (stream_.isKindOf(index, "NSValue")) {
        if (auto n = number(index))
            return *n;
        return std::nullopt;
    }
    if (stream_.isKindOf(index, "NSData")) {
        if (auto bytes = data(value))
            return plist::Value(std::move(*bytes));
        return std::nullopt;
    }
    // A font that cannot be read falls through the tests below and ends as nothing.
    if (stream_.isKindOf(index, "NSFont"))
        if (auto f = font(index))
            return *f;
    if (stream_.isKindOf(index, "NSColor"))
        if (auto c = color(index, depth))
            return *c;
    if (stream_.isKindOf(index, "NSTextAttachment"))
        if (auto a = attachment(index, depth))
            return *a;
    return std::nullopt;
}

// NSValue/NSNumber: its type encoding as a C string, then the value of that type.
std::optional<plist::Value> ObjectReader::number(std::size_t index) const {
    auto values = fields(index);
    if (values.size() < 2 || values[0]->kind != Value::Kind::Text)
        return std::nullopt;
    // The encoding string in values[0] is not compared; the kind the value was decoded as decides
    // between integer and real.
    const Value& held = *values[1];
    if (held.kind == Value::Kind::Integer)
        return plist::Value(static_cast<long long>(held.integer));
    if (held.kind == Value::Kind::Real)
        return plist::Value(held.real);
    return std::nullopt;
}

// NSFont: its name and its size; anything else it writes is not needed to show it.
std::optional<Font> ObjectReader::font(std::size_t index) const {
    Font out;
    bool named = false;
    bool sized = false;
    for (const Value* field : fields(index)) {
        if (!named && (field->kind == Value::Kind::Text || isKind(*field, "NSString"))) {
            out.name = string(*field);
            named = true;
        } else if (!sized && field->kind == Value::Kind::Real) {
            // A size outside 0 to 100000, both excluded, leaves sized false so that a later real
            // may still supply it; with none, Font's own default stays.
            sized = std::isfinite(field->real) && field->real > 0 && field->real < 100000;
            if (sized)
                out.size = field->real;
        }
    }
    if (!named || out.name.empty())
        return std::nullopt;
    return out;
}

// NSColor: its colour space, then its components as floats.
std::optional<Color> ObjectReader::color(std::size_t index, std::size_t depth) const {
    auto values = fields(index);
    if (values.empty() || values[0]->kind != Value::Kind::Integer)
        return std::nullopt;
    // May be empty, as when names follow the colour space; an empty list passes the finite check,
    // and the cases that use components test the count they need.
    std::vector<double> parts = realsAfter(values, 1);
    if (!allFinite(parts))
        return std::nullopt;
    Color out;
    switch (values[0]->integer) {
    case kCalibratedRgb:
    case kDeviceRgb:
        if (parts.size() < 3)
            return std::nullopt;
        out.red = parts[0], out.green = parts[1], out.blue = parts[2];
        // Alpha is optional: three parts give an opaque colour, a fourth sets the alpha.
        out.alpha = parts.size() > 3 ? parts[3] : 1.0;
        return out;
    case kCalibratedWhite:
    case kDeviceWhite:
        if (parts.empty())
            return std::nullopt;
        out.red = out.green = out.blue = parts[0];
        out.alpha = parts.size() > 1 ? parts[1] : 1.0;
        return out;
    case kCmyk: // shown as the plain conversion; the exact colour needs the device's profile
        if (parts.size() < 4)
            return std::nullopt;
        // With cyan 0.2 and black 0.5, red is 0.8 * 0.5 = 0.4.
        out.red = (1 - parts[0]) * (1 - parts[3]);
        out.green = (1 - parts[1]) * (1 - parts[3]);
        out.blue = (1 - parts[2]) * (1 - parts[3]);
        out.alpha = parts.size() > 4 ? parts[4] : 1.0;
        return out;
    case kNamed: // catalog and colour names, then the colour itself
        // The first colour found decides. The depth grows with each step, so colours that refer to
        // each other end as nothing at depth 8 instead of recursing for ever.
        for (std::size_t i = 1; i < values.size(); ++i)
            if (isKind(*values[i], "NSColor") && depth < 8)
                return color(std::size_t(values[i]->integer), depth + 1);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Accepts inline bytes or the first byte field of an NSData object.
std::optional<plist::Data> ObjectReader::data(const Value& value) const {
    const Value* bytes = value.kind == Value::Kind::Bytes ? &value : nullptr;
    if (!bytes && isKind(value, "NSData"))
        for (const Value* field : fields(std::size_t(value.integer)))
            if (field->kind == Value::Kind::Bytes) {
                bytes = field;
                break;
            }
    if (!bytes)
        return std::nullopt;
    return plist::Data(bytes->bytes.begin(), bytes->bytes.end());
}

// NSTextAttachment: the file wrapper it holds, and in that the file's name and contents.
std::optional<Attachment> ObjectReader::attachment(std::size_t index, std::size_t depth) {
    const Value* wrapper = nullptr;
    for (const Value* field : fields(index))
        if (isKind(*field, "NSFileWrapper")) {
            wrapper = field;
            break;
        }
    if (!wrapper || depth > 8)
        return std::nullopt;
    Attachment out;
    bool named = false;
    bool filled = false;
    // The first text and the first data are taken in either order; the name may be missing, the
    // contents may not.
    for (const Value* field : fields(std::size_t(wrapper->integer))) {
        if (!named && (field->kind == Value::Kind::Text || isKind(*field, "NSString"))) {
            out.fileName = string(*field);
            named = true;
        } else if (!filled && (field->kind == Value::Kind::Bytes || isKind(*field, "NSData"))) {
            auto bytes = data(*field);
            if (!bytes)
                return std::nullopt;
            out.contents = std::move(*bytes);
            filled = true;
        }
    }
    if (!filled)
        return std::nullopt;
    // 160 bytes of contents cost 1 + 10 = 11 units.
    charge(1 + out.contents.size() / 16);
    return out;
}

} // namespace richtext::typedstream
