// SPDX-License-Identifier: MIT
#pragma once
// A solve result on paper (a printer, the print preview or a PDF file): how the
// solve went, the numbers to make and the materials' use with the sensitivity and
// ranges of the linear relaxation, then the material-use chart on a page of its own.
#include <QString>

#include "process/solve_answer.h"

class QPagedPaintDevice;
class QWidget;

namespace result_print {

// Paints every page; the number of pages, 0 when the device could not be painted on.
int Paint(const solve::Result& result, QPagedPaintDevice& device);

// The printout's name: the plan's, saying it is its solve result.
QString Name(const solve::Result& result);

bool Print(const solve::Result& result, QWidget* parent);
void Preview(const solve::Result& result, QWidget* parent);
// Asks for a file name; a failure is reported by a message. `planPath` as for
// plan_print::ExportPdf.
bool ExportPdf(const solve::Result& result, const QString& planPath);
int WritePdf(const solve::Result& result, const QString& path, QString* error = nullptr,
             const QString& planPath = QString());

}  // namespace result_print
