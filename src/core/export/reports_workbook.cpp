// SPDX-License-Identifier: MIT
// The reports workbook: the three reports, a worksheet each, in XML Spreadsheet 2003.
#include "export/report_grid.h"
#include "export/workbook.h"

namespace tarnwick {

using namespace report_detail;

// Builds the three reports as one XML workbook in memory, then writes it out as a file.
// SaveReportsWorkbook derives the name from the plan's path, so that a/plan.tkw gives a/plan
// reports.xml, refuses a name that is the plan or its workbook, and hands over to
// WriteReportsWorkbook. That function joins the fixed head, a worksheet per grid and the closing
// tag into one string, and only then opens the file. Text cells pass through XmlText, while number
// cells take the same text as in the CSV.
Text ReportsWorkbookPathFor(TextView planPath) {
    const size_t slash = planPath.rfind(u'/');
    // Start of the bare file name, so that the length test below measures the name and not its
    // folders: a/.tkw has just 4 characters from here and stays whole.
    const size_t start = slash == TextView::npos ? 0 : slash + 1;
    TextView base = planPath;
    constexpr TextView kPlanExtension = u".tkw";
    // A file named just ".tkw" keeps its name whole.
    if (base.size() > start + kPlanExtension.size() && base.substr(base.size() - kPlanExtension.size()) == kPlanExtension)
        base.remove_suffix(kPlanExtension.size());
    return Text(base) + u" reports.xml";
}

namespace {

// Character data of XML 1.0: markup escaped, line breaks as references (so that a
// parser keeps them), what XML cannot carry (C0 controls but tab, lone surrogates,
// U+FFFE, U+FFFF) as U+FFFD.
std::string XmlText(const std::string& utf8) {
    const Text text = FromUtf8(utf8);
    Text safe;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        // Pairs are taken first, since each half alone would match the lone surrogate branch below
        // and be replaced.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // substr gets i from before the increment, and the loop's own step then passes the low
            // half.
            safe += text.substr(i++, 2);
        } else if (c == u'&') {
            safe += u"&amp;";
        } else if (c == u'<') {
            safe += u"&lt;";
        } else if (c == u'>') {
            safe += u"&gt;";
        } else if (c == u'\n') {
            safe += u"&#10;";
        } else if (c == u'\r') {
            safe += u"&#13;";
        } else if ((c < 0x20 && c != u'\t') || high || low || c == 0xFFFE || c == 0xFFFF) {
            safe += char16_t(0xFFFD);
        } else {
            safe += c;
        }
    }
    return ToUtf8(safe);
}

// The style IDs must match the names PutWorksheet picks. The Workbook element is left open for the
// worksheets, and WriteReportsWorkbook closes it.
constexpr const char* kWorkbookHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
    " <Styles>\n"
    "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
    "   <Alignment ss:Vertical=\"Bottom\"/>\n"
    "   <Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>\n"
    "  </Style>\n"
    "  <Style ss:ID=\"Title\"><Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"14\" ss:Bold=\"1\"/></Style>\n"
    "  <Style ss:ID=\"Section\"><Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Bold=\"1\"/></Style>\n"
    "  <Style ss:ID=\"Heading\">\n"
    "   <Borders><Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/></Borders>\n"
    "   <Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Bold=\"1\"/>\n"
    "   <Alignment ss:Horizontal=\"Center\" ss:WrapText=\"1\"/>\n"
    "  </Style>\n"
    " </Styles>\n";

// The name goes out unescaped, so it must hold no markup characters; the callers pass fixed names.
void PutWorksheet(std::string& out, const char* name, const Grid& grid) {
    out += " <Worksheet ss:Name=\"";
    out += name;
    out += "\">\n  <Table>\n";
    out += "   <Column ss:Width=\"60\"/>\n   <Column ss:Width=\"150\"/>\n";
    // The span adds 8 further columns to this one, so widths are set up to column 11, as far as
    // the Bounds table reaches: 6 columns of its own and 5 for the range.
    out += "   <Column ss:Width=\"90\" ss:Span=\"8\"/>\n";
    for (const Row& row : grid.rows) {
        out += "   <Row>";
        const char* style = row.kind == Row::Kind::Title     ? "Title"
                            : row.kind == Row::Kind::Section ? "Section"
                            : row.kind == Row::Kind::Heading ? "Heading"
                                                             : nullptr;
        for (const Cell& cell : row.cells) {
            out += "<Cell";
            if (style) {
                out += " ss:StyleID=\"";
                out += style;
                out += "\"";
            }
            // An empty cell still needs its element, or the cells after it would move one column
            // to the left.
            if (cell.kind == Cell::Kind::Empty) {
                out += "/>";
                continue;
            }
            const bool text = cell.kind == Cell::Kind::Text;
            out += text ? "><Data ss:Type=\"String\">" : "><Data ss:Type=\"Number\">";
            out += text ? XmlText(cell.text) : SpreadsheetText(cell);
            out += "</Data></Cell>";
        }
        out += "</Row>\n";
    }
    out += "  </Table>\n </Worksheet>\n";
}

}  // namespace

bool WriteReportsWorkbook(const SolverReports& reports, TextView path, std::string* reason,
                          const SafeFileOptions& options) {
    std::string out = kWorkbookHead;
    PutWorksheet(out, "Answer Report", AnswerGrid(reports));
    PutWorksheet(out, "Sensitivity Report", SensitivityGrid(reports));
    PutWorksheet(out, "Limits Report", LimitsGrid(reports));
    out += "</Workbook>\n";
    SafeFileWriter file;
    // The chain stops at the first step that fails, so Commit is reached only after the file was
    // opened and the whole string written.
    if (file.Open(path, options) && file.Write(out.data(), out.size()) && file.Commit()) return true;
    if (reason) *reason = file.Error();
    return false;
}

bool SaveReportsWorkbook(const SolverReports& reports, TextView planPath, std::string* reason) {
    const Text path = ReportsWorkbookPathFor(planPath);
    // Checked before anything is opened, so that a clash ends in a refusal and not in a write over
    // the plan or its workbook.
    if (SameFile(path, planPath) || SameFile(path, WorkbookPathFor(planPath))) {
        if (reason) *reason = "it is the plan file or its workbook";
        return false;
    }
    // Named after the plan file like the workbook, and kept as the workbook is.
    return WriteReportsWorkbook(reports, path, reason, WorkbookFileOptions(planPath));
}

}  // namespace tarnwick
