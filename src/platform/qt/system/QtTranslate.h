#pragma once

#include "i18n/Translate.h"

#include <QString>

// The catalog's texts as QStrings for the Qt layer; the same keywords for the extraction script as
// i18n::tr and friends, so call them with literals.

namespace platform {

inline QString qtr(const char* text) {
    return QString::fromStdString(i18n::tr(text));
}
inline QString qtrc(const char* context, const char* text) {
    return QString::fromStdString(i18n::trc(context, text));
}
inline QString qtrn(const char* singular, const char* plural, std::int64_t n) {
    return QString::fromStdString(i18n::trn(singular, plural, n));
}

} // namespace platform
