// SPDX-License-Identifier: MIT
#include "views/ctkwview.h"

#include <QFontMetrics>
#include <QPainter>

#include "model/production.h"
#include "platform/text_edge.h"
#include "text/number.h"
#include "views/detail_view_constants.h"

CTkwView::CTkwView(QWidget* parent) : QLabel(parent) {
    setProperty("controlId", kDetailWindowId);
    setGeometry(kDetailWindowRect);
    // The page fills its own background in paintEvent, so Qt need not do it before.
    setAutoFillBackground(false);
    hide();
}

QFont CTkwView::PageFont(int logicalDpiY) {
    QFont font;
    font.setFamilies({kDetailFontFace, kDetailFallbackFontFace});
    font.setStyleHint(QFont::SansSerif);
    // Multiplying before dividing matters in integer arithmetic: at 96 dpi, 96 * 11 / 72 gives 14,
    // while 11 / 72 alone would be 0.
    font.setPixelSize(logicalDpiY * kDetailFontPoints / 72);
    font.setWeight(QFont::Normal);
    return font;
}

// Builds the texts without painting, in the order in which paintEvent draws them; price and cost
// go through the fixed two-decimal format.
QStringList CTkwView::PageLines(const tarnwick::Production& production) {
    const auto amount = [](float value) { return QString::fromStdString(tarnwick::FormatFixed2(value)); };
    return {
        kDetailNameLine.arg(platform::ToQString(production.name)),
        kDetailIdLine.arg(platform::ToQString(production.id)),
        kDetailPriceLine.arg(amount(production.price)),
        kDetailCostLine.arg(amount(production.cost)),
        kDetailBoundsLine.arg(production.minimum).arg(production.maximum),
    };
}

void CTkwView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Painted before the production is tested, so that an empty page still covers the matrix
    // beneath it.
    painter.fillRect(rect(), QColor(kPlanViewBackground));
    if (!m_pProduction) return;
    painter.setFont(PageFont(logicalDpiY()));
    painter.setPen(QColor(kPlanViewText));
    painter.setBackground(QColor(kPlanViewBackground));
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QStringList lines = PageLines(*m_pProduction);
    // Measured once, on the first line, as the text extent the line step is built on.
    const int h = QFontMetrics(painter.font()).size(Qt::TextSingleLine, lines.first()).height();
    for (int k = 0; k < lines.size(); ++k) {
        // With a text height of 17 the step is 20, and the lines start at 3, 23, 43, 63 and 83.
        const int top = kDetailFirstLineTop + k * (h + kDetailLineGap);
        painter.drawText(QRect(kDetailLeftMargin, top, width(), h),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, lines[k]);
    }
}
