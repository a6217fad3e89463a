// Renders the tray icons (the four clocks, then the sync states) at 16, 22, 32 and 48 px on a light and
// a dark panel, the last column with a count badge as the tray paints it, into one PNG for looking at
// (docs/screenshots/icons.png):
//   g++ -std=c++20 -fPIC -Isrc resources/icons/icon_sheet.cpp src/platform/qt/tray/TrayIcons.cpp \
//       $(pkg-config --cflags --libs Qt6Gui Qt6Svg) -o /tmp/icon_sheet
//   QT_QPA_PLATFORM=offscreen /tmp/icon_sheet resources/icons docs/screenshots/icons.png
#include "platform/qt/tray/TrayIcons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <iterator>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const char* names[] = {"clock",
                           "clock2",
                           "clock3",
                           "clock4",
                           "menu_item_icon_green",
                           "menu_item_icon_yellow",
                           "menu_item_icon_yellow_upload",
                           "menu_item_icon_yellow_merge",
                           "menu_item_icon_yellow_download",
                           "menu_item_icon_red",
                           "menu_item_icon_red_upload",
                           "menu_item_icon_red_download",
                           "menu_item_icon_none"};
    const int rows = static_cast<int>(std::size(names));
    const int sizes[] = {16, 22, 32, 48, 32};
    const int cell = 56, columns = 5;
    QImage sheet(cell * columns * 2, cell * rows, QImage::Format_ARGB32);
    sheet.fill(QColor("#f2f2f2"));
    QPainter painter(&sheet);
    painter.fillRect(cell * columns, 0, cell * columns, cell * rows, QColor("#2b2b2b"));
    for (int panel = 0; panel < 2; ++panel)
        for (int n = 0; n < rows; ++n)
            for (int s = 0; s < columns; ++s) {
                const int size = sizes[s];
                QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
                icon.fill(Qt::transparent);
                QPainter iconPainter(&icon);
                QSvgRenderer(QString(argv[1]) + "/" + names[n] + ".svg").render(&iconPainter);
                iconPainter.end();
                if (s == columns - 1)
                    platform::paintBadge(icon, QString::number(n + 1));
                painter.drawImage(panel * cell * columns + s * cell + (cell - size) / 2,
                                  n * cell + (cell - size) / 2, icon);
            }
    painter.end();
    return sheet.save(argv[2]) ? 0 : 1;
}
