/*
 * Pins down the text type that pairs UTF-16 units with runs of attributes. Positions and lengths
 * count UTF-16 units, the run lengths add up to the length of the text, and neighbouring runs with
 * equal attributes are joined. The tests build texts from attribute sets that are easy to tell
 * apart, then append, cut, restyle or visit them and check the resulting runs.
 */
#include "richtext/AttributedString.h"

#include <gtest/gtest.h>

using namespace richtext;

namespace {

Attributes colored(double red) {
    Color color;
    color.red = red;
    return {{kColorAttribute, color}};
}

Attributes underlined() {
    return {{"NSUnderline", plist::Value(1)}};
}

} // namespace

TEST(AttributedString, CountsUtf16UnitsAndGivesUtf8PlainText) {
    auto text = AttributedString::fromUtf8("a\xC3\xA9\xF0\x9F\x98\x80z");
    EXPECT_EQ(text.length(), 5u); // a, é, surrogate pair, z
    EXPECT_EQ(text.plainText(), "a\xC3\xA9\xF0\x9F\x98\x80z");
    // Half a surrogate pair has no UTF-8 form, so it comes out as U+FFFD, the bytes EF BF BD.
    AttributedString lone(std::u16string(1, char16_t(0xD800)));
    EXPECT_EQ(lone.plainText(), "\xEF\xBF\xBD");
}

TEST(AttributedString, PrefixKeepsStylesAndNeverSplitsASurrogatePair) {
    AttributedString text(u"ab", colored(1));
    text.append(u"\U0001F600cd", underlined());
    // The text has 6 units: "ab", the two halves of the emoji and "cd". Asking for 3 would keep
    // half the emoji, so the cut moves back to 2 and the underlined run disappears; 99 is clamped
    // to the whole text.
    struct Case {
        std::size_t n;
        std::u16string text;
        std::size_t runs;
    } cases[] = {
        {0, u"", 0},
        {1, u"a", 1},
        {2, u"ab", 1},
        {3, u"ab", 1}, // would end inside the pair
        {4, u"ab\U0001F600", 2},
        {99, u"ab\U0001F600cd", 2},
    };
    for (const auto& c : cases) {
        AttributedString prefix = text.prefix(c.n);
        EXPECT_EQ(prefix.text(), c.text) << c.n;
        ASSERT_EQ(prefix.runs().size(), c.runs) << c.n;
        // An empty prefix has no runs and so no position 0 to ask about.
        if (c.runs > 0) {
            EXPECT_EQ(prefix.attributesAt(0), colored(1)) << c.n;
        }
        if (c.runs > 1) {
            EXPECT_EQ(prefix.runs().back().attributes, underlined()) << c.n;
        }
    }
}

TEST(AttributedString, AppendMergesEqualNeighboursAndSetAttributesSplitsRuns) {
    AttributedString text(u"one", colored(1));
    text.append(AttributedString(u"two", colored(1)));
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].length, 6u);

    // Units 2 to 4 of 6 are restyled, which splits the single run into 2, 3 and 1.
    text.setAttributes(2, 3, underlined());
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[0], (AttributedString::Run{2, colored(1)}));
    EXPECT_EQ(text.runs()[1], (AttributedString::Run{3, underlined()}));
    EXPECT_EQ(text.runs()[2], (AttributedString::Run{1, colored(1)}));
    // The length is clamped to the text, and the three runs, now equal, join into one.
    text.setAttributes(0, 100, {});
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_TRUE(text.runs()[0].attributes.empty());
}

TEST(AttributedString, VisitsAttachmentsAndLetsTheirBytesBeReplaced) {
    Attachment image;
    image.fileName = "picture.png";
    image.contents = {1, 2, 3};
    AttributedString text(u"see ");
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, image}});
    text.append(u" and ", {});
    std::size_t visited = text.forEachAttachment([](Attachment& attachment) {
        EXPECT_EQ(attachment.fileName, "picture.png");
        attachment.fileName = "image.jpg";
        attachment.contents = {9};
    });
    EXPECT_EQ(visited, 1u);
    // Read back from the text, because the local image is a separate object that the visit does
    // not change.
    const auto& stored = std::get<Attachment>(text.attributesAt(4).at(kAttachmentAttribute));
    EXPECT_EQ(stored.fileName, "image.jpg");
    EXPECT_EQ(stored.contents, plist::Data{9});
}

TEST(AttributedString, RefusesRunsThatDoNotCoverTheText) {
    // 2 units fall short of 3, and 2 + 2 go beyond them. In the last check the empty run is
    // dropped, which makes the runs of 1 and 2 neighbours with equal attributes, so one run is
    // left.
    EXPECT_THROW(AttributedString::fromRuns(u"abc", {{2, {}}}), std::invalid_argument);
    EXPECT_THROW(AttributedString::fromRuns(u"abc", {{2, {}}, {2, {}}}), std::invalid_argument);
    EXPECT_EQ(AttributedString::fromRuns(u"abc", {{1, {}}, {0, underlined()}, {2, {}}}).runs().size(), 1u);
}
