#pragma once

#include <QIcon>
#include <QString>
#include <set>
#include <string>

namespace services {
class Log;
}

namespace platform {

// The tray's icon: one of our drawings (a Qt resource under its name, ":/clock"), with the count
// painted on it as a badge. Sizes from 16 to 64 px are rendered, so each panel picks a sharp one.
class TrayIcons {
public:
    explicit TrayIcons(services::Log& log) : log_(log) {}

    // name empty: a transparent image, so the tray entry keeps its place and stays clickable (with a
    // count it shows the badge alone). An unknown name is logged once and drawn as "clock".
    QIcon make(const std::string& name, const std::string& count);
    // The same icon asking for attention (alerts are open): an amber mark with "!" at its upper left.
    QIcon makeAttention(const std::string& name, const std::string& count);

private:
    QIcon drawn(const std::string& name, const std::string& count, bool attention);
    QImage base(const std::string& name, int size);

    services::Log& log_;
    std::set<std::string> reportedMissing_;
};

// The preferences window's picture of a sync state ("graphics_green.png", "graphics.png" for none): the
// tray's drawing of that state, at size px; transparent for a name without a drawing.
QImage syncPicture(const std::string& picture, int size);
// What the picture says, for screen readers.
QString syncPictureDescription(const std::string& picture);

// "Dorvane", or "Dorvane (2)" with a count.
QString trayToolTip(const std::string& count);

// Paints the count in a red badge at the lower right of image.
void paintBadge(QImage& image, const QString& count);
// Paints the attention mark at the upper left of image.
void paintAttentionMark(QImage& image);

} // namespace platform
