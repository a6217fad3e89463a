/*
 * Turns the bytes of a TZif file, or a POSIX rule, into a ZoneRules value, and lists the offset
 * changes such rules give up to an instant. parseTzif sends one Reader through header, data and
 * footer in file order; the Reader only moves forward, so each step must consume exactly its own
 * part. Malformed input ends in a ZoneFileError, so no half-read rules are returned. The listing
 * side starts from allChanges, which takes the changes stored in the file and continues with those
 * footerChangesAfter works out year by year from the footer.
 */
#include "dates/ZoneRules.h"

#include "dates/CivilTime.h"

#include <algorithm>

namespace dates::detail {

namespace {

// Far beyond any real file, small enough that the ICU zone built from it stays cheap to make.
constexpr std::uint32_t mostTransitions = 4096;
// A transition names its type in one byte, so a type past the 256th could not be reached.
constexpr std::uint32_t mostTypes = 256;
constexpr std::uint32_t mostChars = 4096;
constexpr std::uint32_t mostLeaps = 4096;
constexpr std::size_t mostFooterChars = 256;

// Changes outside this span (about 3 million years either way) are beyond the calendars' range.
constexpr std::int64_t earliestChange = -100'000'000'000'000;
constexpr std::int64_t latestChange = 100'000'000'000'000;

// A cursor over bytes it does not own. Reads go through take() or skip(), which compare the count
// with left() before moving, so pos_ never passes the end.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }

    std::span<const unsigned char> take(std::size_t count, const char* what) {
        if (count > left()) {
            throw ZoneFileError(std::string("truncated ") + what);
        }
        const auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }
    // The count is 64 bits wide because it comes from sums of header counts; it is narrowed only
    // once it is known to fit.
    void skip(std::uint64_t count, const char* what) {
        if (count > left()) {
            throw ZoneFileError(std::string("truncated ") + what);
        }
        pos_ += static_cast<std::size_t>(count);
    }
    // Most significant byte first: 00 01 51 80 gives 86400.
    std::uint32_t u32(const char* what) {
        const auto b = take(4, what);
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    }
    std::int64_t time(int size, const char* what) {
        if (size == 4) {
            // The cast to a signed type keeps times before 1970 negative: FF FF FF FF is -1, not
            // 4294967295.
            return static_cast<std::int32_t>(u32(what));
        }
        // Two statements, because the operands of one expression could be read in either order and
        // swap the halves.
        const std::uint64_t high = u32(what);
        const std::uint64_t low = u32(what);
        return static_cast<std::int64_t>(high << 32 | low);
    }
    unsigned char byte(const char* what) { return take(1, what)[0]; }

private:
    std::span<const unsigned char> bytes_;
    std::size_t pos_ = 0;
};

struct Header {
    char version = 0;
    std::uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;

