// SPDX-License-Identifier: MIT
#pragma once
// The four window messages between the plan windows. They are posted, never sent:
// a receiver handles them after the sender has returned, in the order they were
// posted, when the user-interface thread is back in its event loop.
//
//   platform::PostWindowMessage(treeView, WM_PLAN_TITLE_CHANGED);
//
// A receiver overrides QObject::customEvent (or event) and looks at the type:
//
//   void CMyView::customEvent(QEvent* e) {
//       if (e->type() == platform::WindowMessageType(WM_PRODUCTION_ADDED)) ...
//       auto* message = static_cast<platform::WindowMessage*>(e);  // wParam(), lParam()
//   }
#include <QEvent>
#include <QObject>

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_PLAN_LOADED = WM_USER + 100;         // 1124: document -> matrix view
inline constexpr int WM_PLAN_TITLE_CHANGED = WM_USER + 105;  // 1129: document, Save -> tree view
inline constexpr int WM_PRODUCTION_ADDED = WM_USER + 110;    // 1134: Add Production -> tree view
inline constexpr int WM_PRODUCTION_CHANGED = WM_USER + 115;  // 1139: Edit Production -> tree view

namespace platform {

// The event type of a window message: the message's own number, reserved with Qt
// so that no other part of the program is handed the same type.
QEvent::Type WindowMessageType(int message);

class WindowMessage : public QEvent {
public:
    WindowMessage(int message, quintptr wParam, qintptr lParam);
    int message() const { return static_cast<int>(type()); }
    quintptr wParam() const { return wParam_; }
    qintptr lParam() const { return lParam_; }

private:
    quintptr wParam_;
    qintptr lParam_;
};

// Queues the message for `receiver`; nothing happens for a null receiver.
void PostWindowMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0);

// True when `event` is the window message `message`.
inline bool IsWindowMessage(const QEvent* event, int message) {
    return event->type() == static_cast<QEvent::Type>(message);
}

}  // namespace platform
