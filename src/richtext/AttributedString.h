#pragma once

#include "richtext/Attributes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {

// Styled text: UTF-16 code units (as the stored format counts them) in runs of equal attributes.
// Runs always cover the whole text, none is empty, and neighbours differ.
class AttributedString {
public:
    struct Run {
        std::size_t length = 0;
        Attributes attributes;

        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::u16string text, Attributes attributes = {});
    static AttributedString fromUtf8(std::string_view text, Attributes attributes = {});

    const std::u16string& text() const { return text_; }
    const std::vector<Run>& runs() const { return runs_; }
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    std::string plainText() const;

    // The attributes of the unit at index (empty past the end).
    const Attributes& attributesAt(std::size_t index) const;
    // Sets the attributes of units [start, start + count), clipped to the text.
    void setAttributes(std::size_t start, std::size_t count, const Attributes& attributes);

    // The first n units with their styles; never ends between the halves of a surrogate pair.
    AttributedString prefix(std::size_t n) const;
    void append(const AttributedString& other);
    void append(std::u16string_view text, const Attributes& attributes = {});

    // Calls visit for each run carrying an attachment; it may change the attachment's bytes and name.
    // Returns the number of attachments visited.
    std::size_t forEachAttachment(const std::function<void(Attachment&)>& visit);

    // Builds a string from runs as read from an archive; throws std::invalid_argument when the runs
    // do not cover the text exactly.
    static AttributedString fromRuns(std::u16string text, std::vector<Run> runs);

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    void pushRun(std::size_t length, const Attributes& attributes);
    void normalise();

    std::u16string text_;
    std::vector<Run> runs_;
};

} // namespace richtext
