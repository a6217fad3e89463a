#pragma once

#include "plist/KeyedArchiveReader.h"
#include "plist/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace richtext {

// Attribute names of the stored format.
inline constexpr const char* kFontAttribute = "NSFont";
inline constexpr const char* kColorAttribute = "NSColor";
inline constexpr const char* kAttachmentAttribute = "NSAttachment";
// The character that stands for an attachment in the text.
inline constexpr char16_t kAttachmentCharacter = u'\uFFFC';

// Values read from an archive keep the object they came from; it is written back verbatim while the
// modelled fields still hold what was read, so parts we do not model survive. Changing a field makes
// the writer build a fresh object instead.
template <class Fields> struct Origin {
    plist::ArchivedObject object;
    Fields decoded;
};

struct FontFields {
    std::string name;
    double size = 12;
    std::int64_t flags = 16; // NSfFlags: what the Mac writes for a plain font

    friend bool operator==(const FontFields&, const FontFields&) = default;
};

struct Font : FontFields {
    std::shared_ptr<const Origin<FontFields>> origin;

    friend bool operator==(const Font& a, const Font& b) {
        return static_cast<const FontFields&>(a) == static_cast<const FontFields&>(b);
    }
};

// Components from 0 to 1; grey colours read with red = green = blue.
struct ColorFields {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const ColorFields&, const ColorFields&) = default;
};

struct Color : ColorFields {
    std::shared_ptr<const Origin<ColorFields>> origin;

    friend bool operator==(const Color& a, const Color& b) {
        return static_cast<const ColorFields&>(a) == static_cast<const ColorFields&>(b);
    }
};

// An attached file (an image, as a rule): its name and its bytes.
struct AttachmentFields {
    std::string fileName;
    plist::Data contents;

    friend bool operator==(const AttachmentFields&, const AttachmentFields&) = default;
};

struct Attachment : AttachmentFields {
    std::shared_ptr<const Origin<AttachmentFields>> origin;

    friend bool operator==(const Attachment& a, const Attachment& b) {
        return static_cast<const AttachmentFields&>(a) == static_cast<const AttachmentFields&>(b);
    }
};

// A value we model, a plain value (a number or string written inline), or an object of a class we do
// not model, kept whole.
using AttributeValue = std::variant<plist::Value, Font, Color, Attachment, plist::ArchivedObject>;
using Attributes = std::map<std::string, AttributeValue, std::less<>>;

} // namespace richtext
