#include "dates/IcuZoneRules.h"

#include "dates/CivilTime.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unicode/rbtz.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>
#include <vector>

namespace dates::detail {

namespace {

// ICU splits an offset into a standard part and a daylight-saving part; TZif files only mark a type as
// daylight saving. The standard part is the offset of the nearest standard type. Negative daylight
// saving (Ireland's winter, Morocco's Ramadan) counts as standard time of its own offset: the totals,
// which are all that the arithmetic and the formats used here depend on, stay exact.
struct Split {
    std::int32_t raw; // milliseconds, as ICU counts
    std::int32_t dst;
};

Split split(std::int32_t offset, bool daylight, std::optional<std::int32_t> standard) {
    if (!daylight) {
        return {offset * 1000, 0};
    }
    const std::int32_t base = standard ? *standard : offset - 3600;
    return offset > base ? Split{base * 1000, (offset - base) * 1000} : Split{offset * 1000, 0};
}

using RuleKey = std::tuple<std::string, std::int32_t, std::int32_t>;

std::optional<icu::DateTimeRule> icuDateRule(const PosixDateRule& rule) {
    const std::int32_t millis = rule.seconds * 1000;
    switch (rule.kind) {
    case PosixDateRule::Kind::monthWeekDay:
        return icu::DateTimeRule(rule.month - 1, rule.week == 5 ? -1 : rule.week, rule.weekday + UCAL_SUNDAY,
                                 millis, icu::DateTimeRule::WALL_TIME);
    case PosixDateRule::Kind::julianNoLeap: {
        const CivilDay day = civilFromDays(daysFromCivil({1971, 1, 1}) + rule.day - 1);
        return icu::DateTimeRule(day.month - 1, day.day, millis, icu::DateTimeRule::WALL_TIME);
    }
    case PosixDateRule::Kind::zeroBased:
        if (rule.day < 59) {
            const CivilDay day = civilFromDays(daysFromCivil({1971, 1, 1}) + rule.day);
            return icu::DateTimeRule(day.month - 1, day.day, millis, icu::DateTimeRule::WALL_TIME);
        }
        return std::nullopt; // its month and day move in leap years
    }
    return std::nullopt;
}

// ICU's yearly rules find each year's change from the UTC year and expect one change into and one out
// of daylight saving per year, well inside it and in the same order every year.
bool regularFrom(const PosixTz& rule, std::int64_t firstYear) {
    std::optional<bool> firstToDaylight;
    for (std::int64_t year = firstYear; year < firstYear + 400; ++year) {
        const auto changes = posixChangesInYear(rule, year);
        const std::int64_t yearStart = daysFromCivil({year, 1, 1}) * 86400;
        const std::int64_t yearEnd = daysFromCivil({year + 1, 1, 1}) * 86400;
        if (changes.size() != 2 || changes[0].at == changes[1].at ||
            changes[0].toDaylight == changes[1].toDaylight ||
            (firstToDaylight && *firstToDaylight != changes[0].toDaylight)) {
            return false;
        }
        for (const PosixChange& c : changes) {
            if (c.at < yearStart + 3 * 86400 || c.at > yearEnd - 3 * 86400) {
                return false;
            }
        }
        firstToDaylight = changes[0].toDaylight;
    }
    return true;
}

// The same rules with the listed changes that the footer would make anyway left to the footer: zic's
// "fat" files list them until 2037, and ICU looks a listed change up by walking back from the last.
// Once the footer predicts the changes from some listed one on, it predicts them from every later one,
// so the search walks back from the end and stops at the first listed change it does not predict.
ZoneRules withoutPredictedChanges(const ZoneRules& rules) {
    const std::size_t count = rules.changes.size();
    if (!rules.footer || !rules.footer->daylight || count < 2 || rules.changes.back().at > listedFooterEnd) {
        return rules;
    }
    const PosixTz& footer = *rules.footer;
    const std::int64_t last = rules.changes.back().at;
    std::size_t kept = count;
    while (kept > 1) {
        const ZoneChange& before = rules.changes[kept - 2];
        const auto predicted = footerChangesAfter(footer, before.at, before.to, last + 1);
        const auto listed = rules.changes.begin() + static_cast<std::ptrdiff_t>(kept - 1);
        const bool same =
            std::equal(predicted.begin(), predicted.end(), listed, rules.changes.end(),
                       [](const ZoneChange& a, const ZoneChange& b) { return a.at == b.at && a.to == b.to; });
        if (!same) {
            break;
        }
        --kept;
    }
    if (kept == count) {
        return rules;
    }
    ZoneRules shorter;
    shorter.initial = rules.initial;
    shorter.changes.assign(rules.changes.begin(), rules.changes.begin() + static_cast<std::ptrdiff_t>(kept));
    shorter.footer = rules.footer;
    return shorter;
}

// The offsets of a built zone from 1900 to 2200 as a sorted table, so that the lookups ICU's calendars
// make at every step are a binary search instead of RuleBasedTimeZone's walk back through its list (or
// its yearly rules, for every date after the last listed change). The answers are the zone's own: the
// table is read from it.
class OffsetLookup {
public:
    explicit OffsetLookup(const icu::RuleBasedTimeZone& zone) {
        UErrorCode status = U_ZERO_ERROR;
        zone.getOffset(begin, false, initialRaw_, initialDst_, status);
        icu::TimeZoneTransition transition;
        UDate base = begin;
        while (U_SUCCESS(status) && zone.getNextTransition(base, false, transition) &&
               transition.getTime() < end) {
            base = transition.getTime();
            const icu::TimeZoneRule* to = transition.getTo();
            utc_.push_back(base);
            raw_.push_back(to->getRawOffset());
            dst_.push_back(to->getDSTSavings());
            wall_.push_back(base + to->getRawOffset() + to->getDSTSavings());
        }
        usable_ = U_SUCCESS(status);
        // A wall-clock lookup takes the last change whose time plus its new offset is not later; that
        // is a binary search only while those local times keep their order.
        wallUsable_ =
            usable_ && std::adjacent_find(wall_.begin(), wall_.end(), std::greater_equal<>()) == wall_.end();
    }

