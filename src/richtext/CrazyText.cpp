#include "richtext/CrazyText.h"

#include "plist/Utf.h"

#include <cmath>

namespace richtext {

namespace {

// The first name of the list is never picked. With a single name there is nothing else to pick, and
// without any the character keeps a font it had.
const std::string* randomFontName(const std::vector<std::string>& fontNames, std::mt19937& random) {
    if (fontNames.empty())
        return nullptr;
    if (fontNames.size() == 1)
        return &fontNames.front();
    std::uniform_int_distribution<std::size_t> pick(1, fontNames.size() - 1);
    return &fontNames[pick(random)];
}

Color randomColor(std::mt19937& random) {
    // Each component at most 55554 / 65535, so no character comes out white.
    std::uniform_int_distribution<int> component(0, 55553);
    Color color;
    color.red = (component(random) + 1) / 65535.0;
    color.green = (component(random) + 1) / 65535.0;
    color.blue = (component(random) + 1) / 65535.0;
    color.alpha = 1;
    return color;
}

Attributes crazyAttributes(Attributes attributes, const std::vector<std::string>& fontNames,
                           std::mt19937& random) {
    const std::string* name = randomFontName(fontNames, random);
    std::uniform_real_distribution<double> size(17, 36);
    double pointSize = std::round(size(random));
    if (name) {
        Font font;
        font.name = *name;
        font.size = pointSize;
        attributes[kFontAttribute] = font;
    } else if (auto it = attributes.find(kFontAttribute);
               it != attributes.end() && std::holds_alternative<Font>(it->second)) {
        Font font = std::get<Font>(it->second);
        font.origin.reset();
        font.size = pointSize;
        it->second = font;
    }
    attributes[kColorAttribute] = randomColor(random);
    return attributes;
}

} // namespace

AttributedString crazyText(const AttributedString& selection, const std::vector<std::string>& fontNames,
                           std::mt19937& random, services::Log& log) {
    AttributedString out;
    const std::u16string& text = selection.text();
    for (std::size_t i = 0; i < text.size();) {
        // A character, not a code unit: the halves of a surrogate pair keep one style.
        std::size_t length =
            plist::isHighSurrogate(text[i]) && i + 1 < text.size() && plist::isLowSurrogate(text[i + 1]) ? 2
                                                                                                         : 1;
        const Attributes& attributes = selection.attributesAt(i);
        std::u16string_view character(text.data() + i, length);
        if (attributes.contains(kAttachmentAttribute)) {
            log.line("Ignoring attachment for crazy text conversion.");
            out.append(character, attributes);
        } else {
            out.append(character, crazyAttributes(attributes, fontNames, random));
        }
        i += length;
    }
    return out;
}

} // namespace richtext