    // The size of the block after the header, found without reading it. With 4-byte times, 2
    // transitions, 2 types, 8 characters and nothing else, it is 2*5 + 2*6 + 8 = 30. The factors
    // are widened first so that the products cannot overflow.
    std::uint64_t dataBytes(int timeSize) const {
        return std::uint64_t{timecnt} * (static_cast<std::uint64_t>(timeSize) + 1) +
               std::uint64_t{typecnt} * 6 + charcnt +
               std::uint64_t{leapcnt} * (static_cast<std::uint64_t>(timeSize) + 4) + isstdcnt + isutcnt;
    }
};

Header readHeader(Reader& in) {
    const auto magic = in.take(4, "header");
    if (!std::equal(magic.begin(), magic.end(), "TZif")) {
        throw ZoneFileError("not a TZif file");
    }
    Header h;
    h.version = static_cast<char>(in.byte("header"));
    // Version 1 is written as a zero byte, the later ones as ASCII digits.
    if (h.version != 0 && (h.version < '2' || h.version > '4')) {
        throw ZoneFileError("unknown TZif version");
    }
    in.skip(15, "header");
    h.isutcnt = in.u32("header");
    h.isstdcnt = in.u32("header");
    h.leapcnt = in.u32("header");
    h.timecnt = in.u32("header");
    h.typecnt = in.u32("header");
    h.charcnt = in.u32("header");
    // Checked before readData sizes its vectors from these counts, so a damaged header cannot ask
    // for huge allocations. At least one type is required because readData uses types[0].
    if (h.typecnt == 0 || h.typecnt > mostTypes || h.timecnt > mostTransitions || h.charcnt == 0 ||
        h.charcnt > mostChars || h.leapcnt > mostLeaps || (h.isutcnt != 0 && h.isutcnt != h.typecnt) ||
        (h.isstdcnt != 0 && h.isstdcnt != h.typecnt)) {
        throw ZoneFileError("counts out of range");
    }
    return h;
}

ZoneRules readData(Reader& in, const Header& h, int timeSize) {
    std::vector<std::int64_t> times(h.timecnt);
    for (auto& t : times) {
        t = in.time(timeSize, "transition times");
    }
    // greater_equal also rejects two equal times, so the loop below can rely on strictly ascending
    // order.
    if (std::adjacent_find(times.begin(), times.end(), std::greater_equal<>()) != times.end()) {
        throw ZoneFileError("transition times out of order");
    }
    std::vector<std::uint8_t> typeOf(h.timecnt);
    for (auto& t : typeOf) {
        t = in.byte("transition types");
        // Makes the lookup types[typeOf[i]] below stay in bounds.
        if (t >= h.typecnt) {
            throw ZoneFileError("transition type out of range");
        }
    }
    struct RawType {
        std::int32_t offset;
        bool daylight;
        std::uint8_t abbreviation;
    };
    std::vector<RawType> rawTypes(h.typecnt);
    for (auto& type : rawTypes) {
        type.offset = static_cast<std::int32_t>(in.u32("local time types"));
        const unsigned char daylight = in.byte("local time types");
        type.abbreviation = in.byte("local time types");
        // The offset may run from -24:59:59 to +25:59:59. The abbreviation is an index into the
        // characters read next, so it must be below their count.
        if (type.offset < -89999 || type.offset > 93599 || daylight > 1 || type.abbreviation >= h.charcnt) {
            throw ZoneFileError("local time type out of range");
        }
        type.daylight = daylight == 1;
    }
    const auto chars = in.take(h.charcnt, "abbreviations");
    // Leap seconds (only in the "right/" zones) and the indicators that concern only POSIX TZ
    // defaults are not needed.
    in.skip(std::uint64_t{h.leapcnt} * (static_cast<std::uint64_t>(timeSize) + 4) + h.isstdcnt + h.isutcnt,
            "leap seconds and indicators");

    std::vector<ZoneType> types;
    // An abbreviation runs from its index to the next zero byte, so types can share characters: in
    // "CEST", index 0 gives "CEST" and index 1 gives "EST".
    for (const RawType& raw : rawTypes) {
        const auto begin = chars.begin() + raw.abbreviation;
        const auto end = std::find(begin, chars.end(), '\0');
        if (end == chars.end()) {
            throw ZoneFileError("abbreviation not terminated");
        }
        types.push_back({raw.offset, raw.daylight, std::string(begin, end)});
    }

    ZoneRules rules;
    rules.initial = types[0];
    for (std::size_t i = 0; i < times.size(); ++i) {
        const ZoneType& to = types[typeOf[i]];
        if (times[i] < earliestChange) {
            rules.initial = to; // in force from before the calendars' range
            continue;
        }
        // Times ascend, so the remaining ones are out of range too.
        if (times[i] > latestChange) {
            break;
        }
        // A transition to a type equal in offset, daylight flag and abbreviation is dropped. This
        // keeps the rule that each entry of changes differs from the one in force before it.
        const ZoneType& current = rules.changes.empty() ? rules.initial : rules.changes.back().to;
        if (to != current) {
            rules.changes.push_back({times[i], to});
        }
    }
    return rules;
}

// The footer is one line between two newlines. No bytes at all, or an empty line, means no rule;
// input that ends before the closing newline throws from byte().
std::optional<PosixTz> readFooter(Reader& in) {
    if (in.left() == 0) {
        return std::nullopt;
    }
    if (in.byte("footer") != '\n') {
        throw ZoneFileError("malformed footer");
    }
    std::string text;
    for (;;) {
        const unsigned char c = in.byte("footer");
        if (c == '\n') {
            break;
        }
        if (c < 0x20 || c > 0x7e || text.size() == mostFooterChars) {
            throw ZoneFileError("malformed footer");
        }
        text += static_cast<char>(c);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    auto footer = parsePosixTz(text);
    if (!footer) {
        throw ZoneFileError("malformed footer rule \"" + text + "\"");
    }
    return footer;
}

} // namespace

ZoneRules parseTzif(std::span<const unsigned char> bytes) {
    if (bytes.size() > mostZoneFileBytes) {
        throw ZoneFileError("too large for a TZif file");
    }
    Reader in(bytes);
    const Header first = readHeader(in);
    if (first.version == 0) {
        return readData(in, first, 4);
    }
    // Later versions repeat the data with 64-bit times after the 32-bit block, which is stepped
    // over using its own header's counts.
    in.skip(first.dataBytes(4), "version 1 data");
    const Header second = readHeader(in);
    ZoneRules rules = readData(in, second, 8);
    rules.footer = readFooter(in);
    if (rules.footer && !rules.footer->daylight && !rules.changes.empty()) {
        // A fixed rule must agree with the last listed offset; one that does not would change the
        // offset at an unknown instant.
        const ZoneType& last = rules.changes.back().to;
        // Only offsets are compared. A different abbreviation passes and has no effect on the
        // changes, since a rule without daylight time adds none.
        if (rules.footer->standardOffset != last.offset) {
            throw ZoneFileError("footer disagrees with the last transition");
        }
    }
    return rules;
}

ZoneRules rulesFromPosix(const PosixTz& rule) {
    ZoneRules rules;
    rules.initial = footerType(rule, false);
    rules.footer = rule;
    return rules;
}

// A rule without daylight time gives its standard type even when daylight is asked for.
ZoneType footerType(const PosixTz& rule, bool daylight) {
    if (daylight && rule.daylight) {
        return {rule.daylight->offset, true, rule.daylight->name};
    }
    return {rule.standardOffset, false, rule.standardName};
}

std::int64_t utcYear(std::int64_t seconds) {
    // Days must round down for instants before 1970: second -1 belongs to day -1, in 1969, while
    // plain division would give day 0.
    return civilFromDays(floorDiv(seconds, 86400)).year;
}

std::vector<ZoneChange> footerChangesAfter(const PosixTz& footer, std::optional<std::int64_t> after,
                                           ZoneType current, std::int64_t until) {
    std::vector<ZoneChange> out;
    if (!footer.daylight) {
        return out;
    }
    // Never before firstFooterYear, so that a file's far-off last change cannot ask for millions of years.
    const std::int64_t firstYear = std::max(after ? utcYear(*after) - 1 : firstFooterYear, firstFooterYear);
    // One year more on each side, since a change near New Year in local time can fall in the
    // neighbouring UTC year: midnight on 1 January at UTC+10 is 14:00 UTC on 31 December. The loop
    // below drops what lies outside the span.
    const std::int64_t lastYear = utcYear(until) + 1;
    std::vector<PosixChange> changes;
    for (std::int64_t year = firstYear; year <= lastYear; ++year) {
        const auto inYear = posixChangesInYear(footer, year);
        changes.insert(changes.end(), inYear.begin(), inYear.end());
    }
    // Changes at one instant (a year's end meeting the next year's start) leave the last one in force.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const PosixChange& a, const PosixChange& b) { return a.at < b.at; });
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i + 1 < changes.size() && changes[i + 1].at == changes[i].at) {
            continue;
        }
        // Both ends are excluded. A skipped change leaves current alone, because current is
        // already the type in force at `after`.
        if ((after && changes[i].at <= *after) || changes[i].at >= until) {
            continue;
        }
        ZoneType to = footerType(footer, changes[i].toDaylight);
        // Comparing with the type in force avoids a change that changes nothing, for example when
        // the last listed change already went to the same type.
        if (to != current) {
            out.push_back({changes[i].at, to});
            current = std::move(to);
        }
    }
    return out;
}

std::vector<ZoneChange> footerChanges(const ZoneRules& rules, std::int64_t until) {
    if (!rules.footer) {
        return {};
    }
    if (rules.changes.empty()) {
        return footerChangesAfter(*rules.footer, std::nullopt, rules.initial, until);
    }
    return footerChangesAfter(*rules.footer, rules.changes.back().at, rules.changes.back().to, until);
}

std::vector<ZoneChange> allChanges(const ZoneRules& rules, std::int64_t until) {
    std::vector<ZoneChange> out;
    for (const ZoneChange& c : rules.changes) {
        if (c.at >= until) {
            // The footer applies only after the last listed change, so once a listed one reaches
            // `until`, the footer has nothing to add.
            return out;
        }
        out.push_back(c);
    }
    const auto more = footerChanges(rules, until);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

} // namespace dates::detail
