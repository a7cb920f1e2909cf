// SPDX-License-Identifier: MIT
#include "app/application_look.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <array>

namespace {

// Names of styles that QStyleFactory knows. They must stay above kLooks, which copies them while
// it is built: objects in one file are initialized in the order they are defined.
const QString kWindows = QStringLiteral("Windows");
const QString kFusion = QStringLiteral("Fusion");

// Each row gives the ID, menu text, Qt style, then the window, window text, base, button and
// highlight colours. IDs 211 to 214 have no row because LookFor replaces them before it searches.
// The row for kDefaultApplicationLook must stay, as LookFor falls back to it.
const std::array<ApplicationLook, 11> kLooks{{
    {205, QStringLiteral("Windows &2000"), kWindows, qRgb(212, 208, 200), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(212, 208, 200), qRgb(10, 36, 106)},
    {206, QStringLiteral("Office &XP"), kFusion, qRgb(246, 244, 236), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(238, 236, 226), qRgb(182, 189, 210)},
    {207, QStringLiteral("&Windows XP"), kWindows, qRgb(236, 233, 216), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(244, 243, 238), qRgb(49, 106, 197)},
    {208, QStringLiteral("Office 200&3"), kFusion, qRgb(195, 218, 249), qRgb(0, 0, 64), qRgb(255, 255, 255), qRgb(158, 190, 245), qRgb(255, 192, 111)},
    {209, QStringLiteral("Visual Studio 200&5"), kFusion, qRgb(238, 237, 229), qRgb(0, 0, 0), qRgb(252, 252, 249), qRgb(225, 223, 210), qRgb(193, 210, 238)},
    {210, QStringLiteral("Visual Studio 200&8"), kFusion, qRgb(214, 219, 233), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(204, 213, 240), qRgb(51, 153, 255)},
    {215, QStringLiteral("&Blue Style"), kFusion, qRgb(191, 219, 255), qRgb(21, 66, 139), qRgb(255, 255, 255), qRgb(216, 232, 255), qRgb(255, 213, 77)},
    {216, QStringLiteral("B&lack Style"), kFusion, qRgb(83, 83, 83), qRgb(240, 240, 240), qRgb(45, 45, 45), qRgb(70, 70, 70), qRgb(255, 170, 50)},
    {217, QStringLiteral("&Silver Style"), kFusion, qRgb(208, 212, 221), qRgb(30, 30, 30), qRgb(255, 255, 255), qRgb(228, 231, 236), qRgb(120, 140, 170)},
    {218, QStringLiteral("&Aqua Style"), kFusion, qRgb(196, 226, 232), qRgb(0, 50, 70), qRgb(255, 255, 255), qRgb(170, 214, 222), qRgb(0, 128, 160)},
    {219, QString(), kWindows, qRgb(240, 240, 240), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(225, 225, 225), qRgb(51, 153, 255)},
}};

// The Office 2007 style that 211-214 repeat: the last one chosen.
int currentOffice2007 = kDefaultApplicationLook;

// Builds a full palette from five colours. The remaining roles are shades of these or a choice of
// black and white, so a new look needs no more than its row in kLooks.
QPalette PaletteOf(const ApplicationLook& look) {
    QPalette palette;
    const QColor window(look.window), text(look.windowText), base(look.base), button(look.button);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, base.darker(105));
    // Black or white by the brightness of the base, not the look's window text: the base of 216 is
    // grey 45, below 128, so its text is white.
    palette.setColor(QPalette::Text, qGray(look.base) < 128 ? QColor(Qt::white) : QColor(Qt::black));
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(look.highlight));
    // The same test on the highlight: 205 has (10, 36, 106), a grey of 38, and gets white; 215 has
    // (255, 213, 77), a grey of 206, and gets black.
    palette.setColor(QPalette::HighlightedText, qGray(look.highlight) < 128 ? QColor(Qt::white) : QColor(Qt::black));
    palette.setColor(QPalette::ToolTipBase, button.lighter(110));
    palette.setColor(QPalette::ToolTipText, text);
    // The bevel shades all come from the button colour, so raised and sunken edges match it in
    // every look.
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(125));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, button.darker(160));
    palette.setColor(QPalette::Shadow, button.darker(300));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, text.lighter(qGray(look.windowText) < 128 ? 400 : 60));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, text.lighter(qGray(look.windowText) < 128 ? 400 : 60));
    // A fixed mid-grey that does not depend on the base, which is dark in look 216.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    return palette;
}

}  // namespace

// The reference points into kLooks and stays valid while the program runs.
const ApplicationLook& LookFor(int id) {
    if (id >= 211 && id <= 214) id = currentOffice2007;
    for (const ApplicationLook& look : kLooks)
        if (look.id == id) return look;
    // Ends after one more call, because the default ID has a row of its own in the table.
    return LookFor(kDefaultApplicationLook);
}

void ApplyApplicationLook(int id) {
    // Remembered for this run only; it starts again at the default. 211 to 214 do not change it,
    // so they repeat the last real choice.
    if (id >= 215 && id <= 218) currentOffice2007 = id;
    const ApplicationLook& look = LookFor(id);
    // create returns null for a style Qt does not have; the present style then stays and only the
    // colours change. QApplication takes ownership of the new style.
    if (QStyle* style = QStyleFactory::create(look.style)) QApplication::setStyle(style);
    // Set after the style, so that the look's colours have the last word.
    QApplication::setPalette(PaletteOf(look));
}
