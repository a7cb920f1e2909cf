// SPDX-License-Identifier: MIT
#pragma once
// The one place where the core's UTF-16 texts and Qt's strings meet.
#include <QString>

#include "text/text.h"

namespace platform {

inline QString ToQString(tarnwick::TextView text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline tarnwick::Text ToText(const QString& text) { return text.toStdU16String(); }

}  // namespace platform
