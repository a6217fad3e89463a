/*
 * Converts an attributed string to and from its keyed-archive form: an object with the characters,
 * the attribute dictionaries and, for several runs, a packed table of which applies where.
 * Decoding reads the text first, because decodeRuns checks the run lengths against its UTF-16
 * length, and then hands both to fromRuns. Encoding collects the distinct dictionaries and numbers
 * them for the table. Broken input ends in the reader's fail, which the decoders rely on not to
 * return.
 */
#include "richtext/AttributedStringArchive.h"

#include "plist/Utf.h"
#include "richtext/ArchivedAttributes.h"

#include <stdexcept>

namespace richtext {

using plist::ArchiveReader;
using plist::ArchiveWriter;
using plist::Uid;
using plist::Value;

namespace {

// NSAttributeInfo: (run length, attribute index) pairs, each a base-128 number, low bits first.
std::uint64_t readVarint(const ArchiveReader& reader, const plist::Data& bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size())
            reader.fail("NSAttributeInfo ends inside a number");
        std::uint8_t byte = bytes[at++];
        // Each byte brings seven bits, and its top bit says that more follow: AC 02 is 0x2C + (2
        // << 7) = 300.
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
    reader.fail("NSAttributeInfo holds a number of more than 64 bits");
}

void writeVarint(plist::Data& out, std::uint64_t value) {
    // The test comes last so that zero still takes one byte; 300 is written as AC 02.
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        out.push_back(value ? byte | 0x80 : byte);
    } while (value);
}

Attributes decodeAttributes(const ArchiveReader& reader, Uid uid) {
    if (!reader.isKindOf(uid, "NSDictionary"))
        reader.fail("attributes are a " + std::string(reader.classNameOf(uid)) + ", not a dictionary");
    auto keys = reader.refsField(uid, "NS.keys");
    auto values = reader.refsField(uid, "NS.objects");
    // Names and values are matched by position, so lists of unequal length cannot be paired. When
    // a name occurs twice, the later value wins.
    if (keys.size() != values.size())
        reader.fail("an attributes dictionary has " + std::to_string(keys.size()) + " keys but " +
                    std::to_string(values.size()) + " values");
    Attributes out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Value key = reader.decodeStandard(keys[i]);
        if (!key.isString())
            reader.fail("an attribute name is not a string");
        out.insert_or_assign(key.asString(), decodeAttributeValue(reader, values[i]));
    }
    return out;
}

// Brings the stored forms to one: an array gives an entry for each dictionary, a lone dictionary a
// table of one, and an absent or null reference an empty table.
std::vector<Attributes> decodeAttributeTable(const ArchiveReader& reader, Uid root) {
    std::vector<Attributes> table;
    auto ref = reader.refField(root, "NSAttributes");
    if (!ref || ref->index == 0)
        return table;
    if (reader.isKindOf(*ref, "NSArray")) {
        for (Uid entry : reader.refsField(*ref, "NS.objects"))
            table.push_back(decodeAttributes(reader, entry));
    } else {
        table.push_back(decodeAttributes(reader, *ref));
    }
    return table;
}

std::vector<AttributedString::Run> decodeRuns(const ArchiveReader& reader, Uid root, std::size_t length) {
    std::vector<Attributes> table = decodeAttributeTable(reader, root);
    std::vector<AttributedString::Run> runs;
    auto infoRef = reader.refField(root, "NSAttributeInfo");
    // Without a run table the one dictionary, or none, applies to the whole text; with several
    // there is no telling where each belongs. For empty text the run has length 0, which fromRuns
    // drops.
    if (!infoRef || infoRef->index == 0) {
        if (table.size() > 1)
            reader.fail("several attribute dictionaries but no NSAttributeInfo");
        runs.push_back({length, table.empty() ? Attributes{} : std::move(table.front())});
        return runs;
    }
    Value info = reader.decodeStandard(*infoRef);
    if (!info.isData())
        reader.fail("NSAttributeInfo is not data");
    const plist::Data& bytes = info.asData();
    std::size_t covered = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // For a text of 8 units, the bytes 05 00 03 01 give the first five table[0] and the last
        // three table[1].
        std::uint64_t count = readVarint(reader, bytes, at);
        std::uint64_t index = readVarint(reader, bytes, at);
        if (index >= table.size())
            reader.fail("NSAttributeInfo names attributes " + std::to_string(index) + " of " +
                        std::to_string(table.size()));
        // Tested before adding, so covered stays within length and neither the sum nor this
        // subtraction can wrap.
        if (count > length - covered)
            reader.fail("NSAttributeInfo runs are longer than the text");
        covered += count;
        runs.push_back({count, table[index]});
    }
    if (covered != length)
        reader.fail("NSAttributeInfo covers " + std::to_string(covered) + " of " + std::to_string(length) +
                    " characters");
    return runs;
}

