#pragma once

#include "dates/Locality.h"
#include "dates/PlainDate.h"
#include "richtext/AttributedString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace menu {

// What one build's entry groups may reuse from the last: styled titles decoded for the same entry from
// the same bytes, and dates formatted for the same instant in the same zone and locale. A styled title is
// found by its entry and the revisions of the arrays it came from, so an unchanged queue costs no look at
// the archived bytes; only when those arrays changed are the entry's bytes hashed once to tell whether its
// own text did. The menu is the same with the cache as without it. Whatever the last build did not use is
// dropped after each build, and at most `limit` values of each kind are kept, so it never holds much
// more than the queue itself.
class EntryCache {
public:
    // The decoded styled text, or nothing when the bytes are not an archived styled text.
    using Decoded = std::shared_ptr<const std::optional<richtext::AttributedString>>;

    explicit EntryCache(std::size_t limit = 20000) : limit_(limit) {}

    // Around each build: the zone and locale the dates of this build are formatted in.
    void beginBuild(const dates::Locality& resolved);
    void endBuild();

    // entry: the entry's row key (its identity); rtfRevision and uuidRevision: the revisions of the
    // rich-text and identity arrays the bytes were read from.
    Decoded styledText(std::string_view entry, std::uint64_t rtfRevision, std::uint64_t uuidRevision,
                       std::span<const std::uint8_t> bytes);
    const std::string& formattedDate(dates::PlainDate date, const dates::Locality& locality);

    std::size_t styledCount() const { return styled_.size(); }
    std::size_t dateCount() const { return dates_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    struct StyledSlot {
        Decoded value;
        std::uint64_t rtfRevision = 0;
        std::uint64_t uuidRevision = 0;
        std::size_t size = 0;
        std::size_t hash = 0;
        std::uint64_t used = 0;
    };
    struct DateSlot {
        std::string text;
        std::uint64_t used = 0;
    };

    std::size_t limit_;
    std::uint64_t generation_ = 0;
    std::string zone_;
    std::string locale_;
    std::unordered_map<std::string, StyledSlot, Hash, Equal> styled_;
    std::unordered_map<double, DateSlot> dates_;
    std::string scratch_;
};

// Decodes without a cache; the shared form of EntryCache::styledText.
EntryCache::Decoded decodeStyledText(std::span<const std::uint8_t> bytes);

} // namespace menu
