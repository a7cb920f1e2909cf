// SPDX-License-Identifier: MIT
#include "views/plan_print_commands.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include "platform/modal.h"
#include "platform/plan_output.h"
#include "platform/text_edge.h"
#include "views/plan_printout.h"
#include "views/plan_printout_constants.h"

namespace plan_print {

namespace {

// The chosen path replaces %s; ExportPdfPages appends the error text and a full stop.
const QString kWritingFailed = QStringLiteral("Writing %s failed: ");

QMarginsF Margins() { return {kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm}; }

// Called before the dialog or preview takes the printer, so both start from landscape and these
// margins instead of the printer's defaults.
void PreparePrinter(QPrinter& printer, const QString& name) {
    printer.setDocName(name);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(Margins(), QPageLayout::Millimeter);
}

// The returned painter holds the plan by reference, so it must not outlive the plan. Each call
// builds a new PlanPrintout, so it can be run repeatedly.
PagePainter PlanPages(const tarnwick::Plan& plan) {
    return [&plan](QPagedPaintDevice& device) { return PlanPrintout(plan).Paint(device); };
}

}  // namespace

bool PrintPages(const QString& name, const PagePainter& paint, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, name);
    QPrintDialog dialog(&printer, parent);
    if (platform::RunModal(dialog) != platform::kIdOk) return false;
    // The painter returns a page count: 3 pages give true, 0 gives false, the same result as a
    // cancelled dialog.
    return paint(printer) > 0;
}

void PreviewPages(const QString& name, const PagePainter& paint, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, name);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(name + QStringLiteral(" - ") + platform::kApplicationTitle);
    // The preview emits this signal again whenever its pages must be laid out anew, for instance
    // after a change of orientation, so the painter has to be repeatable. Holding it by reference
    // works because the preview, and the connection with it, ends before this function returns.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { paint(*target); });
    platform::RunModal(preview);
}

int WritePdfPages(const QString& name, const PagePainter& paint, const QString& path, QString* error,
                  const QString& planPath) {
    // Compared before anything is opened, so a refusal leaves the plan file untouched.
    if (platform::IsPlanFile(path, planPath)) {
        if (error) *error = platform::kOutputIsPlanFile;
        return 0;
    }
    // QSaveFile collects the output in a temporary file; a file already at the path keeps its
    // contents until commit succeeds.
    QSaveFile file(path);
    int pages = 0;
    if (file.open(QIODevice::WriteOnly)) {
        // Applied while the file is still empty, before the writer puts any of the plan into it.
        platform::NoWiderThanPlan(file, planPath);
        QPdfWriter writer(&file);
        writer.setTitle(name);
        writer.setCreator(platform::kApplicationTitle);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(Margins(), QPageLayout::Millimeter);
        pages = paint(writer);
    }
    // The writer has finished the file when it goes; only then may it replace the old one.
    if (pages > 0 && file.commit()) return pages;
    // Reached when opening, painting or committing failed. The partial output is discarded, and an
    // existing file at the path stays as it was.
    if (error) *error = file.errorString();
    file.cancelWriting();
    return 0;
}

bool ExportPdfPages(const QString& name, const PagePainter& paint, const QString& planPath) {
    const auto chosen = platform::AskSaveFileName(name + QStringLiteral(".pdf"), QStringLiteral("PDF files (*.pdf)"),
                                                  QStringLiteral("pdf"), QStringLiteral("Export PDF"));
    // Cancelling ends without a message; only a failed write is reported.
    if (!chosen) return false;
    QString error;
    if (WritePdfPages(name, paint, *chosen, &error, planPath) > 0) return true;
    platform::ShowMessage(platform::FormatMessage(kWritingFailed, *chosen) + error + QStringLiteral("."));
    return false;
}

bool Print(const tarnwick::Plan& plan, QWidget* parent) {
    return PrintPages(platform::ToQString(plan.name), PlanPages(plan), parent);
}

void Preview(const tarnwick::Plan& plan, QWidget* parent) {
    PreviewPages(platform::ToQString(plan.name), PlanPages(plan), parent);
}

int WritePdf(const tarnwick::Plan& plan, const QString& path, QString* error, const QString& planPath) {
    return WritePdfPages(platform::ToQString(plan.name), PlanPages(plan), path, error, planPath);
}

// The plan's name becomes both the PDF's title and the proposed file name: a plan named Spring is
// offered as Spring.pdf.
bool ExportPdf(const tarnwick::Plan& plan, const QString& planPath) {
    return ExportPdfPages(platform::ToQString(plan.name), PlanPages(plan), planPath);
}

}  // namespace plan_print
