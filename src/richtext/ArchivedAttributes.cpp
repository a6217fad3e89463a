/*
 * Turns single attribute values of a keyed archive into fonts, colours, attachments or plain
 * values, and writes them back. decodeAttributeValue picks a decoder by class; a decoder that
 * lacks a needed field gives nothing, and the object is then kept whole as an extract. A decoded
 * value carries its origin: the extract beside a copy of the fields as read. On writing,
 * encodeKept compares the two, so an untouched value goes back as the archive held it and only a
 * changed one is built afresh.
 */
#include "richtext/ArchivedAttributes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace richtext {

using plist::ArchiveReader;
using plist::ArchiveWriter;
using plist::Uid;
using plist::Value;

namespace {

// The file wrapper's keys are not documented; these are the names we read (first found wins) and
// write. Anything else in the wrapper is kept through the attachment's origin.
constexpr const char* kNameKeys[] = {"NSPreferredFilename", "NSFilename", "NSFileName"};
constexpr const char* kContentsKeys[] = {"NSContents", "NSFileContents", "NSData"};

// A field as a standard value, following a reference; nothing when absent or not standard.
std::optional<Value> standardField(const ArchiveReader& reader, Uid uid, std::string_view key) {
    const Value* field = reader.field(uid, key);
    if (!field)
        return std::nullopt;
    if (!field->isUid())
        return *field;
    Uid ref = field->asUid();
    // Among objects with a class chain only strings and data are followed; another class gives
    // nothing, which the decoders treat like a missing field.
    const auto* chain = reader.classesOf(ref);
    if (chain && !reader.isKindOf(ref, "NSString") && !reader.isKindOf(ref, "NSData"))
        return std::nullopt;
    return reader.decodeStandard(ref);
}

// "r g b [a]" as NSColor writes its components: ASCII numbers, spaces between, perhaps a NUL after.
std::optional<std::vector<double>> parseComponents(const Value& data) {
    if (!data.isData())
        return std::nullopt;
    const auto& bytes = data.asData();
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* end = p + bytes.size();
    std::vector<double> out;
    // Reading goes on to a fifth number so that the callers can see there are too many: "0 0 0 1
    // 1" gives five parts and fails their limit of four.
    while (p < end && *p != '\0' && out.size() <= 4) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        double component = 0;
        // from_chars skips no blanks, hence the step above, and ignores the locale. It accepts
        // "inf" and "nan", which the finiteness test turns away.
        auto [next, error] = std::from_chars(p, end, component);
        if (error != std::errc() || !std::isfinite(component))
            return std::nullopt;
        out.push_back(component);
        p = next;
    }
    return out;
}

// RGB kinds need three or four components, grey kinds one or two: grey "0.5 0.8" becomes 0.5 in
// red, green and blue with alpha 0.8. A missing alpha means opaque. Other kinds give nothing, so
// keepOrigin keeps them whole.
std::optional<Color> decodeColor(const ArchiveReader& reader, Uid uid) {
    auto space = standardField(reader, uid, "NSColorSpace");
    if (!space || !space->isNumber())
        return std::nullopt;
    std::int64_t kind = space->asInteger();
    Color color;
    if (kind == 1 || kind == 2) {
        auto rgb = standardField(reader, uid, "NSRGB");
        auto parts = rgb ? parseComponents(*rgb) : std::nullopt;
        if (!parts || parts->size() < 3 || parts->size() > 4)
            return std::nullopt;
        color.red = (*parts)[0];
        color.green = (*parts)[1];
        color.blue = (*parts)[2];
        color.alpha = parts->size() == 4 ? (*parts)[3] : 1.0;
    } else if (kind == 3 || kind == 4) {
        auto white = standardField(reader, uid, "NSWhite");
        auto parts = white ? parseComponents(*white) : std::nullopt;
        if (!parts || parts->empty() || parts->size() > 2)
            return std::nullopt;
        color.red = color.green = color.blue = (*parts)[0];
        color.alpha = parts->size() == 2 ? (*parts)[1] : 1.0;
    } else {
        return std::nullopt;
    }
    return color;
}

std::optional<Font> decodeFont(const ArchiveReader& reader, Uid uid) {
    auto name = standardField(reader, uid, "NSName");
    auto size = standardField(reader, uid, "NSSize");
    auto flags = standardField(reader, uid, "NSfFlags");
    if (!name || !name->isString() || !size || !size->isNumber())
        return std::nullopt;
    Font font;
    font.name = name->asString();
    font.size = size->asReal();
    if (flags && flags->isNumber())
        font.flags = flags->asInteger();
    return font;
}

// Contents are required: without them the object stays an extract, while a missing name merely
// leaves fileName at its default.
std::optional<Attachment> decodeAttachment(const ArchiveReader& reader, Uid uid) {
    auto wrapper = reader.refField(uid, "NSFileWrapper");
    if (!wrapper || !reader.isKindOf(*wrapper, "NSFileWrapper"))
        return std::nullopt;
    Attachment attachment;
    bool haveContents = false;
    for (const char* key : kNameKeys) {
        auto name = standardField(reader, *wrapper, key);
        if (name && name->isString()) {
            attachment.fileName = name->asString();
            break;
        }
    }
    for (const char* key : kContentsKeys) {
        auto contents = standardField(reader, *wrapper, key);
        if (contents && contents->isData()) {
            attachment.contents = contents->asData();
            haveContents = true;
            break;
        }
    }
    if (!haveContents)
        return std::nullopt;
    return attachment;
}

