#pragma once

#include "richtext/AttributedString.h"

#include <QFont>
#include <QIcon>
#include <cstddef>
#include <optional>

namespace platform {

// The first image attached to a styled title, as an icon for its menu action; key tells images apart
// cheaply (0: no image), so an action's icon is replaced only when the image changes.
struct TitleImage {
    QIcon icon;
    std::size_t key = 0;
};
TitleImage firstTitleImage(const richtext::AttributedString& text);

// The font of the first run that names one, mapped onto a Qt font ("Helvetica-BoldOblique", 14 pt ->
// Helvetica, bold, italic, 14 pt); none when no run names a font.
std::optional<QFont> firstTitleFont(const richtext::AttributedString& text);

} // namespace platform
