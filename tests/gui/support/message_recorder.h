// SPDX-License-Identifier: MIT
#pragma once
// Records the four window messages as they are handled: receiver class and number.
#include <QCoreApplication>
#include <QObject>
#include <QStringList>

class MessageRecorder : public QObject {
public:
    MessageRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    ~MessageRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    // "CLeftView:1129" and the like, in the order handled.
    QStringList handled;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const int type = static_cast<int>(event->type());
        if (type == 1124 || type == 1129 || type == 1134 || type == 1139)
            handled.append(QStringLiteral("%1:%2").arg(QString::fromLatin1(receiver->metaObject()->className())).arg(type));
        return false;
    }
};
