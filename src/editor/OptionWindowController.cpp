/*
 * Carries the three repeat values of a reminder into the controls of a modal window and back out.
 * initWithRect() keeps copies of the values, fills the window from them and runs it; while it
 * runs, the window calls repeatIntervalPopAction() and OK() on this object. OK() alone replaces
 * the kept values, so a window that is closed otherwise, or never made, leaves the caller reading
 * what it passed in. Pop-up indexes double as the numbers they show, which lets values be stored
 * straight from the selection.
 */
#include "editor/OptionWindowController.h"

#include "i18n/Translate.h"

#include <algorithm>
#include <array>
#include <string>

namespace editor {

namespace {

struct PopRange {
    OptionPop pop;
    int last; // items "0" to last
};

// The last item is included, so hour has 25 items (0 to 24) and minute has 61. Each list must
// start at 0 without gaps, because OK() stores the selected index as the value.
constexpr std::array<PopRange, 7> kNumberPops{{{OptionPop::month, 12},
                                               {OptionPop::day, 31},
                                               {OptionPop::hour, 24},
                                               {OptionPop::minute, 60},
                                               {OptionPop::dayBefore, 31},
                                               {OptionPop::hourBefore, 24},
                                               {OptionPop::minuteBefore, 60}}};

// Months, days, hours, minutes of each preset.
constexpr std::array<std::array<int, 4>, 6> kPresets{
    {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 7, 0, 0}, {1, 0, 0, 0}}};

// A pop-up that is not in the table, such as repeatInterval, gives 0.
int lastOf(OptionPop pop) {
    for (const auto& range : kNumberPops)
        if (range.pop == pop)
            return range.last;
    return 0;
}

// Element i of an array value as an integer; stored values of older or foreign files may be short or
// of another kind, and read as 0 then.
std::int64_t intAt(const plist::Value& array, std::size_t i) {
    if (!array.isArray() || i >= array.asArray().size() || !array.asArray()[i].isNumber())
        return 0;
    return array.asArray()[i].asInteger();
}

// The static empty value gives the returned reference something that outlives the call when the
// key is absent or dict is no dictionary. Otherwise the reference points into dict, which must
// stay alive while it is used.
const plist::Value& member(const plist::Value& dict, const char* key) {
    static const plist::Value none;
    if (!dict.isDictionary())
        return none;
    const plist::Value* v = dict.asDictionary().find(key);
    return v ? *v : none;
}

// A value the pop-up cannot show is shown as its nearest item rather than silently as 0.
void selectClamped(OptionWindowView& view, OptionPop pop, std::int64_t value) {
    // Clamped as 64 bits before the cast, so a huge stored number cannot wrap into a valid index.
    // A stored 90 for minute selects 60, and -5 selects 0.
    view.selectIndex(pop, static_cast<int>(std::clamp<std::int64_t>(value, 0, lastOf(pop))));
}

} // namespace

// Each test looks at one element and ignores the rest, so the order decides: {0, 1, 0, 1} gives 1
// (Every Minute) though its day is 1 too, and {0, 7, 2, 0} gives 4.
int OptionWindowController::presetFor(const plist::Value& interval) {
    if (intAt(interval, 3) == 1)
        return 1;
    if (intAt(interval, 2) == 1)
        return 2;
    if (intAt(interval, 1) == 1)
        return 3;
    if (intAt(interval, 1) == 7)
        return 4;
    if (intAt(interval, 0) == 1)
        return 5;
    return 0;
}

void OptionWindowController::initWithRect(const Rect& frame, const plist::Value& interval,
                                          const plist::Value& extra, const plist::Value& offset) {
    reminderInterval_ = interval;
    reminderExtra_ = extra;
    reminderOffset_ = offset;
    pressedOK_ = false;
    view_ = windows_.makeOptionWindow();
    if (!view_)
        return;
    view_->setFrame(frame);
    fillWindow();
    view_->runModal(*this);
}

