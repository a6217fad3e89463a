#pragma once

#include "dates/Locality.h"
#include "i18n/Translate.h"
#include "plist/Value.h"

#include <array>
#include <string>

namespace alerts {

// The quick choices beside Remind Again: the same new reminder, without the editor.
enum class Snooze { fiveMinutes, fifteenMinutes, oneHour, tomorrowMorning };

struct SnoozeChoice {
    Snooze which;
    const char* title; // marked for the catalog: show it through i18n::translated()
};

inline constexpr std::array<SnoozeChoice, 4> kSnoozeChoices = {{
    // TRANSLATORS: the snooze choices of an alert window, beside Remind Again.
    {Snooze::fiveMinutes, i18n::noop("In 5 Minutes")},
    {Snooze::fifteenMinutes, i18n::noop("In 15 Minutes")},
    {Snooze::oneHour, i18n::noop("In 1 Hour")},
    {Snooze::tomorrowMorning, i18n::noop("Tomorrow Morning")},
}};

// When the new reminder is due: elapsed time from now, or 9:00 local time on the next calendar day
// (a day skipped or doubled by a daylight-saving change still lands on 9:00 by the wall clock).
plist::Date snoozeDate(Snooze which, plist::Date now, const dates::Locality& locality = {});

// What a snooze hands to whoever makes the new reminder: the alert's text and rich text, its boxes as
// the user left them, and the choice.
struct SnoozeNotice {
    std::string reminderType;
    std::string reminderMessage;
    plist::Data reminderRTFData;
    bool smsState = false;
    bool emailState = false;
    Snooze when = Snooze::fiveMinutes;
};

} // namespace alerts
