// SPDX-License-Identifier: MIT
// Printing the plan (Print, Print Preview, Export PDF) and the main window's placement.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include "app/command_ids.h"
#include "support/app_fixture.h"

namespace {

// poppler-utils' tools read the PDF back; without them the pages cannot be checked.
bool HavePdfTools() {
    // findExecutable returns an empty string for a program that is not on the path, so both tools
    // must be present.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// Given to QFAIL, so a machine without the tools fails the test visibly instead of skipping it.
const char* const kNoPdfTools = "pdftotext and pdfinfo are missing: install the Debian package poppler-utils "
                                "(scripts/install-deps.sh)";

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Waits up to 30 seconds. The outcome is not reported: a program that could not start simply
    // yields an empty string, and the callers' checks then fail on that.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PageCount(const QString& pdf) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    // No real page count is negative, so unreadable output cannot pass as a valid one.
    return -1;
}

// Giving the same number as first and last page limits the output to one page. -layout keeps text
// on the lines where it is printed, which CheckedPages needs to find the heading, and the final
// "-" sends the text to standard output.
QString PageText(const QString& pdf, int page) {
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Opens a plan of `productions` productions needing `materials` materials each, named "x".
bool OpenGeneratedPlan(AppFixture& fx, int productions, int materials) {
    // The file name matters: the tests expect the "x" in page headings, the suggested PDF name and
    // the preview title.
    const QString path = fx.env.Path(QStringLiteral("x.tkw"));
    WriteUtf16File(path, PlanFileText(productions, materials));
    return fx.OpenPlan(path) != nullptr;
}

// The text of every page of `pdf`; `problems` gets each page not headed by the plan's
// name, the date and time it was made, and "Page N of M".
QString CheckedPages(const QString& pdf, int pages, QStringList& problems) {
    QString all;
    // The locale is fixed to English so that the expected month name does not follow the machine's
    // language settings.
    const QString made = QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("d MMM yyyy"));
    // The date is escaped to be matched literally. The time is matched by shape alone, since the
    // minute may change between printing and checking.
    const QRegularExpression time(QRegularExpression::escape(made) + QStringLiteral(" \\d\\d:\\d\\d +Page"));
    for (int page = 1; page <= pages; ++page) {
        const QString text = PageText(pdf, page);
        const QString heading = text.section(u'\n', 0, 0).trimmed();
        // The space after "x" keeps a longer name that merely begins with x from matching.
        if (!heading.startsWith(QStringLiteral("x ")) || !time.match(heading).hasMatch() ||
            !heading.endsWith(QStringLiteral("Page %1 of %2").arg(page).arg(pages)))
            problems << QStringLiteral("page %1 is headed \"%2\"").arg(page).arg(heading);
        // Text is gathered from pages with a wrong heading too, so one run reports the problems of
        // the whole document together.
        all += text;
    }
    return all;
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void exportPdfPrintsEveryProductionOverAsManyPagesAsNeeded();
    void aSmallPlanFitsOnePage();
    void exportPdfThatCannotBeWrittenSaysSo();
    void printAndPreviewGoThroughTheirDialogs();
    void mainWindowUsesTheScreenAndKeepsItsPlacement();
};

void PrintTest::exportPdfPrintsEveryProductionOverAsManyPagesAsNeeded() {
    if (!HavePdfTools()) QFAIL(kNoPdfTools);
    AppFixture fx;
    // 60 production columns are too many for one page's width and 45 materials too
    // many for its height: the matrix goes over pages both ways.
    QVERIFY(OpenGeneratedPlan(fx, 60, 45));
    const QString pdf = fx.env.Path(QStringLiteral("out/x.pdf"));
    QVERIFY(QDir().mkpath(fx.env.Path(QStringLiteral("out"))));
    // Set before the command, because the file dialog is answered while the command is running.
    fx.env.nextFileName = pdf;
    QVERIFY(fx.Command(ID_FILE_EXPORT_PDF));
    QVERIFY(fx.env.messages.isEmpty());
    const platform::FileDialogRequest request = fx.env.fileRequests.constLast();
    QVERIFY(request.save);
    QCOMPARE(request.initialName, QStringLiteral("x.pdf"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("pdf"));
    QVERIFY(request.confirmOverwrite);

    const int pages = PageCount(pdf);
    // A lower bound, since the exact number depends on fonts and page size.
    QVERIFY2(pages >= 6, qPrintable(QString::number(pages)));
    QStringList problems;
    const QString text = CheckedPages(pdf, pages, problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    QVERIFY(text.contains(QStringLiteral("Productions")));
    // The number of columns on the first matrix page is left open for the same reason; just the
    // start and the total are fixed.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Plan Matrix \\(productions 1 to \\d+ of 60\\)"))));
    QVERIFY(text.contains(QStringLiteral("Available Resources")));
    // Every production in its table and as a matrix column, every material as a row.
    for (int k = 1; k <= 60; ++k)
        QVERIFY2(text.count(QRegularExpression(QStringLiteral("\\bProd%1\\b").arg(k))) >= 2, qPrintable(QString::number(k)));
    for (int j = 1; j <= 45; ++j)
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\bRes%1\\b").arg(j))), qPrintable(QString::number(j)));
    // Prod60 needs 2700.50 of Res45 (45 x 60, and a half) and the plan holds 145.00 of it.
    QVERIFY(text.contains(QStringLiteral("2700.50")));
    QVERIFY(text.contains(QStringLiteral("145.00")));
}

void PrintTest::aSmallPlanFitsOnePage() {
    if (!HavePdfTools()) QFAIL(kNoPdfTools);
    AppFixture fx;
    QVERIFY(OpenGeneratedPlan(fx, 2, 3));
    const QString pdf = fx.env.Path(QStringLiteral("small.pdf"));
    fx.env.nextFileName = pdf;
    QVERIFY(fx.Command(ID_FILE_EXPORT_PDF));
    QCOMPARE(PageCount(pdf), 1);
    const QString text = PageText(pdf, 1);
    QVERIFY2(text.contains(QStringLiteral("Page 1 of 1")), qPrintable(text));
    // The line break directly after the title shows that a matrix fitting on one page carries no
    // "(productions 1 to N of M)" range.
    QVERIFY2(text.contains(QStringLiteral("Plan Matrix\n")), qPrintable(text));
    // Cancelling the file dialog writes nothing.
    QFile::remove(pdf);
    // Without a file name the dialog counts as cancelled.
    fx.env.nextFileName.reset();
    fx.Command(ID_FILE_EXPORT_PDF);
    QVERIFY(!QFile::exists(pdf));
}

void PrintTest::exportPdfThatCannotBeWrittenSaysSo() {
    AppFixture fx;
    QVERIFY(OpenGeneratedPlan(fx, 2, 3));
    // The folder "missing" is not created, so the file cannot be opened for writing. No PDF is
    // read back, which is why this test does not ask for the tools.
    const QString pdf = fx.env.Path(QStringLiteral("missing/x.pdf"));
    fx.env.nextFileName = pdf;
    fx.Command(ID_FILE_EXPORT_PDF);
    QCOMPARE(fx.env.messages.size(), 1);
    // Just the fixed part is compared, as the reason after the colon may vary with the system.
    QVERIFY2(fx.env.messages[0].startsWith(QStringLiteral("Writing %1 failed: ").arg(pdf)),
             qPrintable(fx.env.messages[0]));
    QVERIFY(!QFile::exists(pdf));
}

void PrintTest::printAndPreviewGoThroughTheirDialogs() {
    if (!HavePdfTools()) QFAIL(kNoPdfTools);
    AppFixture fx;
    QVERIFY(OpenGeneratedPlan(fx, 30, 40));
    int previewPages = 0;
    QString previewTitle;
    // Runs in place of showing the dialog. A dialog of another type is cancelled and leaves the
    // title empty, which the check below notices.
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        if (!preview) return platform::kIdCancel;
        previewTitle = preview->windowTitle();
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        if (pages) {
            // Renders the pages now, so that pageCount below reflects the finished preview.
            pages->updatePreview();
            previewPages = pages->pageCount();
        }
        return platform::kIdCancel;
    };
    fx.Command(ID_FILE_PRINT_PREVIEW);
    QCOMPARE(previewTitle, QStringLiteral("x - Tarnwick"));
    QVERIFY2(previewPages >= 2, qPrintable(QString::number(previewPages)));

    // The print dialog: Cancel prints nothing; OK prints, here to a PDF file, the
    // pages the preview showed.
    const QString pdf = fx.env.Path(QStringLiteral("printed.pdf"));
    bool asked = false;
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        // Records whether the dialog offered was really a print dialog, before cancelling it.
        asked = qobject_cast<QPrintDialog*>(&dialog) != nullptr;
        return platform::kIdCancel;
    };
    fx.Command(ID_FILE_PRINT);
    QVERIFY(asked);
    QVERIFY(!QFile::exists(pdf));
    fx.env.dialogAnswer = [&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print) return platform::kIdCancel;
        // Redirects the dialog's own printer to a file, so the normal printing path runs without a
        // device.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return platform::kIdOk;
    };
    // Uses the shortcut this time, which covers the key binding as well as the command.
    QTest::keySequence(&fx.Frame(), QKeySequence(QStringLiteral("Ctrl+P")));
    AppFixture::Pump();
    // Preview and print must lay out the plan alike, or the counts would differ.
    QCOMPARE(PageCount(pdf), previewPages);
    QVERIFY(PageText(pdf, 1).contains(QStringLiteral("Page 1 of %1").arg(previewPages)));
}

void PrintTest::mainWindowUsesTheScreenAndKeepsItsPlacement() {
    AppFixture fx;
    const QRect available = fx.Frame().screen()->availableGeometry();
    const QRect first = fx.Frame().geometry();
    // Most of the screen, whole, the first time.
    QVERIFY2(qAbs(first.width() - available.width() * 0.85) <= 2, qPrintable(QString::number(first.width())));
    QVERIFY2(qAbs(first.height() - available.height() * 0.85) <= 2, qPrintable(QString::number(first.height())));
    QVERIFY(available.contains(first));

    // On an available area of 1920 by 1080 at the origin this is 960 by 540 at (20, 30), clearly
    // different from the first placement.
    const QRect moved(available.topLeft() + QPoint(20, 30), QSize(available.width() / 2, available.height() / 2));
    fx.Frame().setGeometry(moved);
    AppFixture::Pump();
    // Read back instead of reusing the requested rectangle, because the window system may adjust
    // it.
    const QRect placed = fx.Frame().geometry();
    QVERIFY(fx.Frame().close());
    QVERIFY(fx.Restart());
    QCOMPARE(fx.Frame().geometry(), placed);
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
