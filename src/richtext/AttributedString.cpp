/*
 * Keeps UTF-16 text beside a list of attribute runs whose lengths add up to the text's length.
 * Runs are added through pushRun, which drops empty ones and joins equal neighbours; where runs
 * are taken over or edited directly, normalise rebuilds them the same way. A method that changes
 * the text must therefore change the runs with it, and strings with equal text and styling compare
 * equal however they were built.
 */
#include "richtext/AttributedString.h"

#include "plist/Utf.h"

#include <algorithm>
#include <stdexcept>

namespace richtext {

using plist::appendUtf8;
using plist::isHighSurrogate;
using plist::isLowSurrogate;

namespace {

// Static, so the reference attributesAt returns past the end stays valid.
const Attributes& noAttributes() {
    static const Attributes none;
    return none;
}

} // namespace

AttributedString::AttributedString(std::u16string text, Attributes attributes) : text_(std::move(text)) {
    pushRun(text_.size(), attributes);
}

AttributedString AttributedString::fromUtf8(std::string_view text, Attributes attributes) {
    return AttributedString(plist::utf8ToUtf16(text), std::move(attributes));
}

AttributedString AttributedString::fromRuns(std::u16string text, std::vector<Run> runs) {
    std::size_t covered = 0;
    for (const Run& run : runs) {
        // covered never exceeds the text's size, so this subtraction cannot wrap, whereas adding
        // run.length first could.
        if (run.length > text.size() - covered)
            throw std::invalid_argument("attribute runs go past the end of the text");
        covered += run.length;
    }
    if (covered != text.size())
        throw std::invalid_argument("attribute runs cover " + std::to_string(covered) + " of " +
                                    std::to_string(text.size()) + " characters");
    AttributedString out;
    out.text_ = std::move(text);
    out.runs_ = std::move(runs);
    out.normalise();
    return out;
}

std::string AttributedString::plainText() const {
    std::string out;
    out.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        char16_t unit = text_[i];
        if (isHighSurrogate(unit) && i + 1 < text_.size() && isLowSurrogate(text_[i + 1])) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without
            // its partner becomes U+FFFD below.
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text_[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// index shrinks by each run passed until it falls inside one. The reference points into runs_, so
// it holds only until the runs change.
const Attributes& AttributedString::attributesAt(std::size_t index) const {
    for (const Run& run : runs_) {
        if (index < run.length)
            return run.attributes;
        index -= run.length;
    }
    return noAttributes();
}

void AttributedString::pushRun(std::size_t length, const Attributes& attributes) {
    if (length == 0)
        return;
    if (!runs_.empty() && runs_.back().attributes == attributes)
        runs_.back().length += length;
    else
        runs_.push_back({length, attributes});
}

void AttributedString::normalise() {
    std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    for (Run& run : runs)
        pushRun(run.length, run.attributes);
}

void AttributedString::setAttributes(std::size_t start, std::size_t count, const Attributes& attributes) {
    start = std::min(start, text_.size());
    count = std::min(count, text_.size() - start);
    // Moving the vector leaves its elements where they are, so attributes may refer into this
    // string's own runs.
    std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    std::size_t position = 0;
    for (Run& run : runs) {
        std::size_t end = position + run.length;
        // With runs A5 B5, start 3 and count 4, A gives before 3 and after 0, and B gives before 0
        // and after 3. The result is A3, four new units, B3; only the run that holds start pushes
        // the new one.
        std::size_t before = std::clamp(start, position, end) - position;
        std::size_t after = end - std::clamp(start + count, position, end);
        pushRun(before, run.attributes);
        if (position <= start && start < end)
            pushRun(count, attributes);
        pushRun(after, run.attributes);
        position = end;
    }
    if (runs.empty() || start == text_.size())
        pushRun(count, attributes);
}

AttributedString AttributedString::prefix(std::size_t n) const {
    n = std::min(n, text_.size());
    // A cut between two halves moves back one unit, so prefix(1) of a text that is just one pair
    // is empty.
    if (n > 0 && n < text_.size() && isHighSurrogate(text_[n - 1]) && isLowSurrogate(text_[n]))
        --n;
    AttributedString out;
    out.text_ = text_.substr(0, n);
    std::size_t left = n;
    for (const Run& run : runs_) {
        if (left == 0)
            break;
        out.pushRun(std::min(left, run.length), run.attributes);
        left -= std::min(left, run.length);
    }
    return out;
}

void AttributedString::append(const AttributedString& other) {
    text_ += other.text_;
    // The first added run joins the last one here when their attributes match.
    for (const Run& run : other.runs_)
        pushRun(run.length, run.attributes);
}

void AttributedString::append(std::u16string_view text, const Attributes& attributes) {
    text_ += text;
    pushRun(text.size(), attributes);
}

std::size_t AttributedString::forEachAttachment(const std::function<void(Attachment&)>& visit) {
    std::size_t count = 0;
    for (Run& run : runs_) {
        auto it = run.attributes.find(kAttachmentAttribute);
        if (it == run.attributes.end())
            continue;
        if (auto* attachment = std::get_if<Attachment>(&it->second)) {
            visit(*attachment);
            ++count;
        }
    }
    // visit may have made neighbours equal, so they are merged once the walk is over; count still
    // tells the runs visited, not those left.
    normalise();
    return count;
}

} // namespace richtext
