/*
 * Keeps decoded titles and formatted dates from one menu build to the next. beginBuild starts a
 * new generation, lookups stamp the slots they use with it, and endBuild drops slots with another
 * stamp, so lookups belong between the two calls. Dates are keyed by instant alone, so
 * formattedDate needs a locality equivalent to the one given to beginBuild.
 */
#include "menu/EntryCache.h"

#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "richtext/AttributedStringArchive.h"

#include <cmath>

namespace menu {

namespace {

template <class Map> void dropUnused(Map& map, std::uint64_t generation) {
    std::erase_if(map, [&](const auto& slot) { return slot.second.used != generation; });
}

std::size_t hashOf(std::span<const std::uint8_t> bytes) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

// A failed decode gives a non-null pointer to an empty optional, which styledText can store, so
// unchanged bad bytes are not decoded at every build.
EntryCache::Decoded decodeStyledText(std::span<const std::uint8_t> bytes) {
    try {
        return std::make_shared<const std::optional<richtext::AttributedString>>(
            richtext::decodeAttributedString(bytes));
    } catch (const std::exception&) {
        // Not an archive, or an archive of something other than styled text: the caller logs it.
        return std::make_shared<const std::optional<richtext::AttributedString>>();
    }
}

void EntryCache::beginBuild(const dates::Locality& resolved) {
    ++generation_;
    if (resolved.timeZoneId != zone_ || resolved.localeId != locale_) {
        dates_.clear();
        zone_ = resolved.timeZoneId;
        locale_ = resolved.localeId;
    }
}

void EntryCache::endBuild() {
    dropUnused(styled_, generation_);
    dropUnused(dates_, generation_);
}

EntryCache::Decoded EntryCache::styledText(std::string_view entry, std::uint64_t rtfRevision,
                                           std::uint64_t uuidRevision, std::span<const std::uint8_t> bytes) {
    auto found = styled_.find(entry);
    if (found != styled_.end()) {
        StyledSlot& slot = found->second;
        if (slot.rtfRevision != rtfRevision || slot.uuidRevision != uuidRevision) {
            // Something in the arrays changed, not necessarily this entry's text.
            const std::size_t hash = hashOf(bytes);
            if (slot.size != bytes.size() || slot.hash != hash) {
                slot.value = decodeStyledText(bytes);
                slot.size = bytes.size();
                slot.hash = hash;
            }
            // Updated even when the bytes are the same: if another entry's edit moved a revision
            // from 7 to 8, this call hashes once and the next one with 8 skips it.
            slot.rtfRevision = rtfRevision;
            slot.uuidRevision = uuidRevision;
        }
        slot.used = generation_;
        return slot.value;
    }
    Decoded value = decodeStyledText(bytes);
    // At the limit the value is still returned but not kept, so the next call decodes again.
    if (styled_.size() < limit_)
        styled_.emplace(std::string(entry), StyledSlot{value, rtfRevision, uuidRevision, bytes.size(),
                                                       hashOf(bytes), generation_});
    return value;
}

const std::string& EntryCache::formattedDate(dates::PlainDate date, const dates::Locality& locality) {
    if (auto found = dates_.find(date.secondsSince2001); found != dates_.end()) {
        found->second.used = generation_;
        return found->second.text;
    }
    std::string text = dates::dateStringWithFormat(
        date, dates::userDatePattern(dates::DateStyle::dateAndTime, locality), locality);
    // NaN never equals itself, so a stored one would never be found and each call would add a
    // slot. The reference to scratch_ holds this text only until the next uncached date.
    if (dates_.size() >= limit_ || !std::isfinite(date.secondsSince2001)) {
        scratch_ = std::move(text);
        return scratch_;
    }
    return dates_.emplace(date.secondsSince2001, DateSlot{std::move(text), generation_}).first->second.text;
}

} // namespace menu
