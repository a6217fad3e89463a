/*
 * Parses Objective-C type encodings by recursive descent into a tree of Type, with one cursor
 * shared by the methods. Each starts where the last one stopped and leaves the cursor just past
 * what it consumed, or throws. Alongside the shape it works out the fewest input bytes a value can
 * take, which a reader can compare with the input left before building anything.
 */
#include "richtext/TypedstreamType.h"

#include "richtext/Typedstream.h"

#include <limits>
#include <string>

namespace richtext::typedstream {

namespace {

constexpr std::string_view kScalars = "cCsSiIlLqQfdB*%:+@#";
constexpr std::string_view kQualifiers = "rnNoORV";
constexpr std::size_t kMaxCount = std::size_t{1} << 31;

// Pins at the largest size_t instead of wrapping, since a wrapped product would make a huge nested
// array look small.
std::size_t saturatingMultiply(std::size_t a, std::size_t b) {
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
        return std::numeric_limits<std::size_t>::max();
    return a * b;
}

std::size_t saturatingAdd(std::size_t a, std::size_t b) {
    return b > std::numeric_limits<std::size_t>::max() - a ? std::numeric_limits<std::size_t>::max() : a + b;
}

class TypeParser {
public:
    TypeParser(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    std::vector<Type> all() {
        std::vector<Type> out;
        // Trailing qualifiers are skipped too, so text made of nothing else counts as empty.
        while (skipQualifiers())
            out.push_back(one(0));
        if (out.empty())
            fail("is empty");
        return out;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Error("typedstream: type encoding \"" + std::string(text_.substr(0, 40)) + "\" " + what);
    }

    bool skipQualifiers() {
        while (at_ < text_.size() && kQualifiers.find(text_[at_]) != std::string_view::npos)
            ++at_;
        return at_ < text_.size();
    }

    Type one(std::size_t depth) {
        if (depth > maxDepth_)
            fail("nests too deeply");
        if (!skipQualifiers())
            fail("ends inside a type");
        char c = text_[at_++];
        if (kScalars.find(c) != std::string_view::npos)
            return Type{c, 0, {}, 1};
        if (c == '[')
            return array(depth);
        if (c == '{')
            return structure(depth);
        fail(std::string("holds the unsupported type '") + c + "'");
    }

    Type array(std::size_t depth) {
        std::size_t count = 0;
        bool digits = false;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            count = count * 10 + std::size_t(text_[at_++] - '0');
            digits = true;
            // Checked after each digit, so a long run of digits is refused before a 64-bit count
            // can overflow.
            if (count > kMaxCount)
                fail("has an array too long");
        }
        if (!digits)
            fail("has an array without a length");
        Type element = one(depth + 1);
        if (at_ >= text_.size() || text_[at_] != ']')
            fail("has an unterminated array");
        ++at_;
        // An element such as [0c] takes no input, so without this [1000[0c]] would promise 1000
        // elements for zero bytes.
        if (element.minBytes == 0)
            fail("has an array of empty elements");
        Type out{'[', count, {std::move(element)}, 0};
        // For [3{a=iC}] this is 3 * 2 = 6 bytes.
        out.minBytes = saturatingMultiply(count, out.members[0].minBytes);
        return out;
    }

    Type structure(std::size_t depth) {
        while (at_ < text_.size() && text_[at_] != '=' && text_[at_] != '}')
            ++at_;
        if (at_ >= text_.size() || text_[at_] == '}')
            fail("has a struct without fields");
        ++at_;
        Type out{'{', 0, {}, 0};
        while (at_ < text_.size() && text_[at_] != '}') {
            out.members.push_back(one(depth + 1));
            out.minBytes = saturatingAdd(out.minBytes, out.members.back().minBytes);
        }
        if (at_ >= text_.size())
            fail("has an unterminated struct");
        ++at_;
        if (out.members.empty())
            fail("has a struct without fields");
        return out;
    }

    std::string_view text_;
    std::size_t maxDepth_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<Type> parseTypes(std::string_view encoding, std::size_t maxDepth) {
    return TypeParser(encoding, maxDepth).all();
}

} // namespace richtext::typedstream
