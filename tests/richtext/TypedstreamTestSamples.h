/*
 * Builds complete typedstream archives in memory, each with a writer of its own, and returns their
 * bytes. The tests repeat the texts, run lengths, fonts and colours given here as expected values,
 * so a change to a sample needs the same change there. Run lengths count UTF-16 units and have to
 * add up to the length of the text.
 */
#pragma once

// Sample archives for the tests and the fuzzer's seed corpus, written with the test writer.

#include "TypedstreamTestWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace typedstream_test {

using Bytes = std::vector<std::uint8_t>;

// "Bold red, plain, bold again": a bold red underlined run, a grey run with a paragraph style, and the
// first dictionary again by reference.
inline Bytes styledSample(bool bigEndian) {
    Writer w(bigEndian);
    // Set by the first run's function and read by the third's. That works because the functions
    // are called in run order and capture the variable by reference.
    std::size_t bold = 0;
    w.attributedString(
        "Bold red, plain, bold again",
        {{1, 8,
          [&] {
              bold = w.dictionary(3, [&] {
                  w.string("NSFont");
                  w.font("Helvetica-Bold", 14);
                  w.string("NSColor");
                  w.color(1, {1, 0, 0, 1});
                  w.string("NSUnderline");
                  w.number(1);
              });
          }},
         {2, 8,
          [&] {
              w.dictionary(2, [&] {
                  w.string("NSColor");
                  // Two components, grey level and alpha, where the red above has four.
                  w.color(3, {0.5f, 0.25f});
                  w.string("NSParagraphStyle");
                  // The decoder leaves this attribute out, which tests that the run and its colour
                  // survive.
                  w.paragraphStyle();
              });
          }},
         {1, 11, [&] { w.objectRef(bold); }}},
        {{"NSTextStorage", 0}, {"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
    return w.bytes();
}

// "a", an attached image, "b".
inline Bytes attachmentSample() {
    Writer w;
    // The literal is split because a hex escape takes in every hex digit that follows: joined,
    // "\xBC" and "b" would be read as one escape. The bytes EF BF BC are U+FFFC, a single unit, so
    // each run has length 1.
    w.attributedString("a\xEF\xBF\xBC"
                       "b",
                       {{1, 1, [&] { w.dictionary(0, [] {}); }},
                        {2, 1,
                         [&] {
                             w.dictionary(1, [&] {
                                 w.string("NSAttachment");
                                 w.attachment("photo.png", "\x89PNG fake image bytes");
                             });
                         }},
                        {1, 1, nullptr}});
    return w.bytes();
}

inline Bytes emojiSample() {
    Writer w(true);
    // Five units for "café " and two for the emoji's surrogate pair give the run its 7.
    w.attributedString("caf\xC3\xA9 \xF0\x9F\x8E\x89", {{1, 7, [&] {
                                                             w.dictionary(1, [&] {
                                                                 w.string("NSFont");
                                                                 w.font("AppleColorEmoji", 18);
                                                             });
                                                         }}});
    return w.bytes();
}

inline std::vector<std::pair<std::string, Bytes>> corpusSamples() {
    Writer plain;
    plain.attributedString("Call the bank", {{1, 13, [&] { plain.dictionary(0, [] {}); }}});
    // Well formed as a stream, but with a root that is not an attributed string, so the corpus
    // covers that refusal too.
    Writer string;
    string.string("just a string", true);
    // The first of each pair becomes a file name in the corpus folder, so a repeated name would
    // overwrite another sample.
    return {
        {"plain.typedstream", plain.bytes()},           {"styled-little.typedstream", styledSample(false)},
        {"styled-big.typedstream", styledSample(true)}, {"attachment.typedstream", attachmentSample()},
        {"emoji.typedstream", emojiSample()},           {"string-root.typedstream", string.bytes()}};
}

} // namespace typedstream_test