    // Empty outside the table: the zone itself answers there.
    bool find(UDate date, bool local, int32_t& raw, int32_t& dst) const {
        if (!usable_ || !(date >= begin + margin && date < end - margin) || (local && !wallUsable_)) {
            return false;
        }
        const std::vector<UDate>& times = local ? wall_ : utc_;
        const auto after = std::upper_bound(times.begin(), times.end(), date);
        if (after == times.begin()) {
            raw = initialRaw_;
            dst = initialDst_;
        } else {
            const auto index = static_cast<std::size_t>(after - times.begin()) - 1;
            raw = raw_[index];
            dst = dst_[index];
        }
        return true;
    }

private:
    static constexpr UDate begin = -2208988800000.0; // 1900-01-01
    static constexpr UDate end = 7258118400000.0;    // 2200-01-01
    static constexpr UDate margin = 2 * 86400000.0;  // beyond any offset, so wall times stay inside
    std::vector<UDate> utc_;
    std::vector<UDate> wall_;
    std::vector<int32_t> raw_;
    std::vector<int32_t> dst_;
    int32_t initialRaw_ = 0;
    int32_t initialDst_ = 0;
    bool usable_ = false;
    bool wallUsable_ = false;
};

struct SharedRules {
    explicit SharedRules(std::unique_ptr<icu::RuleBasedTimeZone> built)
        : zone(std::move(built)), lookup(*zone) {}
    std::unique_ptr<icu::RuleBasedTimeZone> zone;
    OffsetLookup lookup;
};

// ICU's calendars clone their zone at many steps (an increment by months clones the calendar to find
// the month's length), and a RuleBasedTimeZone rebuilds all its transitions when cloned. This zone
// shares one built RuleBasedTimeZone among its clones, which only read it.
class SharedRulesZone : public icu::BasicTimeZone {
public:
    SharedRulesZone(const icu::UnicodeString& id, std::shared_ptr<const SharedRules> shared)
        : BasicTimeZone(id), shared_(std::move(shared)), rules_(shared_->zone.get()) {}

