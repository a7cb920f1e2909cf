// SPDX-License-Identifier: MIT
#include "views/paged_tables.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "views/plan_printout_constants.h"

namespace paged_tables {

namespace {

// What goes on a page: titles and slices of tables (some columns, some rows).
struct Slice {
    // Points into the vector of tables in Paint, which must not grow or move once slices exist;
    // drawing also derives the table's index from this address.
    const Table* table = nullptr;
    std::vector<int> columns;
    // Half-open range: endRow is the first row that is no longer part of the slice.
    size_t firstRow = 0, endRow = 0;
    QString title;  // above the slice, or empty
    double top = 0;
};

struct Metrics {
    double unit = 0;  // a millimetre in device pixels
    double rowHeight = 0, titleHeight = 0, headerHeight = 0, padding = 0;
    QFont font, bold, titleFont;
};

// Measured for the given device, because the same font has other widths at printer resolution than
// on screen.
double TextWidth(const QFont& font, const QString& text, QPaintDevice* device) {
    return QFontMetricsF(font, device).horizontalAdvance(text);
}

// Each column gets the width of its widest text, with the header measured in bold as it is drawn,
// up to a fixed limit. Every row needs a cell for each header, since cells are read by the
// header's index.
std::vector<double> ColumnWidths(const Table& table, const Metrics& m, QPaintDevice* device) {
    std::vector<double> widths;
    const double most = kPrintMostColumnWidthMm * m.unit;
    for (int c = 0; c < table.headers.size(); ++c) {
        double w = TextWidth(m.bold, table.headers[c], device);
        for (const QStringList& row : table.rows) w = std::max(w, TextWidth(m.font, row[c], device));
        // A hair over the text, so that rounding never elides a text that fits.
        widths.push_back(std::min(most, w + 2 * m.padding + 0.5 * m.unit));
    }
    return widths;
}

// Bands of columns that fit the page width, each led by the label columns.
std::vector<std::vector<int>> Bands(const Table& table, const std::vector<double>& widths, double pageWidth) {
    // Example: one label column of 40, three columns of 50 and a page of 150. The labels and two
    // columns use 140, the third would make 190, so the bands are 0, 1, 2 and 0, 3. A column too
    // wide for any page still gets a band, because an empty band is never closed.
    std::vector<std::vector<int>> bands;
    const int count = static_cast<int>(widths.size());
    double labels = 0;
    for (int c = 0; c < table.labelColumns && c < count; ++c) labels += widths[static_cast<size_t>(c)];
    std::vector<int> band;
    double used = labels;
    for (int c = table.labelColumns; c < count; ++c) {
        const double w = widths[static_cast<size_t>(c)];
        if (!band.empty() && used + w > pageWidth) {
            bands.push_back(band);
            band.clear();
            used = labels;
        }
        band.push_back(c);
        used += w;
    }
    // The second condition gives a table that has only label columns, or no columns, one band all
    // the same.
    if (!band.empty() || bands.empty()) bands.push_back(band);
    // Label columns are put in front from the last to the first, which leaves them in their
    // original order.
    for (auto& b : bands)
        for (int c = std::min(table.labelColumns, count); c-- > 0;) b.insert(b.begin(), c);
    return bands;
}

}  // namespace

// Works in two passes: first everything is cut into slices with a page and a height, then the
// pages are drawn. Returns the number of pages, or 0 if painting cannot start on the device.
int Paint(const Document& document, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    Metrics m;
    // An inch has 25.4 mm, so at 254 dpi one unit is 10 pixels. Line widths and gaps given in
    // millimetres are multiplied by it.
    m.unit = device.logicalDpiX() / 25.4;
    m.font = QFont(kPrintFontFamily);
    m.font.setPointSizeF(kPrintFontPoints);
    m.bold = m.font;
    m.bold.setBold(true);
    m.titleFont = m.bold;
    m.titleFont.setPointSizeF(kPrintTitlePoints);
    const QFontMetricsF metrics(m.font, &device);
    m.padding = 1.2 * m.unit;
    m.rowHeight = metrics.height() + m.padding;
    m.headerHeight = m.rowHeight;
    m.titleHeight = QFontMetricsF(m.titleFont, &device).height() * 1.6;
    const double pageWidth = device.width(), pageHeight = device.height();
    // Tables start below the heading and a gap of 2 mm; on each page y begins here.
    const double pageHead = m.titleHeight + 2 * m.unit;

    // The text before the tables is laid out as a table without header or rules.
    std::vector<Table> tables;
    if (!document.lines.isEmpty()) {
        Table text;
        text.plain = true;
        // One column with an empty header, later given the whole page width, so that the lines
        // pass through the same banding and page breaks as the tables.
        text.headers = QStringList{QString()};
        text.rightAligned = {false};
        for (const QString& line : document.lines) text.rows.push_back({line});
        tables.push_back(std::move(text));
    }
    tables.insert(tables.end(), document.tables.begin(), document.tables.end());
    // Runs parallel to the tables, one entry for each at the same index; drawing relies on this.
    std::vector<std::vector<double>> widths;
    for (const Table& t : tables)
        widths.push_back(t.plain ? std::vector<double>{pageWidth} : ColumnWidths(t, m, &device));

    // Lay out every page first: the heading needs the number of pages.
    std::vector<std::vector<Slice>> pages(1);
    double y = pageHead;
    for (size_t t = 0; t < tables.size(); ++t) {
        const Table& table = tables[t];
        const auto bands = Bands(table, widths[t], pageWidth);
        for (size_t b = 0; b < bands.size(); ++b) {
            QString title = table.title;
            if (bands.size() > 1) {
                int firstCounted = 0, lastCounted = 0;
                for (int c : bands[b]) {
                    // Turns a column index into its number among the counted columns, starting at
                    // 1. With one label column and 6 counted ones, a band of columns 0, 4, 5, 6, 7
                    // gives 0, 4, 5, 6, 7; 0 and 7 fall outside, so the title says 4 to 6 of 6.
                    const int counted = c - table.labelColumns + 1;
                    if (counted < 1 || counted > table.countedColumns) continue;
                    if (!firstCounted) firstCounted = counted;
                    lastCounted = counted;
                }
                title += firstCounted
                             ? table.countedFormat.arg(firstCounted).arg(lastCounted).arg(table.countedColumns)
                             : kPrintContinuedFormat;
            }
            size_t row = 0;
            bool first = true;
            // The body runs at least once, so a table without rows still prints its title and
            // header.
            do {
                const double titleSpace = first && !table.title.isEmpty() ? m.titleHeight : 0;
                const double headerHeight = table.plain ? 0 : m.headerHeight;
                // A slice starts where a title, the header and one row still fit.
                if (y + titleSpace + headerHeight + m.rowHeight > pageHeight && y > pageHead) {
                    // A new page is started only if something already stands on this one.
                    // Otherwise a page too low for a title, header and row would give blank pages
                    // without end.
                    pages.emplace_back();
                    y = pageHead;
                }
                Slice slice{&table, bands[b], row, row, first ? title : QString(), y};
                y += titleSpace + headerHeight;
                // With 300 pixels left and rows of 40 the quotient is 7.5, so 7 rows fit. The
                // minimum of 1 makes every pass move on and lets the loop end even when no row
                // fits.
                const auto fit = static_cast<size_t>(std::max(1.0, std::floor((pageHeight - y) / m.rowHeight)));
                slice.endRow = std::min(table.rows.size(), row + fit);
                y += m.rowHeight * static_cast<double>(slice.endRow - row);
                row = slice.endRow;
                pages.back().push_back(slice);
                first = false;
            } while (row < table.rows.size());
            y += m.rowHeight;  // a gap after each band
        }
    }
    // The extra page gets no slices. It is added before drawing so that the page total in the
    // heading includes it.
    if (document.lastPage) pages.emplace_back();

    const QString& planName = document.heading;
    // A printout is a snapshot of a plan that goes on changing: it says when it was taken.
    const QDateTime made = document.made.isValid() ? document.made : QDateTime::currentDateTime();
    const QString madeText = QLocale(QLocale::English).toString(made, kPrintMadeFormat);
    const QColor rule(kPrintRuleColour), headerFill(kPrintHeaderFill);
    for (size_t p = 0; p < pages.size(); ++p) {
        // The first page exists as soon as the painter has begun, so only later pages are
        // requested.
        if (p > 0) device.newPage();
        painter.setFont(m.titleFont);
        painter.setPen(Qt::black);
        const QRectF head(0, 0, pageWidth, m.titleHeight);
        const QString pageText = madeText + kPrintMadeSeparator + kPrintPageFormat.arg(p + 1).arg(pages.size());
        const double pageTextWidth = TextWidth(m.titleFont, pageText, &device);
        // The date and page number keep their full width; the plan name gets the rest less a gap
        // of 4 mm and is shortened with dots if it is longer.
        painter.drawText(head.adjusted(0, 0, -pageTextWidth - 4 * m.unit, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(m.titleFont, &device)
                             .elidedText(planName, Qt::ElideRight, pageWidth - pageTextWidth - 4 * m.unit));
        painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, pageText);
        painter.setPen(QPen(Qt::black, 0.3 * m.unit));
        painter.drawLine(QPointF(0, m.titleHeight), QPointF(pageWidth, m.titleHeight));

        if (document.lastPage && p + 1 == pages.size()) {
            // The callback may change pen, font or transformation, and restoring keeps that out of
            // the drawing that follows.
            painter.save();
            document.lastPage(painter, QRectF(0, pageHead, pageWidth, pageHeight - pageHead));
            painter.restore();
        }
        for (const Slice& slice : pages[p]) {
            const Table& table = *slice.table;
            // The table's position in the vector is found from its address and selects the
            // matching column widths.
            const auto& w = widths[static_cast<size_t>(&table - tables.data())];
            double top = slice.top;
            if (!slice.title.isEmpty()) {
                painter.setFont(m.bold);
                painter.setPen(Qt::black);
                painter.drawText(QRectF(0, top, pageWidth, m.titleHeight), Qt::AlignLeft | Qt::AlignBottom,
                                 slice.title);
                top += m.titleHeight;
            }
            if (table.plain) {
                painter.setFont(m.font);
                painter.setPen(Qt::black);
                for (size_t r = slice.firstRow; r < slice.endRow; ++r) {
                    painter.drawText(QRectF(0, top, pageWidth, m.rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                     table.rows[r][0]);
                    top += m.rowHeight;
                }
                continue;
            }
            // Draws one row, header or data, over the slice's columns from left to right. The fill
            // comes before the border, which it would otherwise cover, and the pen turns black
            // again for the text.
            auto drawRow = [&](const QStringList& cells, double rowTop, double height, bool header) {
                double x = 0;
                painter.setFont(header ? m.bold : m.font);
                for (int c : slice.columns) {
                    const double cw = w[static_cast<size_t>(c)];
                    const QRectF cell(x, rowTop, cw, height);
                    if (header) painter.fillRect(cell, headerFill);
                    painter.setPen(QPen(rule, 0));
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    const QRectF text = cell.adjusted(m.padding, 0, -m.padding, 0);
                    // Takes effect where a text is wider than the limit set in ColumnWidths; other
                    // columns have a little room to spare.
                    const QString shown = QFontMetricsF(painter.font(), &device)
                                              .elidedText(cells[c], Qt::ElideRight, text.width());
                    // Headers are left-aligned even above columns whose values are right-aligned.
                    const bool right = !header && table.rightAligned[static_cast<size_t>(c)];
                    painter.drawText(text, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
                    x += cw;
                }
            };
            // Drawn for every slice, so a table that goes on over several pages repeats its header
            // on each.
            drawRow(table.headers, top, m.headerHeight, true);
            top += m.headerHeight;
            for (size_t r = slice.firstRow; r < slice.endRow; ++r) {
                drawRow(table.rows[r], top, m.rowHeight, false);
                top += m.rowHeight;
            }
        }
    }
    painter.end();
    return static_cast<int>(pages.size());
}

}  // namespace paged_tables
