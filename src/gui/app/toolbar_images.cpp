// SPDX-License-Identifier: MIT
#include "app/toolbar_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/command_ids.h"
#include "views/matrix_view_constants.h"

namespace {

// Draws the program's pictures with QPainter on transparent pixmaps. ToolbarIcon makes one small
// image and lets Draw pick the picture by command id, while ApplicationIcon draws one design at
// several sizes and puts them all in a single QIcon. The toolbar pictures use plain pixel
// coordinates, so x must stay within 0 to 15 and y within 0 to 14.
constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;

// Leaves its grey pen and white brush set on the painter, and callers draw on with them. With a
// one-pixel pen the outline reaches x + w and y + h, so a page at 6, 5 of size 8 by 9 ends at 14,
// 14, the image's last row.
void Page(QPainter& p, int x, int y, int w, int h) {
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(x, y, w, h);
}

void Draw(QPainter& p, int command) {
    switch (command) {
    case ID_FILE_NEW:
        Page(p, 3, 1, 9, 12);
        p.drawLine(9, 1, 12, 4);
        break;
    case ID_FILE_OPEN:
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(250, 210, 90));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    case ID_FILE_SAVE:
        p.setPen(QColor(20, 20, 90));
        p.setBrush(QColor(60, 80, 170));
        p.drawRect(1, 1, 13, 12);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        break;
    case ID_EDIT_CUT:
        // No brush is set here, so the two ellipses stay unfilled rings.
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(4, 1, 10, 9);
        p.drawLine(11, 1, 5, 9);
        p.drawEllipse(2, 9, 4, 4);
        p.drawEllipse(9, 9, 4, 4);
        break;
    case ID_EDIT_COPY:
        Page(p, 1, 1, 8, 9);
        // Drawn second so that its white fill covers the corner of the first page.
        Page(p, 6, 4, 8, 9);
        break;
    case ID_EDIT_PASTE:
        p.setPen(QColor(90, 60, 20));
        p.setBrush(QColor(200, 160, 90));
        p.drawRect(1, 2, 10, 12);
        Page(p, 6, 5, 8, 9);
        break;
    case ID_FILE_PRINT:
        Page(p, 4, 1, 8, 5);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 6, 14, 6);
        break;
    case ID_APP_ABOUT:
        p.setPen(QColor(0, 60, 160));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(1, 0, 13, 13);
        p.setFont(QFont(QStringLiteral("Liberation Serif"), 8, QFont::Bold));
        p.drawText(QRect(1, 0, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
        break;
    // An unknown command draws nothing, and ToolbarIcon then returns a fully transparent image.
    default:
        break;
    }
}

}  // namespace

QIcon ToolbarIcon(int command) {
    QPixmap image(kImageWidth, kImageHeight);
    // A new QPixmap holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Draw(painter, command);
    return QIcon(image);
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap image(size, size);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // All coordinates below are on a 64 by 64 grid. At size 16 the scale is 0.25, so the
        // 56-unit square becomes 14 pixels wide and the 3-unit pen 0.75 pixels.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(QPen(QColor(176, 0, 0), 3));
        p.setBrush(QColor(255, 255, 218));
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 6, 6);
        p.setPen(QPen(QColor(255, 0, 0), 3));
        for (int y : {20, 32, 44}) p.drawLine(14, y, 50, y);
        p.setPen(QPen(QColor(176, 0, 0), 2));
        p.drawLine(26, 12, 26, 52);
        p.drawLine(40, 12, 40, 52);
        icon.addPixmap(image);
    }
    return icon;
}
