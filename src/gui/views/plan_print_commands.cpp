// SPDX-License-Identifier: MIT
#include "views/plan_print_commands.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include "platform/modal.h"
#include "platform/text_edge.h"
#include "views/plan_printout.h"
#include "views/plan_printout_constants.h"

namespace plan_print {

namespace {

const QString kWritingFailed = QStringLiteral("Writing %s failed: ");

QMarginsF Margins() { return {kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm}; }

void PreparePrinter(QPrinter& printer, const tarnwick::Plan& plan) {
    printer.setDocName(platform::ToQString(plan.name));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(Margins(), QPageLayout::Millimeter);
}

}  // namespace

bool Print(const tarnwick::Plan& plan, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, plan);
    QPrintDialog dialog(&printer, parent);
    if (platform::RunModal(dialog) != platform::kIdOk) return false;
    return PlanPrintout(plan).Paint(printer) > 0;
}

void Preview(const tarnwick::Plan& plan, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, plan);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(platform::ToQString(plan.name) + QStringLiteral(" - ") + platform::kApplicationTitle);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&plan](QPrinter* target) { PlanPrintout(plan).Paint(*target); });
    platform::RunModal(preview);
}

int WritePdf(const tarnwick::Plan& plan, const QString& path, QString* error) {
    QSaveFile file(path);
    int pages = 0;
    if (file.open(QIODevice::WriteOnly)) {
        QPdfWriter writer(&file);
        writer.setTitle(platform::ToQString(plan.name));
        writer.setCreator(platform::kApplicationTitle);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(Margins(), QPageLayout::Millimeter);
        pages = PlanPrintout(plan).Paint(writer);
    }
    // The writer has finished the file when it goes; only then may it replace the old one.
    if (pages > 0 && file.commit()) return pages;
    if (error) *error = file.errorString();
    file.cancelWriting();
    return 0;
}

bool ExportPdf(const tarnwick::Plan& plan) {
    platform::FileDialogRequest request;
    request.save = true;
    request.initialName = platform::ToQString(plan.name) + QStringLiteral(".pdf");
    request.filters = {QStringLiteral("PDF files (*.pdf)")};
    request.defaultSuffix = QStringLiteral("pdf");
    request.confirmOverwrite = true;
    const auto chosen = platform::AskFileName(request);
    if (!chosen) return false;
    QString error;
    if (WritePdf(plan, *chosen, &error) > 0) return true;
    platform::ShowMessage(platform::FormatMessage(kWritingFailed, *chosen) + error + QStringLiteral("."));
    return false;
}

}  // namespace plan_print
