/*
 * Checks the export of attributed text to an HTML document. toHtml writes a span for each run with
 * inline styles, br elements for line breaks and data URIs for recognised images, and the tests
 * search its output for fragments. Several also pass it through inertText, which accepts only the
 * markup the exporter means to write and gives back the text a reader would see, so input that
 * turned into markup fails. The last tests start from archives, which are decoded before the
 * export.
 */
#include "richtext/HtmlExport.h"

#include "plist/Utf.h"
#include "richtext/AttributedStringArchive.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <regex>

namespace {

using namespace richtext;

Attributes fontAttributes(std::string name, double size) {
    Font font;
    font.name = std::move(name);
    font.size = size;
    return {{kFontAttribute, font}};
}

// The components are stored unchanged, even NaN or values outside 0 to 1, which the test with
// broken numbers relies on.
Attributes colorAttributes(double r, double g, double b, double a) {
    Color color;
    color.red = r;
    color.green = g;
    color.blue = b;
    color.alpha = a;
    return {{kColorAttribute, color}};
}

Attributes attachmentAttributes(std::string fileName, plist::Data bytes) {
    Attachment attachment;
    attachment.fileName = std::move(fileName);
    attachment.contents = std::move(bytes);
    return {{kAttachmentAttribute, attachment}};
}

plist::Data bytesOf(std::string_view s) {
    return plist::Data(s.begin(), s.end());
}

// The length of 16 is given because the bytes include zeros, where a view made from the bare
// literal would end.
const plist::Data kPng = bytesOf(std::string_view("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));

// Appending joins neighbours with equal attributes, so pieces meant to be separate runs need
// different ones.
AttributedString styled(std::initializer_list<std::pair<std::u16string, Attributes>> pieces) {
    AttributedString text;
    for (const auto& [units, attributes] : pieces)
        text.append(units, attributes);
    return text;
}

// Takes what lies between the fixed opening tag and the last closing pair. If either is missing,
// the answer starts with "(no body)" and carries the whole document, so a comparison fails and
// shows why.
std::string bodyOf(const std::string& html) {
    const std::string open = "<body style=\"white-space: pre-wrap;\">";
    auto start = html.find(open);
    auto end = html.rfind("</body></html>");
    // An end before the start would make the unsigned length below wrap around.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no body) " + html;
    return html.substr(start + open.size(), end - start - open.size());
}

// The text with the five entities the exporter writes decoded; any other '&' is a fault.
std::string decodedEntities(const std::string& visible) {
    std::string decoded;
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    // Goes through the text once and moves past each decoded entity, so a result is not decoded
    // again: "&amp;lt;" gives "&lt;", not an angle bracket.
    for (std::size_t i = 0; i < visible.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            if (visible.compare(i, entity.size(), entity) == 0) {
                decoded += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            EXPECT_NE(visible[i], '&') << "bare ampersand in " << visible;
            decoded += visible[i++];
        }
    }
    return decoded;
}

// Every tag of the body must be one the exporter means to write, every style a list of the
// declarations it writes, and the text between tags free of raw markup characters; answers the
// visible text (entities decoded, <br> as "\n"). Anything from the input that turned into markup
// fails here.
std::string inertText(const std::string& html) {
    static const std::regex tag(R"(<[^>]*>)");
    // One or more quoted names. A name holds plain characters or escapes made of a backslash, one
    // to six hex digits and a closing space, so a quote, semicolon or brace is accepted only in
    // escaped form.
    static const std::string family = "font-family: (?:'(?:[A-Za-z0-9 _-]|\\\\[0-9a-f]{1,6} )*'(?:, )?)+";
    // Digits and a point only, so a minus sign, "nan" or "inf" in the output does not match.
    static const std::string colour = R"(rgba\(\d{1,3}, \d{1,3}, \d{1,3}, [0-9.]+\))";
    static const std::regex declaration(
        "(?:" + family + "|font-size: [0-9.]+pt|font-weight: bold|font-style: italic|" + "color: " + colour +
        "|background-color: " + colour + "|text-decoration:(?: underline)?(?: line-through)?)");
    // The raw strings need their own delimiter because the pattern contains a closing parenthesis
    // followed by a quote. Group 1 captures the style list and is set only for a span that has
    // one.
    static const std::regex allowed(
        R"re(<span>|</span>|<br>|<span style="([^"<>]*)">|)re"
        R"re(<img src="data:image/(?:png|jpeg|gif|tiff|bmp|webp);base64,[A-Za-z0-9+/=]*"(?: alt="[^"<>]*")?>)re");
    std::string body = bodyOf(html);
    std::string visible;
    auto last = body.cbegin();
    // The text since the previous tag is collected first, then last moves behind this tag. Both
    // positions count from the start of body.
    for (std::sregex_iterator it(body.begin(), body.end(), tag), end; it != end; ++it) {
        visible.append(last, body.cbegin() + it->position());
        last = body.cbegin() + it->position() + it->length();
        std::smatch parts;
        std::string element = it->str();
        if (!std::regex_match(element, parts, allowed)) {
            // Reported without stopping, so one run of the test lists every refused element.
            ADD_FAILURE() << "unexpected markup " << element;
            continue;
        }
        if (element == "<br>")
            visible += '\n';
        std::string style = parts[1];
        // Splits the list at "; ". In "font-size: 12pt; font-weight: bold" the first item ends at
        // 15 and the next starts at 17; after the last item start is set past the end, which stops
        // the loop. A "; " left unescaped in a font name would cut its item short and fail the
        // match.
        for (std::size_t start = 0; parts[1].matched && start <= style.size();) {
            auto semicolon = style.find("; ", start);
            std::string item =
                style.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
            EXPECT_TRUE(std::regex_match(item, declaration)) << "unexpected style " << item;
            start = semicolon == std::string::npos ? style.size() + 1 : semicolon + 2;
        }
    }
    visible.append(last, body.cend());
    // This has to come before decoding, which puts quotes and angle brackets back. Found here,
    // they are input that was not escaped.
    EXPECT_EQ(visible.find_first_of("<>\"'"), std::string::npos) << visible;
    return decodedEntities(visible);
}

TEST(HtmlExport, WritesEachRunsStyleAndText) {
    // All fragments in expected must occur in the output and none of those in absent may.
    struct Case {
        const char* what;
        AttributedString text;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    // NSUnderline set to 1 gives a line and set to 0 gives none, so it is the value that counts
    // and not the presence of the attribute.
    Attributes underlined = fontAttributes("Helvetica", 12);
    underlined["NSUnderline"] = plist::Value(1);
    Attributes notUnderlined = {{"NSUnderline", plist::Value(0)}};
    // Some expected values need working out. A grey of 0.5 gives 0.5 * 255 = 127.5, written as
    // 128, and 12.3456 points are rounded to 12.35. A carriage return with its line feed counts as
    // one break, so six letters have five breaks between them. The plain case looks for a style
    // starting with font because the body tag has a style of its own. The control character text
    // passes its length of 6 to keep the zero byte, and its literal is split before c, which would
    // otherwise join the hex escape.
    const Case cases[] = {
        {"plain", AttributedString(u"Hello"), {"<span>Hello</span>"}, {"style=\"font"}},
        {"font and size",
         AttributedString(u"x", fontAttributes("Helvetica", 12)),
         {"<span style=\"font-family: 'Helvetica'; font-size: 12pt\">x</span>"},
         {"bold", "italic"}},
        {"bold face by name, family offered",
         AttributedString(u"x", fontAttributes("Helvetica-Bold", 14.5)),
         {"font-family: 'Helvetica-Bold', 'Helvetica'; font-size: 14.5pt; font-weight: bold\""},
         {"italic"}},
        {"bold italic",
         AttributedString(u"x", fontAttributes("Georgia-BoldItalic", 13)),
         {"font-weight: bold; font-style: italic"},
         {}},
        {"oblique is italic",
         AttributedString(u"x", fontAttributes("Helvetica-Oblique", 12)),
         {"font-style: italic"},
         {"bold"}},
        {"regular face",
         AttributedString(u"x", fontAttributes("Menlo-Regular", 11)),
         {"font-size: 11pt"},
         {"bold", "italic"}},
        {"size rounded", AttributedString(u"x", fontAttributes("A", 12.3456)), {"font-size: 12.35pt"}, {}},
        {"colour",
         AttributedString(u"x", colorAttributes(1, 0, 0, 1)),
         {"<span style=\"color: rgba(255, 0, 0, 1)\">x</span>"},
         {}},
        {"translucent grey",
         AttributedString(u"x", colorAttributes(0.5, 0.5, 0.5, 0.25)),
         {"rgba(128, 128, 128, 0.25)"},
         {}},
        {"underline",
         AttributedString(u"x", underlined),
         {"font-size: 12pt; text-decoration: underline\""},
         {}},
        {"no underline", AttributedString(u"x", notUnderlined), {"<span>x</span>"}, {"text-decoration"}},
        {"escaping",
         AttributedString(u"a < b & \"c\" 'd' >"),
         {"a &lt; b &amp; &quot;c&quot; &#39;d&#39; &gt;"},
         {}},
        {"line breaks of every kind",
         AttributedString(u"a\nb\rc\r\nd\u2028e\u2029f"),
         {"<span>a<br>b<br>c<br>d<br>e<br>f</span>"},
         {}},
        {"tabs kept", AttributedString(u"a\tb"), {"<span>a\tb</span>", "white-space: pre-wrap"}, {}},
        {"emoji intact", AttributedString(u"\U0001F642 ok"), {"<span>\xF0\x9F\x99\x82 ok</span>"}, {}},
        {"unpaired surrogate replaced",
         AttributedString(std::u16string(u"a") + char16_t(0xD83D) + u"b"),
         {"a\xEF\xBF\xBD"
          "b"},
         {}},
        {"runs in order",
         styled({{u"Bold", fontAttributes("Helvetica-Bold", 12)}, {u" plain", {}}}),
         {"font-weight: bold\">Bold</span><span> plain</span></body>"},
         {}},
        {"image as data URI",
         styled({{u"see ", {}}, {u"\uFFFC", attachmentAttributes("photo.png", kPng)}}),
         {"<img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==\" alt=\"photo.png\">"},
         {"\xEF\xBF\xBC"}},
        {"non-image attachment left out",
         styled(
             {{u"a", {}}, {u"\uFFFC", attachmentAttributes("doc.pdf", bytesOf("%PDF-1.4 ..."))}, {u"b", {}}}),
         {"<span>a</span><span></span><span>b</span>"},
         {"<img", "\xEF\xBF\xBC"}},
        {"replacement character without attachment dropped",
         AttributedString(u"a\uFFFCb"),
         {"<span>ab</span>"},
         {}},
        {"control characters dropped",
         AttributedString(std::u16string(u"a\0b\x01"
                                         "c\x7F",
                                         6)),
         {"<span>abc</span>"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string html = toHtml(c.text);
        for (const auto& fragment : c.expected)
            EXPECT_NE(html.find(fragment), std::string::npos) << fragment << "\nin " << html;
        for (const auto& fragment : c.absent)
            EXPECT_EQ(html.find(fragment), std::string::npos) << fragment << "\nin " << html;
        // Called for its own checks; the returned text is not needed here.
        inertText(html);
    }
}

TEST(HtmlExport, IsACompleteUtf8Document) {
    std::string html = toHtml(AttributedString(u"x"));
    // rfind with position 0 looks only at the start, so a result of 0 means the document begins
    // with this text.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>", 0), 0u) << html;
    EXPECT_TRUE(html.ends_with("</body></html>")) << html;
    // A text without runs leaves the body empty, without even a span.
    EXPECT_EQ(bodyOf(toHtml(AttributedString())), "");
}

TEST(HtmlExport, HostileTextFontsAndNamesStayInert) {
    struct Case {
        const char* what;
        AttributedString text;
        std::string visible; // what a reader of the pasted document sees
    };
    const std::u16string script = u"<script>alert(1)</script><img src=x onerror=alert(2)>";
    // The first two rows must show exactly their input, tags and entity look-alikes included,
    // since escaping changes only how it is written. Font names leave just the x, and an
    // attachment's name appears nowhere in the text. The name with a zero byte is built with an
    // explicit length, as it would end there otherwise. NaN, infinity and values out of range have
    // to come out as plain digits or not at all, because inertText accepts nothing else in a
    // style.
    const Case cases[] = {
        {"script in the text", AttributedString(script),
         std::string("<script>alert(1)</script><img src=x onerror=alert(2)>")},
        {"entity look-alikes", AttributedString(u"&lt;b&gt; &amp;&#39;"), "&lt;b&gt; &amp;&#39;"},
        {"font name closing the style",
         AttributedString(u"x", fontAttributes("Evil'; } </style><script>alert(1)</script>\"", 12)), "x"},
        {"font name with escapes and breaks",
         AttributedString(u"x", fontAttributes(std::string("A\\27 \n\r\0;expression(alert(1))", 27), 12)),
         "x"},
        {"font name with a non-Latin family", AttributedString(u"x", fontAttributes("ヒラギノ角ゴ-W3", 12)),
         "x"},
        {"attachment name breaking out",
         AttributedString(u"\uFFFC", attachmentAttributes("\"><script>alert(1)</script>.png", kPng)), ""},
        {"broken numbers",
         styled({{u"a", fontAttributes("A", std::nan(""))},
                 {u"b", fontAttributes("B", std::numeric_limits<double>::infinity())},
                 {u"c", fontAttributes("C", -4)},
                 {u"d", colorAttributes(std::nan(""), -1, 7, std::nan(""))}}),
         "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string html = toHtml(c.text);
        EXPECT_EQ(inertText(html), c.visible) << html;
        // Plain searches that do not depend on the patterns in inertText. Escaped text has an
        // entity in place of the angle bracket, so it does not match.
        EXPECT_EQ(html.find("<script"), std::string::npos) << html;
        EXPECT_EQ(html.find("</style"), std::string::npos) << html;
    }
}

TEST(HtmlExport, CssEscapesFontNamesCharacterByCharacter) {
    // The quotes become 27 and 22, their hex codes, each after a backslash and closed by a space.
    // Without that space the F of Font, itself a hex digit, would be read as part of the code.
    std::string html = toHtml(AttributedString(u"x", fontAttributes("My 'Font\"", 12)));
    EXPECT_NE(html.find("font-family: 'My \\27 Font\\22 '"), std::string::npos) << html;
    // The part before the hyphen is offered as a second family, which a browser falls back to when
    // it lacks the exact face.
    html = toHtml(AttributedString(u"x", fontAttributes("Fira Sans-Book", 12)));
    EXPECT_NE(html.find("font-family: 'Fira Sans-Book', 'Fira Sans';"), std::string::npos) << html;
}

TEST(HtmlExport, PairsSplitByARunBoundaryStayWhole) {
    // The boundary falls between the two halves of the emoji. The first span must take the whole
    // character and the second must start at x; converting each run by itself would leave two
    // unpaired halves.
    auto emoji = AttributedString::fromRuns(u"\U0001F642x", {{1, fontAttributes("A", 12)}, {2, {}}});
    std::string html = toHtml(emoji);
    EXPECT_NE(html.find(">\xF0\x9F\x99\x82</span><span>x</span>"), std::string::npos) << html;
    // Here the carriage return ends the first run and the line feed starts the second, and
    // together they must still make one break.
    auto crlf = AttributedString::fromRuns(u"a\r\nb", {{2, fontAttributes("A", 12)}, {2, {}}});
    html = toHtml(crlf);
    EXPECT_EQ(inertText(html), "a\nb") << html;
}

TEST(HtmlExport, RecognisesImagesByTheirFirstBytes) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        std::string_view mime;
    };
    // The sv suffix keeps the zero bytes inside the literals. RIFF alone is not enough: the name
    // after the four size bytes must be WEBP, so WAVE gives no type. Beginnings cut short, such as
    // BM by itself or the first four bytes of a PNG, are refused too.
    const Case cases[] = {
        {"\x89PNG\r\n\x1A\n...."sv, "image/png"},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"sv, "image/jpeg"},
        {"GIF89a\x01\0\x01\0"sv, "image/gif"},
        {"GIF87a\x01\0\x01\0"sv, "image/gif"},
        {"II*\0\x08\0\0\0"sv, "image/tiff"},
        {"MM\0*\0\0\0\x08"sv, "image/tiff"},
        {"BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0"sv, "image/bmp"},
        {"RIFF\x24\0\0\0WEBPVP8 "sv, "image/webp"},
        {"RIFF\x24\0\0\0WAVEfmt "sv, ""},
        {"BM"sv, ""},
        {"\x89PNG"sv, ""},
        {"%PDF-1.7"sv, ""},
        {""sv, ""},
    };
    for (const auto& c : cases) {
        auto bytes = bytesOf(c.bytes);
        EXPECT_EQ(imageMimeType(bytes), c.mime) << "bytes " << c.bytes.size();
        // The exporter must agree with imageMimeType: a known type goes into the data URI, and an
        // empty one means no image.
        std::string html = toHtml(AttributedString(u"\uFFFC", attachmentAttributes("f", bytes)));
        bool hasImage = html.find("<img src=\"data:" + std::string(c.mime) + ";base64,") != std::string::npos;
        EXPECT_EQ(hasImage, !c.mime.empty()) << html;
    }
}

TEST(HtmlExport, Base64) {
    // Three bytes make four characters; one byte left over makes two and "==", two make three and
    // "=". The last row has bytes with the high bit set: FF FE FD splits into the six-bit values
    // 63, 63, 59 and 61, which are written as /, /, 7 and 9.
    const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"},
                                                                   {"\xFF\xFE\xFD", "//79"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(base64(bytesOf(in)), out);
}

TEST(HtmlExport, ExportsWhatAReminderStores) {
    // The copy command starts from the stored archive, not from the live text.
    Attributes underlined = fontAttributes("Helvetica-Bold", 18);
    underlined["NSUnderline"] = plist::Value(1);
    // The line break and the image share the last run, so the br element comes directly before the
    // image inside one span.
    auto stored = styled({{u"Call ", fontAttributes("Helvetica", 12)},
                          {u"Mum", underlined},
                          {u"\n\uFFFC", attachmentAttributes("Icon@2x.png", kPng)}});
    // Going through the archive first shows that fonts, the underline and the image bytes come
    // back in a form the exporter still understands.
    std::string html = toHtml(decodeAttributedString(encodeAttributedString(stored)));
    EXPECT_NE(html.find("<span style=\"font-family: 'Helvetica'; font-size: 12pt\">Call </span>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("font-size: 18pt; font-weight: bold; text-decoration: underline\">Mum</span>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<br><img src=\"data:image/png;base64,"), std::string::npos) << html;
}

TEST(HtmlExport, ExportsAnArchiveWrittenOnAMac) {
    std::ifstream in(std::string(DORVANE_FIXTURES_DIR) + "/apple-archives/NSMutableAttributedString.plist",
                     std::ios::binary);
    // Stops the test here when the fixture is missing, since decoding empty data would only hide
    // the cause.
    ASSERT_TRUE(in);
    // The extra parentheses around the first argument are needed; without them the line would
    // declare a function instead of reading the file.
    plist::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string html = toHtml(decodeAttributedString(bytes));
    EXPECT_EQ(inertText(html), "firstsecondthird") << html;
    // The archived red is about 0.986 and the blue about 0.027; times 255 they round to 251 and 7.
    EXPECT_NE(html.find("<span style=\"color: rgba(251, 0, 7, 1)\">first</span>"), std::string::npos) << html;
}

} // namespace
