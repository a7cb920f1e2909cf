// SPDX-License-Identifier: MIT
#pragma once
// Captions that carry Qt's modified placeholder "[*]": how a name goes into one, and
// the caption as the window system shows it.
#include <QString>
#include <QWidget>

namespace platform {

inline const QString kModifiedPlaceholder = QStringLiteral("[*]");

// `name` as text inside a caption with a placeholder: a "[*]" of its own is doubled,
// which Qt shows as one literal "[*]".
inline QString CaptionText(const QString& name) {
    QString text = name;
    text.replace(kModifiedPlaceholder, QStringLiteral("[*][*]"));
    return text;
}

// The caption as shown: the placeholder becomes "*" while the window is modified and
// disappears otherwise; a doubled one stands for itself.
inline QString ShownCaption(const QWidget& window) {
    const QString title = window.windowTitle();
    QString shown;
    for (qsizetype at = 0; at < title.size();) {
        if (title.mid(at, 6) == QStringLiteral("[*][*]")) {
            shown += kModifiedPlaceholder;
            at += 6;
        } else if (title.mid(at, 3) == kModifiedPlaceholder) {
            if (window.isWindowModified()) shown += u'*';
            at += 3;
        } else {
            shown += title[at++];
        }
    }
    return shown;
}

}  // namespace platform
