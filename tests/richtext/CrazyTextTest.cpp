/*
 * Tests the function that gives each letter of a selection a random font, size and colour. It
 * takes the text, a list of font names, a random generator and a log, and returns a new text that
 * the tests compare with the selection. The generators have fixed seeds, but the checks look at
 * ranges and frequencies rather than at particular draws.
 */
#include "richtext/CrazyText.h"

#include "RecordingLog.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace richtext;

namespace {

// The first name is not drawn when others follow it, so giving it a name of its own lets the tests
// notice a wrong pick.
const std::vector<std::string> kFonts = {"Excluded", "Alpha", "Beta", "Gamma"};

AttributedString fiveLettersAndAPicture() {
    Attachment picture;
    picture.fileName = "cat.png";
    picture.contents = {1, 2, 3};
    Font plain;
    plain.name = "Helvetica";
    // Letters take indexes 0, 1 and 3 to 5, the picture index 2. The font is there to be replaced,
    // the underline to survive.
    AttributedString text(u"ab", {{kFontAttribute, plain}, {"NSUnderline", plist::Value(std::int64_t{1})}});
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, picture}});
    text.append(u"cde");
    return text;
}

} // namespace

TEST(CrazyText, RestylesEveryLetterAndLeavesPicturesAlone) {
    std::mt19937 random(42);
    testing_support::RecordingLog log;
    AttributedString selection = fiveLettersAndAPicture();
    AttributedString result = crazyText(selection, kFonts, random, log);

    EXPECT_EQ(result.text(), selection.text());
    // One picture gives one line; the letters must not log anything.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Ignoring attachment for crazy text conversion."});
    EXPECT_EQ(result.attributesAt(2), selection.attributesAt(2));
    for (std::size_t i : {0u, 1u, 3u, 4u, 5u}) {
        const Attributes& attributes = result.attributesAt(i);
        const Font& font = std::get<Font>(attributes.at(kFontAttribute));
        EXPECT_NE(font.name, "Excluded");
        EXPECT_NE(std::find(kFonts.begin(), kFonts.end(), font.name), kFonts.end());
        EXPECT_GE(font.size, 17);
        EXPECT_LE(font.size, 36);
        EXPECT_EQ(font.size, std::round(font.size));
        const Color& color = std::get<Color>(attributes.at(kColorAttribute));
        EXPECT_EQ(color.alpha, 1);
    }
    // Other attributes of a letter stay.
    EXPECT_TRUE(result.attributesAt(0).contains("NSUnderline"));
}

TEST(CrazyText, DrawsSizesAndColoursFromTheirRanges) {
    std::mt19937 random(7);
    testing_support::RecordingLog log;
    // 4000 draws make it practically certain that each of the 20 sizes and the 3 usable fonts
    // turns up. With the ends half as likely, each end comes up about 4000 / 38 = 105 times and a
    // size between them about 210, a gap wide enough for the comparisons below.
    AttributedString letters(std::u16string(4000, u'x'));
    AttributedString result = crazyText(letters, kFonts, random, log);
    std::map<double, int> sizes;
    std::map<std::string, int> fonts;
    double highest = 0;
    double lowest = 1;
    for (std::size_t i = 0; i < result.length(); ++i) {
        const Attributes& attributes = result.attributesAt(i);
        const Font& font = std::get<Font>(attributes.at(kFontAttribute));
        ++sizes[font.size];
        ++fonts[font.name];
        const Color& color = std::get<Color>(attributes.at(kColorAttribute));
        for (double component : {color.red, color.green, color.blue}) {
            highest = std::max(highest, component);
            lowest = std::min(lowest, component);
            // Components have the form (k + 1) / 65535 for a whole k, so undoing that must give
            // nearly a whole number. With k from 0 to 55553 the values run from 1 / 65535 to 55554
            // / 65535.
            double k = component * 65535 - 1;
            EXPECT_NEAR(k, std::round(k), 1e-6);
        }
    }
    EXPECT_EQ(sizes.begin()->first, 17);
    EXPECT_EQ(sizes.rbegin()->first, 36);
    EXPECT_EQ(sizes.size(), 20u);
    // The ends of the size range are reached half as often as the sizes between.
    EXPECT_LT(sizes[17], sizes[26]);
    EXPECT_LT(sizes[36], sizes[26]);
    EXPECT_EQ(fonts.size(), 3u);
    EXPECT_FALSE(fonts.contains("Excluded"));
    EXPECT_LE(highest, 55554 / 65535.0 + 1e-12);
    EXPECT_GE(lowest, 1 / 65535.0 - 1e-12);
}

TEST(CrazyText, CopesWithShortFontListsAndSurrogatePairs) {
    std::mt19937 random(1);
    testing_support::RecordingLog log;
    AttributedString emoji(u"\U0001F600");
    // A lone font is used although it is first in the list. The emoji is two units long, and the
    // single run shows that both halves got the same style.
    AttributedString one = crazyText(emoji, {"Only"}, random, log);
    ASSERT_EQ(one.runs().size(), 1u);
    EXPECT_EQ(std::get<Font>(one.attributesAt(0).at(kFontAttribute)).name, "Only");

    // With no fonts to choose from, the font attribute is left out but the colour is still set.
    AttributedString none = crazyText(emoji, {}, random, log);
    EXPECT_FALSE(none.attributesAt(0).contains(kFontAttribute));
    EXPECT_TRUE(none.attributesAt(0).contains(kColorAttribute));
    EXPECT_TRUE(crazyText(AttributedString(), kFonts, random, log).empty());
}