// Without a decoded value the archived object itself is the result. Otherwise its extract is
// stored with a copy of the fields as read, against which encodeKept later measures changes.
template <class T> AttributeValue keepOrigin(const ArchiveReader& reader, Uid uid, std::optional<T> decoded) {
    if (!decoded)
        return reader.extract(uid);
    using Fields = std::remove_cvref_t<decltype(*decoded->origin)>;
    decoded->origin = std::make_shared<Fields>(Fields{reader.extract(uid), *decoded});
    return std::move(*decoded);
}

std::string formatComponents(std::initializer_list<double> parts) {
    std::string out;
    char buffer[32];
    for (double part : parts) {
        // Seventeen significant digits bring a double back exactly. The longest such text, like
        // -1.7976931348623157e+308, has 24 characters, so the buffer holds it with its NUL.
        std::snprintf(buffer, sizeof buffer, "%.17g", part);
        if (!out.empty())
            out += ' ';
        out += buffer;
    }
    return out;
}

plist::Data textData(const std::string& text) {
    plist::Data out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// self is reserved first and filled last, once the name has a Uid to put in the fields.
Uid encodeFont(ArchiveWriter& writer, const Font& font) {
    Uid self = writer.reserve();
    Uid name = writer.encode(font.name);
    writer.setObject(self, {{"NSName", name}, {"NSSize", font.size}, {"NSfFlags", font.flags}},
                     {"NSFont", "NSObject"});
    return self;
}

// Writes the RGB form whatever the colour was read as, so a grey with a new alpha comes out as
// three equal components. Alpha 1 is left out because decodeColor supplies it: opaque red is "1 0
// 0".
Uid encodeColor(ArchiveWriter& writer, const Color& color) {
    Uid self = writer.reserve();
    std::string rgb = color.alpha == 1.0
                          ? formatComponents({color.red, color.green, color.blue})
                          : formatComponents({color.red, color.green, color.blue, color.alpha});
    writer.setObject(self, {{"NSColorSpace", 1}, {"NSRGB", textData(rgb)}}, {"NSColor", "NSObject"});
    return self;
}

Uid encodeAttachment(ArchiveWriter& writer, const Attachment& attachment) {
    Uid self = writer.reserve();
    Uid wrapper = writer.reserve();
    Uid name = writer.encode(attachment.fileName);
    writer.setObject(wrapper, {{kNameKeys[0], name}, {kContentsKeys[0], attachment.contents}},
                     {"NSFileWrapper", "NSObject"});
    writer.setObject(self, {{"NSFileWrapper", wrapper}}, {"NSTextAttachment", "NSObject"});
    return self;
}

// The cast limits the comparison to the fields, leaving origin out, so a field changed and then
// set back counts as unchanged. A changed value is written with only the fields its encoder knows.
template <class T, class Encode> Uid encodeKept(ArchiveWriter& writer, const T& value, Encode encode) {
    if (value.origin && value.origin->decoded == static_cast<const decltype(value.origin->decoded)&>(value))
        return writer.import(value.origin->object);
    return encode(writer, value);
}

} // namespace

AttributeValue decodeAttributeValue(const ArchiveReader& reader, Uid uid) {
    // Index 0 and objects without a class chain go to decodeStandard before any class test.
    if (uid.index == 0 || !reader.classesOf(uid))
        return reader.decodeStandard(uid);
    if (reader.isKindOf(uid, "NSFont"))
        return keepOrigin(reader, uid, decodeFont(reader, uid));
    if (reader.isKindOf(uid, "NSColor"))
        return keepOrigin(reader, uid, decodeColor(reader, uid));
    if (reader.isKindOf(uid, "NSTextAttachment"))
        return keepOrigin(reader, uid, decodeAttachment(reader, uid));
    return reader.extract(uid);
}

// std::visit needs an overload for each alternative, so a type added to AttributeValue needs one
// here besides its branch in decodeAttributeValue.
Uid encodeAttributeValue(ArchiveWriter& writer, const AttributeValue& value) {
    struct Visitor {
        ArchiveWriter& writer;
        Uid operator()(const Value& plain) const { return writer.encode(plain); }
        Uid operator()(const Font& font) const { return encodeKept(writer, font, encodeFont); }
        Uid operator()(const Color& color) const { return encodeKept(writer, color, encodeColor); }
        Uid operator()(const Attachment& attachment) const {
            return encodeKept(writer, attachment, encodeAttachment);
        }
        Uid operator()(const plist::ArchivedObject& kept) const { return writer.import(kept); }
    };
    return std::visit(Visitor{writer}, value);
}

} // namespace richtext
