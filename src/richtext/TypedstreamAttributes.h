#pragma once

#include "richtext/Attributes.h"
#include "richtext/Typedstream.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace richtext::typedstream {

// Interprets the objects of one decoded stream as Foundation and AppKit values. Every copy it makes is
// charged to a budget set from the input's size, so shared objects cannot blow up into huge trees.
class ObjectReader {
public:
    ObjectReader(const Stream& stream, std::size_t budget) : stream_(stream), budget_(budget) {}

    const Stream& stream() const { return stream_; }
    // The values of an object's contents in order, whatever groups they were written in.
    std::vector<const Value*> fields(std::size_t objectIndex) const;
    // An NSString object (or an inline C string) as UTF-8; throws Error when it is neither or not UTF-8.
    std::string string(const Value& value) const;
    // An attribute value, or nothing when it is not one we can represent.
    std::optional<AttributeValue> attribute(const Value& value, std::size_t depth);

    void charge(std::size_t units);
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::optional<plist::Value> number(std::size_t index) const;
    std::optional<Font> font(std::size_t index) const;
    std::optional<Color> color(std::size_t index, std::size_t depth) const;
    std::optional<Attachment> attachment(std::size_t index, std::size_t depth);
    std::optional<plist::Data> data(const Value& value) const;
    bool isKind(const Value& value, std::string_view className) const;

    const Stream& stream_;
    std::size_t budget_;
};

} // namespace richtext::typedstream