void OptionWindowController::fillWindow() {
    OptionWindowView& v = *view_;
    for (const auto& range : kNumberPops) {
        std::vector<std::string> titles;
        for (int n = 0; n <= range.last; ++n)
            titles.push_back(std::to_string(n));
        v.fillPop(range.pop, titles);
    }
    // The order of these titles must match the rows of kPresets and the numbers presetFor()
    // returns: item 4 is Every Week, row 4 is {0, 7, 0, 0}.
    v.fillPop(OptionPop::repeatInterval,
              {i18n::tr("No Repeat"), i18n::tr("Every Minute"), i18n::tr("Every Hour"), i18n::tr("Every Day"),
               i18n::tr("Every Week"), i18n::tr("Every Month")});
    // All days start checked, so a day the stored array does not reach stays on: with five
    // elements, days 5 and 6 remain checked. An element that is there but is not a number unchecks
    // its day.
    for (int day = 0; day < 7; ++day)
        v.setWeekday(day, true);
    const OptionPop intervalPops[] = {OptionPop::month, OptionPop::day, OptionPop::hour, OptionPop::minute};
    for (std::size_t i = 0; i < 4; ++i)
        selectClamped(v, intervalPops[i], intAt(reminderInterval_, i));
    v.selectIndex(OptionPop::repeatInterval, presetFor(reminderInterval_));
    const plist::Value& days = member(reminderExtra_, "days");
    for (int day = 0; day < 7; ++day)
        if (days.isArray() && static_cast<std::size_t>(day) < days.asArray().size())
            v.setWeekday(day, days.asArray()[static_cast<std::size_t>(day)].isNumber() &&
                                  days.asArray()[static_cast<std::size_t>(day)].asBool());
    const plist::Value& times = member(reminderExtra_, "times");
    v.setBeforeTime({static_cast<int>(intAt(times, 0)), static_cast<int>(intAt(times, 1))});
    v.setAfterTime({static_cast<int>(intAt(times, 2)), static_cast<int>(intAt(times, 3))});
    const OptionPop offsetPops[] = {OptionPop::dayBefore, OptionPop::hourBefore, OptionPop::minuteBefore};
    for (std::size_t i = 0; i < 3; ++i)
        selectClamped(v, offsetPops[i], intAt(reminderOffset_, i));
}

void OptionWindowController::repeatIntervalPopAction() {
    if (!view_)
        return;
    // The index is checked before it is used on kPresets; a selection outside the table leaves the
    // four pop-ups as they are.
    const int preset = view_->selectedIndex(OptionPop::repeatInterval);
    if (preset < 0 || preset >= static_cast<int>(kPresets.size()))
        return;
    const OptionPop pops[] = {OptionPop::month, OptionPop::day, OptionPop::hour, OptionPop::minute};
    for (std::size_t i = 0; i < 4; ++i)
        view_->selectIndex(pops[i], kPresets[static_cast<std::size_t>(preset)][i]);
}

void OptionWindowController::OK() {
    if (!view_)
        return;
    const OptionWindowView& v = *view_;
    reminderInterval_ = plist::Array{v.selectedIndex(OptionPop::month), v.selectedIndex(OptionPop::day),
                                     v.selectedIndex(OptionPop::hour), v.selectedIndex(OptionPop::minute)};
    plist::Array days;
    for (int day = 0; day < 7; ++day)
        days.emplace_back(v.weekday(day));
    const TimeOfDay start = v.beforeTime();
    const TimeOfDay end = v.afterTime();
    // Built anew with these two keys, so other keys the extra value came with are not carried
    // over.
    reminderExtra_ = plist::Dictionary{
        {"days", std::move(days)}, {"times", plist::Array{start.hour, start.minute, end.hour, end.minute}}};
    reminderOffset_ =
        plist::Array{v.selectedIndex(OptionPop::dayBefore), v.selectedIndex(OptionPop::hourBefore),
                     v.selectedIndex(OptionPop::minuteBefore)};
    pressedOK_ = true;
    view_->close();
}

} // namespace editor
