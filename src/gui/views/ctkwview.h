// SPDX-License-Identifier: MIT
#pragma once
// The detail page of one production: five lines, red on pale yellow, in a fixed
// 500 x 300 child window over the matrix list's top left corner. The tree view
// chooses the production and shows or hides the window.
#include <QLabel>
#include <QStringList>

namespace tarnwick {
struct Production;
}

class CTkwView : public QLabel {
    Q_OBJECT
public:
    explicit CTkwView(QWidget* parent = nullptr);

    // The production shown, not owned; none paints the background only. Setting it
    // does not repaint: the writer invalidates or shows the window itself.
    tarnwick::Production* m_pProduction = nullptr;

    // The page's font: 11 points, -(LOGPIXELSY * 11 / 72) pixels high.
    static QFont PageFont(int logicalDpiY);
    // The five lines of the page for `production`.
    static QStringList PageLines(const tarnwick::Production& production);

protected:
    void paintEvent(QPaintEvent* event) override;
};