    SharedRulesZone* clone() const override { return new SharedRulesZone(*this); }

    bool operator==(const icu::TimeZone& other) const override {
        const auto* shared = dynamic_cast<const SharedRulesZone*>(&other);
        icu::UnicodeString a;
        icu::UnicodeString b;
        return shared != nullptr && getID(a) == other.getID(b) &&
               (shared->rules_ == rules_ || rules_->operator==(*shared->rules_));
    }
    UBool hasSameRules(const icu::TimeZone& other) const override {
        const auto* shared = dynamic_cast<const SharedRulesZone*>(&other);
        return rules_->hasSameRules(shared != nullptr ? *shared->rules_ : other);
    }

    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                      int32_t millis, UErrorCode& status) const override {
        return rules_->getOffset(era, year, month, day, dayOfWeek, millis, status);
    }
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                      int32_t millis, int32_t monthLength, UErrorCode& status) const override {
        return rules_->getOffset(era, year, month, day, dayOfWeek, millis, monthLength, status);
    }
    void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                   UErrorCode& status) const override {
        if (U_SUCCESS(status) && shared_->lookup.find(date, local, rawOffset, dstOffset)) {
            return;
        }
        rules_->getOffset(date, local, rawOffset, dstOffset, status);
    }
    void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                            UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset, int32_t& dstOffset,
                            UErrorCode& status) const override {
        rules_->getOffsetFromLocal(date, nonExistingTimeOpt, duplicatedTimeOpt, rawOffset, dstOffset, status);
    }
    void setRawOffset(int32_t) override {} // rules from the database are not changed piecemeal
    int32_t getRawOffset() const override { return rules_->getRawOffset(); }
    int32_t getDSTSavings() const override { return rules_->getDSTSavings(); }
    UBool useDaylightTime() const override { return rules_->useDaylightTime(); }
    UBool inDaylightTime(UDate date, UErrorCode& status) const override {
        int32_t raw = 0;
        int32_t dst = 0;
        rules_->getOffset(date, false, raw, dst, status);
        return dst != 0;
    }

    UBool getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
        return rules_->getNextTransition(base, inclusive, result);
    }
    UBool getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
        return rules_->getPreviousTransition(base, inclusive, result);
    }
    int32_t countTransitionRules(UErrorCode& status) const override {
        return rules_->countTransitionRules(status);
    }
    void getTimeZoneRules(const icu::InitialTimeZoneRule*& initial, const icu::TimeZoneRule* trsrules[],
                          int32_t& trscount, UErrorCode& status) const override {
        rules_->getTimeZoneRules(initial, trsrules, trscount, status);
    }

    static UClassID getStaticClassID() {
        static char id = 0;
        return &id;
    }
    UClassID getDynamicClassID() const override { return getStaticClassID(); }

private:
    std::shared_ptr<const SharedRules> shared_;
    const icu::RuleBasedTimeZone* rules_;
};

template <typename Rule> void add(icu::RuleBasedTimeZone& zone, std::unique_ptr<Rule> rule) {
    UErrorCode status = U_ZERO_ERROR;
    // The zone owns the rule whatever happens: ICU deletes a rule it refuses.
    zone.addTransitionRule(rule.release(), status);
    if (U_FAILURE(status)) {
        throw ZoneFileError(std::string("ICU refused a rule: ") + u_errorName(status));
    }
}

} // namespace

std::unique_ptr<icu::BasicTimeZone> makeIcuZone(const std::string& id, const ZoneRules& rules) {
    auto shared = std::make_shared<const SharedRules>(makeIcuRules(id, rules));
    return std::make_unique<SharedRulesZone>(icu::UnicodeString::fromUTF8(id), std::move(shared));
}

