/*
 * Builds one reminder's styled text and returns it archived; index changes only the number in its
 * heading.
 */
#pragma once

// About 1 KB of styled text for a reminder, as the benchmarks' queues hold.
#include "richtext/AttributedStringArchive.h"

#include <string>

namespace bench {

inline plist::Data richText(int index) {
    richtext::Font font;
    font.name = "Helvetica";
    font.size = 13;
    richtext::Color red;
    red.red = 1;
    std::string number = std::to_string(index);
    std::u16string words = u"Reminder " + std::u16string(number.begin(), number.end()) + u": ";
    // Whole phrases of 51 characters are added, so index 7 grows from 12 to 420. The first 20 are
    // then red and the rest has the font alone.
    while (words.size() < 400)
        words += u"call the dentist about the appointment on Tuesday, ";
    richtext::AttributedString text(words.substr(0, 20),
                                    {{richtext::kFontAttribute, font}, {richtext::kColorAttribute, red}});
    text.append(words.substr(20), {{richtext::kFontAttribute, font}});
    return richtext::encodeAttributedString(text);
}

} // namespace bench
