// SPDX-License-Identifier: MIT
#pragma once
// File > Print, Print Preview and Export PDF of a plan (see PlanPrintout). The print
// dialog and the preview run through platform::RunModal and the PDF's file name
// through platform::AskFileName, so tests answer them in code.
#include <QString>
#include <functional>

#include "model/plan.h"

class QPagedPaintDevice;
class QWidget;

namespace plan_print {

// Asks for a printer and prints; false when cancelled or nothing could be printed.
bool Print(const tarnwick::Plan& plan, QWidget* parent);
// Shows the pages as they would be printed, with the preview's own Print button.
void Preview(const tarnwick::Plan& plan, QWidget* parent);
// Asks for a file name and writes the pages there as PDF, replacing the file only
// once it is complete; a failure is reported by a message. False when cancelled or failed.
// The PDF is no more readable than the plan file at `planPath`, and never written over
// it (see platform/plan_output.h); empty for a plan never saved.
bool ExportPdf(const tarnwick::Plan& plan, const QString& planPath);
// Writes the PDF without asking; the number of pages, 0 on failure with `error` set.
int WritePdf(const tarnwick::Plan& plan, const QString& path, QString* error = nullptr,
             const QString& planPath = QString());

// The same for any printout named `name`: `paint` paints every page on the device
// and returns their number, 0 on failure.
using PagePainter = std::function<int(QPagedPaintDevice&)>;
bool PrintPages(const QString& name, const PagePainter& paint, QWidget* parent);
void PreviewPages(const QString& name, const PagePainter& paint, QWidget* parent);
bool ExportPdfPages(const QString& name, const PagePainter& paint, const QString& planPath);
int WritePdfPages(const QString& name, const PagePainter& paint, const QString& path, QString* error = nullptr,
                  const QString& planPath = QString());

}  // namespace plan_print