std::unique_ptr<icu::RuleBasedTimeZone> makeIcuRules(const std::string& id, const ZoneRules& fullRules) {
    const ZoneRules rules = withoutPredictedChanges(fullRules);
    const PosixTz* footer = rules.footer && rules.footer->daylight ? &*rules.footer : nullptr;
    const auto startRule = footer ? icuDateRule(footer->daylight->start) : std::nullopt;
    const auto endRule = footer ? icuDateRule(footer->daylight->end) : std::nullopt;
    const std::int64_t lastYear = std::max(
        rules.changes.empty() ? firstFooterYear - 2 : utcYear(rules.changes.back().at), firstFooterYear - 2);
    // The final rules start two years after the last listed change; the footer's changes before that
    // are listed, so that ICU, which prefers a final rule's earlier change to a listed one, never
    // meets a final rule before the last listed change.
    const std::int64_t finalYear = lastYear + 2;
    const bool finalRules = startRule && endRule && regularFrom(*footer, finalYear);
    const std::int64_t listedUntil = !footer      ? INT64_MAX
                                     : finalRules ? daysFromCivil({finalYear + 1, 1, 1}) * 86400
                                                  : listedFooterEnd;
    const std::vector<ZoneChange> changes = allChanges(rules, listedUntil);

    // The nearest standard offset before each change (or after, for daylight saving at the start).
    std::vector<std::optional<std::int32_t>> standard(changes.size() + 1);
    std::optional<std::int32_t> seen =
        rules.initial.daylight ? std::nullopt : std::optional(rules.initial.offset);
    standard[0] = seen;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].to.daylight) {
            seen = changes[i].to.offset;
        }
        standard[i + 1] = seen;
    }
    for (std::size_t i = standard.size(); i-- > 0;) {
        if (!standard[i] && i + 1 < standard.size()) {
            standard[i] = standard[i + 1];
        }
    }

    const Split initial = split(rules.initial.offset, rules.initial.daylight, standard[0]);
    auto zone = std::make_unique<icu::RuleBasedTimeZone>(
        icu::UnicodeString::fromUTF8(id),
        new icu::InitialTimeZoneRule(icu::UnicodeString::fromUTF8(rules.initial.abbreviation), initial.raw,
                                     initial.dst));
    RuleKey current{rules.initial.abbreviation, initial.raw, initial.dst};
    std::map<RuleKey, std::vector<UDate>> starts;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const ZoneType& to = changes[i].to;
        const Split s = split(to.offset, to.daylight, standard[i + 1]);
        RuleKey key{to.abbreviation, s.raw, s.dst};
        if (key != current) {
            starts[key].push_back(static_cast<UDate>(changes[i].at) * 1000.0);
            current = std::move(key);
        }
    }
    for (const auto& [key, times] : starts) {
        add(*zone, std::make_unique<icu::TimeArrayTimeZoneRule>(
                       icu::UnicodeString::fromUTF8(std::get<0>(key)), std::get<1>(key), std::get<2>(key),
                       times.data(), static_cast<std::int32_t>(times.size()), icu::DateTimeRule::UTC_TIME));
    }
    if (finalRules) {
        const PosixTz::Daylight& d = *footer->daylight;
        const Split daylight = split(d.offset, true, footer->standardOffset);
        const auto year = static_cast<std::int32_t>(finalYear);
        add(*zone, std::make_unique<icu::AnnualTimeZoneRule>(icu::UnicodeString::fromUTF8(d.name),
                                                             daylight.raw, daylight.dst, *startRule, year,
                                                             icu::AnnualTimeZoneRule::MAX_YEAR));
        add(*zone, std::make_unique<icu::AnnualTimeZoneRule>(
                       icu::UnicodeString::fromUTF8(footer->standardName), footer->standardOffset * 1000, 0,
                       *endRule, year, icu::AnnualTimeZoneRule::MAX_YEAR));
    }
    UErrorCode status = U_ZERO_ERROR;
    zone->complete(status);
    if (U_FAILURE(status)) {
        throw ZoneFileError(std::string("ICU refused the rules: ") + u_errorName(status));
    }
    return zone;
}

} // namespace dates::detail
