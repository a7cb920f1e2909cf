// SPDX-License-Identifier: MIT
#include "views/plan_printout.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "platform/text_edge.h"
#include "text/number.h"
#include "views/plan_matrix_model.h"
#include "views/plan_printout_constants.h"

namespace {

struct Table {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<bool> rightAligned;
    int labelColumns = 0;  // leading columns repeated in every band
    // Columns from labelColumns on that a band's title counts ("productions 1 to 13 of 60").
    int countedColumns = 0;
    QString countedFormat;
};

QString Fixed2(float value) {
    return QString::fromStdString(tarnwick::FormatFixed2(static_cast<double>(value), 0));
}

Table ProductionsTable(const tarnwick::Plan& plan) {
    Table table;
    table.title = kPrintProductionsTitle;
    table.headers = kPrintProductionColumns;
    table.rightAligned = {false, false, true, true, true, true, true, true};
    table.labelColumns = 2;
    for (const tarnwick::Production* p = plan.productions.head; p; p = p->next) {
        int resources = 0;
        for (const tarnwick::Material* i = p->ingredients.head; i; i = i->next) ++resources;
        table.rows.push_back({platform::ToQString(p->id), platform::ToQString(p->name), QString::number(p->minimum),
                              QString::number(p->maximum), Fixed2(p->price), Fixed2(p->cost),
                              Fixed2(p->price - p->cost), QString::number(resources)});
    }
    return table;
}

// The matrix with the list's own texts, so paper and screen agree.
Table MatrixTable(const tarnwick::Plan& plan) {
    PlanMatrixModel model;
    model.BuildColumns(plan.productions);
    model.FillRows(plan.productions, plan.materials);
    Table table;
    table.title = kPrintMatrixTitle;
    table.labelColumns = 1;
    table.countedColumns = plan.productions.count;
    table.countedFormat = kPrintMatrixBandFormat;
    for (int c = 0; c < model.columnCount(); ++c) {
        table.headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        table.rightAligned.push_back(c > 0);
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) row << model.CellText(r, c).trimmed();
        table.rows.push_back(row);
    }
    return table;
}

// What goes on a page: titles and slices of tables (some columns, some rows).
struct Slice {
    const Table* table = nullptr;
    std::vector<int> columns;
    size_t firstRow = 0, endRow = 0;
    QString title;  // above the slice, or empty
    double top = 0;
};

struct Metrics {
    double unit = 0;  // a millimetre in device pixels
    double rowHeight = 0, titleHeight = 0, headerHeight = 0, padding = 0;
    QFont font, bold, titleFont;
};

double TextWidth(const QFont& font, const QString& text, QPaintDevice* device) {
    return QFontMetricsF(font, device).horizontalAdvance(text);
}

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
    if (!band.empty() || bands.empty()) bands.push_back(band);
    for (auto& b : bands)
        for (int c = std::min(table.labelColumns, count); c-- > 0;) b.insert(b.begin(), c);
    return bands;
}

}  // namespace

PlanPrintout::PlanPrintout(const tarnwick::Plan& plan) : plan_(plan) {}

PlanPrintout::~PlanPrintout() = default;

int PlanPrintout::Paint(QPagedPaintDevice& device) const {
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    Metrics m;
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
    const double pageHead = m.titleHeight + 2 * m.unit;

    const Table tables[] = {ProductionsTable(plan_), MatrixTable(plan_)};
    std::vector<std::vector<double>> widths;
    for (const Table& t : tables) widths.push_back(ColumnWidths(t, m, &device));

    // Lay out every page first: the heading needs the number of pages.
    std::vector<std::vector<Slice>> pages(1);
    double y = pageHead;
    for (size_t t = 0; t < std::size(tables); ++t) {
        const Table& table = tables[t];
        const auto bands = Bands(table, widths[t], pageWidth);
        for (size_t b = 0; b < bands.size(); ++b) {
            QString title = table.title;
            if (bands.size() > 1) {
                int firstCounted = 0, lastCounted = 0;
                for (int c : bands[b]) {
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
            do {
                const double titleSpace = first ? m.titleHeight : 0;
                // A slice starts where a title, the header and one row still fit.
                if (y + titleSpace + m.headerHeight + m.rowHeight > pageHeight && y > pageHead) {
                    pages.emplace_back();
                    y = pageHead;
                }
                Slice slice{&table, bands[b], row, row, first ? title : QString(), y};
                y += titleSpace + m.headerHeight;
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

    const QString planName = platform::ToQString(plan_.name);
    const QColor rule(kPrintRuleColour), headerFill(kPrintHeaderFill);
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) device.newPage();
        painter.setFont(m.titleFont);
        painter.setPen(Qt::black);
        const QRectF head(0, 0, pageWidth, m.titleHeight);
        const QString pageText = kPrintPageFormat.arg(p + 1).arg(pages.size());
        const double pageTextWidth = TextWidth(m.titleFont, pageText, &device);
        painter.drawText(head.adjusted(0, 0, -pageTextWidth - 4 * m.unit, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(m.titleFont, &device)
                             .elidedText(planName, Qt::ElideRight, pageWidth - pageTextWidth - 4 * m.unit));
        painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, pageText);
        painter.setPen(QPen(Qt::black, 0.3 * m.unit));
        painter.drawLine(QPointF(0, m.titleHeight), QPointF(pageWidth, m.titleHeight));

        for (const Slice& slice : pages[p]) {
            const Table& table = *slice.table;
            const auto& w = widths[static_cast<size_t>(&table - tables)];
            double top = slice.top;
            if (!slice.title.isEmpty()) {
                painter.setFont(m.bold);
                painter.setPen(Qt::black);
                painter.drawText(QRectF(0, top, pageWidth, m.titleHeight), Qt::AlignLeft | Qt::AlignBottom,
                                 slice.title);
                top += m.titleHeight;
            }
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
                    const QString shown = QFontMetricsF(painter.font(), &device)
                                              .elidedText(cells[c], Qt::ElideRight, text.width());
                    const bool right = !header && table.rightAligned[static_cast<size_t>(c)];
                    painter.drawText(text, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shown);
                    x += cw;
                }
            };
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
