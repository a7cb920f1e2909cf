// SPDX-License-Identifier: MIT
#include "platform/window_message.h"

#include <QCoreApplication>

namespace platform {
namespace {

// Reserve the four numbers before anything else can ask Qt for a free event type.
const bool reserved = [] {
    for (int message : {WM_PLAN_LOADED, WM_PLAN_TITLE_CHANGED, WM_PRODUCTION_ADDED,
                        WM_PRODUCTION_CHANGED})
        QEvent::registerEventType(message);
    return true;
}();

}  // namespace

QEvent::Type WindowMessageType(int message) {
    (void)reserved;
    return static_cast<QEvent::Type>(message);
}

WindowMessage::WindowMessage(int message, quintptr wParam, qintptr lParam)
    : QEvent(WindowMessageType(message)), wParam_(wParam), lParam_(lParam) {}

void PostWindowMessage(QObject* receiver, int message, quintptr wParam, qintptr lParam) {
    if (!receiver) return;
    // One priority for all of them keeps the posting order across receivers.
    QCoreApplication::postEvent(receiver, new WindowMessage(message, wParam, lParam),
                                Qt::NormalEventPriority);
}

}  // namespace platform
