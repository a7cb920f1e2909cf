// SPDX-License-Identifier: MIT
#pragma once
// Tables on paper (a printer, the print preview or a PDF file), over as many pages
// as they need: wide tables are cut into bands of columns, each band repeating the
// label columns; long tables go on over the next page with their header repeated.
// Every page is headed by the document's name, when it was made and "Page N of M".
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace paged_tables {

struct Table {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<bool> rightAligned;
    int labelColumns = 0;  // leading columns repeated in every band
    // Columns from labelColumns on that a band's title counts ("productions 1 to 13 of 60").
    int countedColumns = 0;
    QString countedFormat;
    bool plain = false;  // lines of text: no header, no rules
};

struct Document {
    QString heading;                 // left of every page's number
    QDateTime made;                  // beside the page number; invalid for the time of painting
    QStringList lines;               // text before the tables, a line each
    std::vector<Table> tables;
    // Draws a page of its own after the tables, within the given area; none when empty.
    std::function<void(QPainter&, const QRectF&)> lastPage;
};

// Paints every page on `device`; returns the number of pages, 0 when the device
// could not be painted on.
int Paint(const Document& document, QPagedPaintDevice& device);

}  // namespace paged_tables
