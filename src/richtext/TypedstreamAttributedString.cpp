/*
 * Turns a non-keyed archive into an attributed string: the bytes are decoded to a table of
 * objects, the root is checked, its fields are flattened, and the text is converted before the
 * runs are read against its length. RunReader walks those fields with one cursor and decodes each
 * dictionary once, keyed by table index. One ObjectReader carries the size budget through the
 * whole conversion, so charges add up across runs, dictionaries and attachments.
 */
#include "richtext/TypedstreamAttributedString.h"

#include "plist/Utf.h"
#include "richtext/TypedstreamAttributes.h"

#include <map>
#include <stdexcept>

namespace richtext {

using typedstream::ObjectReader;
using typedstream::Value;

namespace {

// The contents of an attributed string: the string object, then for each run its number and length
// ("iI") followed by its attributes dictionary. A dictionary met before comes again as a reference; a
// run that names an earlier dictionary by its number alone is accepted as well.
class RunReader {
public:
    RunReader(ObjectReader& objects, std::vector<const Value*> fields, std::size_t length)
        : objects_(objects), fields_(std::move(fields)), length_(length) {}

    // Consumes fields until the runs cover the text exactly, so empty text reads none and fields
    // left over are ignored. Call it once, since it moves runs_ out.
    std::vector<AttributedString::Run> read() {
        std::size_t covered = 0;
        while (covered < length_) {
            std::int64_t number = integerField("run number");
            std::int64_t count = integerField("run length");
            // Comparing with what is left, rather than adding first, cannot overflow: with 10
            // units of text and 7 covered, a count of 4 fails.
            if (count < 0 || std::uint64_t(count) > length_ - covered)
                objects_.fail("an attribute run is longer than the text");
            // Resolved even for an empty run, because a dictionary first met there still takes its
            // place in order_ and later numbers count on it.
            const Attributes& attributes = dictionaryFor(number);
            covered += std::size_t(count);
            if (count == 0)
                continue;
            if (&attributes == last_) { // the same dictionary again: no need to compare contents
                runs_.back().length += std::size_t(count);
                continue;
            }
            objects_.charge(1 + weight_[&attributes]); // each run holds its own copy
            runs_.push_back({std::size_t(count), attributes});
            last_ = &attributes;
        }
        return std::move(runs_);
    }

private:
    std::int64_t integerField(const char* what) {
        if (at_ >= fields_.size() || fields_[at_]->kind != Value::Kind::Integer)
            objects_.fail(std::string("an attributed string lacks a ") + what);
        return fields_[at_++]->integer;
    }

    // An object in the next field wins, and number is then not looked at; a nil object means no
    // attributes and takes no number. The references and stored pointers stay valid because
    // std::map nodes do not move when others are inserted.
    const Attributes& dictionaryFor(std::int64_t number) {
        if (at_ < fields_.size() && (fields_[at_]->kind == Value::Kind::Object ||
                                     (fields_[at_]->kind == Value::Kind::Nil && fields_[at_]->code == '@'))) {
            const Value& value = *fields_[at_++];
            if (value.kind == Value::Kind::Nil)
                return empty_;
            auto index = std::size_t(value.integer);
            auto cached = decoded_.find(index);
            if (cached == decoded_.end()) {
                cached = decoded_.emplace(index, dictionary(index)).first;
                order_.push_back(&cached->second);
                weight_[&cached->second] = weight(cached->second);
            }
            return cached->second;
        }
        // Numbers start at 1 and follow first use: after two dictionaries, 2 gives order_[1],
        // while 0 and 3 fail.
        if (number < 1 || std::uint64_t(number) > order_.size())
            objects_.fail("an attribute run names dictionary " + std::to_string(number) + " of " +
                          std::to_string(order_.size()));
        return *order_[std::size_t(number - 1)];
    }

    // The cost of copying a dictionary into a run: two entries, one of them a 1600-byte
    // attachment, weigh 1 + 2 + 100 = 103.
    static std::size_t weight(const Attributes& attributes) {
        std::size_t units = 1 + attributes.size();
        for (const auto& entry : attributes) {
            if (const auto* attachment = std::get_if<Attachment>(&entry.second))
                units += attachment->contents.size() / 16;
            else if (const auto* plain = std::get_if<plist::Value>(&entry.second); plain && plain->isData())
                units += plain->asData().size() / 16;
        }
        return units;
    }

    // NSDictionary: its count, then each key and its value.
    Attributes dictionary(std::size_t index) {
        if (!objects_.stream().isKindOf(index, "NSDictionary"))
            objects_.fail("attributes are a " + std::string(objects_.stream().className(index)) +
                          ", not a dictionary");
        auto values = objects_.fields(index);
        // Two pairs make five values: the count 2, then four more. A non-negative int64 doubled
        // still fits in uint64, so a huge count cannot wrap into a match.
        if (values.empty() || values[0]->kind != Value::Kind::Integer || values[0]->integer < 0 ||
            std::uint64_t(values[0]->integer) * 2 != values.size() - 1)
            objects_.fail("an attributes dictionary does not hold its count of keys and values");
        Attributes out;
        for (std::size_t i = 1; i + 1 < values.size(); i += 2) {
            std::string key = objects_.string(*values[i]);
            // A value that cannot be represented drops its key too; of duplicate keys, the last
            // representable one wins.
            if (auto value = objects_.attribute(*values[i + 1], 0))
                out.insert_or_assign(std::move(key), std::move(*value));
        }
        objects_.charge(1 + out.size());
        return out;
    }

    ObjectReader& objects_;
    std::vector<const Value*> fields_;
    std::size_t length_;
    std::size_t at_ = 1; // after the string
    std::map<std::size_t, Attributes> decoded_;
    std::vector<const Attributes*> order_;
    std::map<const Attributes*, std::size_t> weight_;
    std::vector<AttributedString::Run> runs_;
    const Attributes* last_ = nullptr;
    Attributes empty_;
};

std::size_t rootObject(const typedstream::Stream& stream) {
    if (stream.top.empty() || stream.top.front().values.empty())
        throw typedstream::Error("typedstream: the archive holds nothing");
    const Value& root = stream.top.front().values.front();
    if (root.kind != Value::Kind::Object)
        throw NotAttributedStringError("typedstream: the archive's root is not an object");
    auto index = std::size_t(root.integer);
    if (!stream.isKindOf(index, "NSAttributedString"))
        throw NotAttributedStringError("typedstream: expected an attributed string, found " +
                                       std::string(stream.className(index)));
    return index;
}

} // namespace

AttributedString decodeTypedstreamAttributedString(std::span<const std::uint8_t> bytes) {
    typedstream::Stream stream = typedstream::decode(bytes);
    std::size_t root = rootObject(stream);
    // A 1000-byte archive gets 4096 + 4000 = 8096 units.
    ObjectReader objects(stream, 4096 + 4 * bytes.size());
    auto fields = objects.fields(root);
    if (fields.empty())
        objects.fail("an attributed string holds no string");
    // Run lengths are checked against UTF-16 units, not bytes: an emoji of four UTF-8 bytes counts
    // as two.
    std::u16string text = plist::utf8ToUtf16(objects.string(*fields.front()));
    auto runs = RunReader(objects, std::move(fields), text.size()).read();
    // fail does not return, so a refusal by fromRuns leaves here as a typedstream Error, the type
    // callers are told to expect.
    try {
        return AttributedString::fromRuns(std::move(text), std::move(runs));
    } catch (const std::invalid_argument& e) {
        objects.fail(e.what());
    }
}

} // namespace richtext
