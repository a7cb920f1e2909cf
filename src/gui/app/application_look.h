// SPDX-License-Identifier: MIT
#pragma once
// The application looks, commands 205 to 219: each a Qt style with a palette of its
// own. 211 to 214 have no menu entry and repeat the current Office 2007 look.
#include <QColor>
#include <QString>

inline constexpr int kDefaultApplicationLook = 215;
inline const QString kWorkspaceSection = QStringLiteral("Workspace");
inline const QString kApplicationLookEntry = QStringLiteral("ApplicationLook");

struct ApplicationLook {
    int id;
    QString menuText;  // empty: not on the menus
    QString style;     // Qt style name
    QRgb window;
    QRgb windowText;
    QRgb base;
    QRgb button;
    QRgb highlight;
};

// The look of `id`, resolving 211-214 to the current Office 2007 style; an ID
// outside 205-219 gives the default look.
const ApplicationLook& LookFor(int id);

// Switches the application's style and palette to the look of `id`.
void ApplyApplicationLook(int id);