Uid encodeAttributes(ArchiveWriter& writer, const Attributes& attributes) {
    Uid self = writer.reserve();
    plist::Array keys;
    plist::Array values;
    // Both loops walk the same container in the same order, so key i and value i belong together,
    // as decodeAttributes expects.
    for (const auto& entry : attributes)
        keys.emplace_back(writer.encode(entry.first));
    for (const auto& entry : attributes)
        values.emplace_back(encodeAttributeValue(writer, entry.second));
    writer.setObject(self, {{"NS.keys", std::move(keys)}, {"NS.objects", std::move(values)}},
                     {"NSDictionary", "NSObject"});
    return self;
}

// Several runs: the distinct dictionaries in an array, and the run table saying which applies where.
void encodeRuns(ArchiveWriter& writer, const AttributedString& text, plist::Dictionary& fields) {
    // Runs of 5 bold, 3 plain and 2 bold units store two dictionaries and the numbers 5 0 3 1 2 0.
    // The pointers refer into the text's runs, which must not change until the dictionaries are
    // written below.
    std::vector<const Attributes*> distinct;
    plist::Data info;
    for (const auto& run : text.runs()) {
        std::size_t index = 0;
        while (index < distinct.size() && *distinct[index] != run.attributes)
            ++index;
        if (index == distinct.size())
            distinct.push_back(&run.attributes);
        writeVarint(info, run.length);
        writeVarint(info, index);
    }
    Uid array = writer.reserve();
    plist::Array refs;
    for (const Attributes* attributes : distinct)
        refs.emplace_back(encodeAttributes(writer, *attributes));
    writer.setObject(array, {{"NS.objects", std::move(refs)}}, {"NSMutableArray", "NSArray", "NSObject"});
    Uid data = writer.reserve();
    writer.setObject(data, {{"NS.data", std::move(info)}}, {"NSMutableData", "NSData", "NSObject"});
    fields.set("NSAttributes", array);
    fields.set("NSAttributeInfo", data);
}

} // namespace

AttributedString decodeAttributedString(const ArchiveReader& reader, Uid uid) {
    // Subclasses pass as well, among them the NSTextStorage that the encoder writes. classesOf is
    // asked first because a plain value has no class to name.
    if (!reader.isKindOf(uid, "NSAttributedString"))
        reader.fail("expected an attributed string, found " + (reader.classesOf(uid)
                                                                   ? std::string(reader.classNameOf(uid))
                                                                   : std::string("a plain value")));
    auto stringRef = reader.refField(uid, "NSString");
    if (!stringRef)
        reader.fail("attributed string has no NSString");
    Value string = reader.decodeStandard(*stringRef);
    if (!string.isString())
        reader.fail("NSString of the attributed string is not a string");
    // Run lengths count UTF-16 units, so the size is taken after the conversion, not from the
    // UTF-8 bytes.
    std::u16string text = plist::utf8ToUtf16(string.asString());
    auto runs = decodeRuns(reader, uid, text.size());
    // A refusal by fromRuns is passed to the reader too, so callers meet one kind of failure for
    // bad runs.
    try {
        return AttributedString::fromRuns(std::move(text), std::move(runs));
    } catch (const std::invalid_argument& e) {
        reader.fail(e.what());
    }
}

AttributedString decodeAttributedString(std::span<const std::uint8_t> bytes) {
    ArchiveReader reader(bytes);
    return decodeAttributedString(reader, reader.root());
}

Uid encodeAttributedString(ArchiveWriter& writer, const AttributedString& text) {
    Uid self = writer.reserve();
    Uid string = writer.reserve();
    // plainText turns a lone surrogate into U+FFFD, which is also one UTF-16 unit, so the run
    // lengths still fit when the text is read back.
    writer.setObject(string, {{"NS.string", text.plainText()}}, {"NSMutableString", "NSString", "NSObject"});
    plist::Dictionary fields{{"NSString", string}};
    // A single run needs no table: its dictionary is stored directly, and decodeRuns spreads it
    // over the whole text. Empty text has no runs and gets neither field.
    if (text.runs().size() == 1)
        fields.set("NSAttributes", encodeAttributes(writer, text.runs().front().attributes));
    else if (text.runs().size() > 1)
        encodeRuns(writer, text, fields);
    writer.setObject(self, std::move(fields),
                     {"NSTextStorage", "NSMutableAttributedString", "NSAttributedString", "NSObject"});
    return self;
}

plist::Data encodeAttributedString(const AttributedString& text) {
    ArchiveWriter writer;
    Uid root = encodeAttributedString(writer, text);
    return writer.finish(root);
}

} // namespace richtext
