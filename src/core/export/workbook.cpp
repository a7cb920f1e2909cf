// SPDX-License-Identifier: MIT
// The Solver workbook, byte for byte: one file because its parts (the styles, the
// plan's sheet, the model's formulas, the Solver's defined names) are one document
// whose cell references must agree.
#include "export/workbook.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "build_config.h"
#include "text/number.h"
#include "text/text_file.h"

namespace tarnwick {

// Turns a plan into a spreadsheet file whose hidden solver_ names describe the optimisation model
// over its cells. WriteWorkbook first has NonFiniteNumber look for a number the file could not
// hold, then opens the writer, lets WorkbookComposer send the text through it from top to bottom,
// and commits. The composer writes the names before the cells they point to, so both parts work
// out the same addresses from the counts of productions (N) and materials (M). A change to the
// layout of the rows must therefore be made in WriteNames, WriteTableHead and WriteRows together.
Text WorkbookPathFor(TextView planPath) {
    if (planPath.find(u".tkw") == TextView::npos) return Text(planPath) + u".xml";
    return ReplaceAll(planPath, u".tkw", u".xml");
}

SafeFileOptions WorkbookFileOptions(TextView planPath) {
    SafeFileOptions options = NoWiderThan(planPath);
    options.replaceUnlessOwn = true;
    return options;
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// In UTF-16 a character beyond U+FFFF is a high unit followed by a low one; either of them alone
// is not a character.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The head of the file, up to the worksheet; the author lines are composed between
// kHeadBeforeAuthor and kHeadAfterAuthor.
constexpr std::string_view kHeadBeforeAuthor =
    "<?xml version=\"1.0\"?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    "xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
    "<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">\n";

// The dates are constants, so the time of writing does not show in the file. The sheet name at the
// end must stay "Sheet1", because the ranges in WriteNames refer to it.
constexpr std::string_view kHeadAfterAuthor =
    "<Created>2021-12-25T23:55:17Z</Created>\n"
    "<LastSaved>2021-12-26T00:05:25Z</LastSaved>\n"
    "<Version>14.00</Version>\n"
    "</DocumentProperties>\n"
    "<OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\">\n"
    "<AllowPNG/>\n"
    "</OfficeDocumentSettings>\n"
    "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
    "<WindowHeight>12540</WindowHeight>\n"
    "<WindowWidth>28695</WindowWidth>\n"
    "<WindowTopX>120</WindowTopX>\n"
    "<WindowTopY>105</WindowTopY>\n"
    "<ProtectStructure>False</ProtectStructure>\n"
    "<ProtectWindows>False</ProtectWindows>\n"
    "</ExcelWorkbook>\n"
    "<Styles>\n"
    "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
    "   <Alignment ss:Vertical=\"Bottom\"/>\n"
    "   <Borders/>\n"
    "   <Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>\n"
    "   <Interior/>\n"
    "   <NumberFormat/>\n"
    "   <Protection/>\n"
    "  </Style>\n"
    " </Styles>\n"
    "<Worksheet ss:Name=\"Sheet1\">\n";

// Closes the Table that WriteTableHead opens, then the Worksheet and Workbook opened in the two
// head constants.
constexpr std::string_view kTail =
    "  </Table>\n"
    "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
    "   <PageSetup>\n"
    "    <Header x:Margin=\"0.3\"/>\n"
    "    <Footer x:Margin=\"0.3\"/>\n"
    "    <PageMargins x:Bottom=\"0.75\" x:Left=\"0.7\" x:Right=\"0.7\" x:Top=\"0.75\"/>\n"
    "   </PageSetup>\n"
    "   <Unsynced/>\n"
    "   <Selected/>\n"
    "   <ProtectObjects>False</ProtectObjects>\n"
    "   <ProtectScenarios>False</ProtectScenarios>\n"
    "  </WorksheetOptions>\n"
    " </Worksheet>\n"
    "</Workbook>\n";

// Composes the workbook one line at a time in a reusable buffer and hands each
// finished line to the file; nothing is revisited.
class WorkbookComposer {
public:
    // Keeps references to the plan and the file, so both must outlive the composer, and the file
    // must be open before Write is called.
    WorkbookComposer(const Plan& plan, Utf16FileWriter& file)
        : plan_(plan), file_(file), n_(plan.productions.count), m_(plan.materials.count) {}

    void Write() {
        file_.Write(kHeadBeforeAuthor);
        Put("<Author>");
        PutName(TARNWICK_AUTHOR);
        Put("</Author>\n");
        Put("<LastAuthor>");
        PutName(TARNWICK_LAST_AUTHOR);
        Put("</LastAuthor>\n");
        // The constants go straight to the file while Put collects in line_, so the buffer has to
        // be emptied before the next direct write. Otherwise the author lines would land after the
        // text that should follow them.
        Emit();
        file_.Write(kHeadAfterAuthor);
        // Without productions there is no model for Solver: no decision cells, and
        // the ranges would run backwards and collide with the fixed constraints.
        if (n_ > 0) WriteNames();
        WriteTableHead();
        WriteRows();
        file_.Write(kTail);
    }

private:
    // The resource constraint exists only when there are resources; its ranges
    // would otherwise run from row 7 up to the header row 6.
    bool HasResourceConstraint() const { return m_ > 0; }
    // Constraints 1 and 2 are the first production's maximum and minimum, 3 asks for whole numbers
    // in all productions, and production k from the second on takes 2k and 2k+1. The next free
    // number is 2N+2: with 3 productions, 1 to 7 are taken and the resources get 8.
    long ResourceConstraint() const { return 2L * n_ + 2; }

    // Names that end in the same number form one constraint: solver_lhs is its left side,
    // solver_rel the relation and solver_rhs the right side. The three groups below must therefore
    // number the constraints alike, and WriteRows must mark the cells with the same numbers.
    void WriteNames() {
        Put("  <Names>\n");
        Emit();
        // The decision cells are row 2 from column 2 to N+1; with 3 productions this is R2C2:R2C4.
        Range("solver_adj", [&] { Put("=Sheet1!R2C2:R2C"); Num(n_ + 1); });
        Range("solver_cvg", "=0.0001");
        Range("solver_drv", "=2");
        Range("solver_eng", "=2");
        Range("solver_est", "=1");
        Range("solver_itr", "=2147483647");
        Range("solver_lhs1", "=Sheet1!R2C2");
        Range("solver_lhs2", "=Sheet1!R2C2");
        Range("solver_lhs3", [&] { Put("=Sheet1!R2C2:R2C"); Num(n_ + 1); });
        for (long k = 2; k <= n_; ++k) {
            // Both limits of a production act on the same cell, its number to make, so two names
            // with different numbers refer to one address.
            for (long name : {2 * k, 2 * k + 1})
                Range("solver_lhs", name, [&] { Put("=Sheet1!R2C"); Num(k + 1); });
        }
        if (HasResourceConstraint())
            Range("solver_lhs", ResourceConstraint(), [&] { ResourceColumn(n_ + 2); });
        Range("solver_neg", "=1");
        // Must equal the number of constraints written here: with 3 productions it is 8 with the
        // resource constraint and 7 without it.
        Range("solver_num", [&] { Put("="); Num(HasResourceConstraint() ? 2L * n_ + 2 : 2L * n_ + 1); });
        Range("solver_nwt", "=1");
        // The total profit cell, in the last row and in the column after the productions. With 3
        // productions and 4 materials it is R13C5.
        Range("solver_opt", [&] { Put("=Sheet1!R"); Num(m_ + 9); Put("C"); Num(n_ + 2); });
        Range("solver_pre", "=0.000001");
        // Relation 1 goes with the Maximum row, 3 with the Minimum row and 4 with the right side
        // "=integer"; the loop below keeps the same pairing for the later productions.
        Range("solver_rel1", "=1");
        Range("solver_rel2", "=3");
        Range("solver_rel3", "=4");
        for (long k = 2; k <= n_; ++k) {
            Range("solver_rel", 2 * k, [&] { Put("=1"); });
            Range("solver_rel", 2 * k + 1, [&] { Put("=3"); });
        }
        if (HasResourceConstraint()) Range("solver_rel", ResourceConstraint(), [&] { Put("=1"); });
        Range("solver_rhs1", "=Sheet1!R4C2");
        Range("solver_rhs2", "=Sheet1!R3C2");
        Range("solver_rhs3", "=integer");
        for (long k = 2; k <= n_; ++k) {
            Range("solver_rhs", 2 * k, [&] { Put("=Sheet1!R4C"); Num(k + 1); });
            Range("solver_rhs", 2 * k + 1, [&] { Put("=Sheet1!R3C"); Num(k + 1); });
        }
        if (HasResourceConstraint())
            Range("solver_rhs", ResourceConstraint(), [&] { ResourceColumn(n_ + 3); });
        Range("solver_scl", "=2");
        Range("solver_sho", "=2");
        Range("solver_tim", "=2147483647");
        Range("solver_tol", "=0.01");
        Range("solver_typ", "=1");
        Range("solver_val", "=0");
        Range("solver_ver", "=3");
        Put("  </Names>\n");
        Emit();
    }

    // Puts the part of one column that holds the resources, rows 7 to M+6. With 3 productions and
    // 4 materials the Used column gives R7C5:R10C5. The left side of the resource constraint uses
    // column N+2 and the right side N+3, and both must cover the same rows.
    void ResourceColumn(long column) {
        Put("=Sheet1!R7C");
        Num(column);
        Put(":R");
        Num(m_ + 6);
        Put("C");
        Num(column);
    }

    // The value is either text or a callable that appends its text with Put and Num. The choice
    // has to be made at compile time, since a string cannot be called and a lambda cannot be
    // passed to Put.
    template <typename Value>
    void Range(std::string_view name, Value value) {
        Put("   <NamedRange ss:Name=\"");
        Put(name);
        Put("\" ss:RefersTo=\"");
        if constexpr (std::is_convertible_v<Value, std::string_view>) Put(value); else value();
        Put("\" ss:Hidden=\"1\"/>\n");
        Emit();
    }

    // Joins prefix and number into one name, so "solver_lhs" and 8 give solver_lhs8. The value
    // must be a callable here.
    template <typename Value>
    void Range(std::string_view prefix, long number, Value value) {
        Put("   <NamedRange ss:Name=\"");
        Put(prefix);
        Num(number);
        Put("\" ss:RefersTo=\"");
        value();
        Put("\" ss:Hidden=\"1\"/>\n");
        Emit();
    }

    // The declared size has to cover what WriteRows produces, as Excel can refuse a table with
    // more cells than declared. The columns are the label, N productions, Used and Available; the
    // rows are 6 down to the headings, M resources, 2 blank ones and the unit profit.
    void WriteTableHead() {
        Put("  <Table ss:ExpandedColumnCount=\"");
        Num(n_ + 3);
        Put("\" ss:ExpandedRowCount=\"");
        Num(m_ + 9);
        Put("\" x:FullColumns=\"1\"\n");
        Put("   x:FullRows=\"1\" ss:DefaultRowHeight=\"15\">\n");
        Put("   <Column ss:Index=\"2\" ss:AutoFitWidth=\"0\" ss:Width=\"42.75\"/>\n");
        Emit();
    }

    // Cells and rows carry no index, so their addresses follow purely from the order of writing:
    // names in row 1, number to make in 2, minimum in 3, maximum in 4, a blank row, headings in 6,
    // resources from 7 to M+6, two blank rows and the profit in M+9. A cell left out or added
    // moves those after it away from the addresses in WriteNames.
    void WriteRows() {
        RowStart(0);
        StringCell("Productions");
        for (const Production* p = plan_.productions.head; p; p = p->next) NameCell(p->name);
        RowEnd();

        RowStart(0);
        StringCell("Number to Make");
        long k = 1;
        for (const Production* p = plan_.productions.head; p; p = p->next, ++k) {
            CellStart("Number");
            Put("0</Data>");
            // The first production needs its own case: the general formula would give it 2 and 3,
            // but 3 is the whole-number constraint that covers all the decision cells.
            if (k == 1) {
                Mark("solver_lhs2");
                Mark("solver_lhs1");
            } else {
                Mark("solver_lhs", 2 * k);
                Mark("solver_lhs", 2 * k + 1);
            }
            Mark("solver_lhs3");
            Mark("solver_adj");
            CellEnd();
        }
        RowEnd();

        RowStart(0);
        StringCell("Mininum");
        k = 1;
        for (const Production* p = plan_.productions.head; p; p = p->next, ++k) {
            CellStart("Number");
            Num(p->minimum);
            Put("</Data>");
            // The minimum is the right side of the odd constraint from the second production on,
            // and of constraint 2 for the first. The third production's cell is marked
            // solver_rhs7.
            if (k == 1) Mark("solver_rhs2"); else Mark("solver_rhs", 2 * k + 1);
            CellEnd();
        }
        RowEnd();

        RowStart(0);
        StringCell("Maximum");
        k = 1;
        for (const Production* p = plan_.productions.head; p; p = p->next, ++k) {
            CellStart("Number");
            Num(p->maximum);
            Put("</Data>");
            if (k == 1) Mark("solver_rhs1"); else Mark("solver_rhs", 2 * k);
            CellEnd();
        }
        RowEnd();

        BlankRow(false);

        RowStart(0);
        StringCell("Required Resources");
        // One blank per production moves the next two headings to columns N+2 and N+3, above the
        // figures they name.
        Blanks();
        StringCell("Used");
        StringCell("Availabe");
        RowEnd();

        long j = 1;
        for (const Material* r = plan_.materials.head; r; r = r->next, ++j) {
            RowStart(0);
            NameCell(r->name);
            for (const Production* p = plan_.productions.head; p; p = p->next) {
                // IDs are unique ignoring ASCII case within a list, so the indexed
                // lookup finds the same ingredient as a walk from the head would.
                const Material* ingredient = p->ingredients.FindById(r->id);
                CellStart("Number");
                // A production that does not use the resource still gets a cell with 0; without it
                // the later cells of the row would move one column to the left.
                if (ingredient) Amount(ingredient->amountPerUnit); else Put("0");
                Put("</Data></Cell>\n");
                Emit();
            }
            if (n_ > 0) {
                // Resource j is in row j+6, so going up j+4 rows reaches the numbers to make in
                // row 2. For the second resource that is row 8 less 6.
                FormulaCell(4, j + 4);
                Mark("solver_lhs", ResourceConstraint());
                CellEnd();
            } else {
                NumberCell("0");
            }
            CellStart("Number");
            Amount(r->available);
            Put("</Data></Cell>\n");
            Emit();
            RowEnd();
        }

        BlankRow(false);
        BlankRow(true);

        RowStart(3);
        StringCell("Unit Profit");
        for (const Production* p = plan_.productions.head; p; p = p->next) {
            const float profit = p->price - p->cost;  // in single precision, then widened
            CellStart("Number");
            Amount(profit);
            Put("</Data></Cell>\n");
            Emit();
        }
        if (n_ > 0) {
            // From row M+9, going up M+7 rows reaches row 2 again, so the cell sums number to make
            // times unit profit.
            FormulaCell(5, m_ + 7);
            CellEnd();
        } else {
            NumberCell("0");
        }
        RowEnd();
    }

    // Without productions the Used and total profit cells would sum over no columns
    // and refer to themselves; they hold the plain 0 instead.
    void NumberCell(std::string_view number) {
        CellStart("Number");
        Put(number);
        Put("</Data></Cell>\n");
        Emit();
    }

    void RowStart(int indent) {
        Indent(indent);
        Put("<Row ss:AutoFitHeight=\"0\">\n");
        Emit();
    }

    void RowEnd() {
        Put("   </Row>\n");
        Emit();
    }

    // The heading goes in column N+2, right above the total profit cell when this is the last row
    // before the unit profits.
    void BlankRow(bool totalProfit) {
        RowStart(0);
        StringCell(" ");
        Blanks();
        if (totalProfit) StringCell("Total Profit");
        RowEnd();
    }

    void Blanks() {
        for (long k = 0; k < n_; ++k) StringCell(" ");
    }

    // The text is written without escaping, so it must be free of markup characters; text from the
    // plan goes through NameCell.
    void StringCell(std::string_view text) {
        CellStart("String");
        Put(text);
        Put("</Data></Cell>\n");
        Emit();
    }

    void NameCell(const Text& name) {
        CellStart("String");
        PutName(name);
        Put("</Data></Cell>\n");
        Emit();
    }

    // Leaves both Cell and Data open. The caller closes Data after the value and may then add
    // marks before closing the cell.
    void CellStart(std::string_view type) {
        Put("    <Cell><Data ss:Type=\"");
        Put(type);
        Put("\">");
    }

    // Writes a sum of products of two ranges of N cells, given relative to the cell itself: the
    // row a rows up and the cell's own row. With N = 3 and a = 6 it is
    // SUMPRODUCT(R[-6]C[-3]:R[-6]C[-1],RC[-3]:RC[-1]). N must be above 0. Data is closed but the
    // cell stays open for marks, so CellEnd must follow.
    void FormulaCell(int indent, long a) {
        Indent(indent);
        Put("<Cell ss:Formula=\"=SUMPRODUCT(R[-");
        Num(a);
        Put("]C[-");
        Num(n_);
        Put("]:R[-");
        Num(a);
        Put("]C[-1],RC[-");
        Num(n_);
        Put("]:RC[-1])\"><Data ss:Type=\"Number\">0</Data>");
    }

    void CellEnd() {
        Put("</Cell>\n");
        Emit();
    }

    // Says that the open cell belongs to a named range. It goes after the closing Data tag and
    // before CellEnd.
    void Mark(std::string_view name) {
        Put("<NamedCell ss:Name=\"");
        Put(name);
        Put("\"/>");
    }

    void Mark(std::string_view prefix, long number) {
        Put("<NamedCell ss:Name=\"");
        Put(prefix);
        Num(number);
        Put("\"/>");
    }

    void Indent(int spaces) { line_.append(static_cast<size_t>(spaces), u' '); }

    // Widens in place: appending a char range to a UTF-16 string would build a temporary.
    void Put(std::string_view ascii) {
        // Each byte becomes one UTF-16 unit, which is right for ASCII alone; other text has to go
        // through PutName.
        const size_t at = line_.size();
        line_.resize(at + ascii.size());
        for (size_t i = 0; i < ascii.size(); ++i) line_[at + i] = static_cast<char16_t>(ascii[i]);
    }

    void Num(long value) {
        char buffer[24];
        // The buffer is large enough for a 64-bit value, which takes at most 20 characters with
        // its sign.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        Put(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    }

    // "%5.2f" with the padding removed.
    void Amount(float value) { Put(FormatFixed2(value, 0)); }

    // Names are character data: &, < and > become entity references, line breaks
    // character references (so that each survives a parser as it is), and what
    // XML 1.0 cannot carry at all (C0 controls other than tab, line feed and
    // carriage return, lone surrogates, U+FFFE and U+FFFF) becomes U+FFFD, the
    // replacement character, so the workbook always stays well-formed.
    void PutName(TextView name) {
        for (size_t i = 0; i < name.size(); ++i) {
            const char16_t c = name[i];
            if (c == u'&') {
                Put("&amp;");
            } else if (c == u'<') {
                Put("&lt;");
            } else if (c == u'>') {
                Put("&gt;");
            } else if (c == u'\r') {
                Put("&#13;");  // a parser reads a bare CR, or CR LF, as LF
            } else if (c == u'\n') {
                Put("&#10;");  // and the file writer would make it CR LF
            } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF ||
                       IsLowSurrogate(c)) {
                line_.push_back(kReplacement);
            } else if (IsHighSurrogate(c)) {
                // A complete pair is copied as it is. The index moves past the low half here, or
                // the next round would take it for a lone surrogate and replace it.
                if (i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
                    line_.push_back(c);
                    line_.push_back(name[++i]);
                } else {
                    line_.push_back(kReplacement);
                }
            } else {
                line_.push_back(c);
            }
        }
    }

    // Composed text reaches the file only through this call, so whatever is put in line_ must be
    // emitted before the composer is done.
    void Emit() {
        file_.Write(line_);
        line_.clear();
    }

    const Plan& plan_;
    Utf16FileWriter& file_;
    // The addresses are worked out from these two counts while the rows come from walking the
    // lists, so the lists must not change during Write.
    const long n_;
    const long m_;
    Text line_;
};

// An ID as it may appear in a message: short, on one line.
std::string Quoted(TextView id) {
    // An ID of 40 UTF-16 units is shown whole; one of 41 is cut to 40 and gets "..." before the
    // closing quote.
    constexpr size_t kShown = 40;
    Text shown(id.substr(0, kShown));
    for (char16_t& c : shown)
        if (c == u'\n' || c == u'\r') c = u' ';
    return "\"" + ToUtf8(shown) + (id.size() > kShown ? "...\"" : "\"");
}

// A spreadsheet reads a Number cell only as a finite number: "inf" or "nan" (what
// "%5.2f" makes of the values beyond) would make it refuse the whole workbook. Says
// which number of the workbook is not finite, or "" when all are.
std::string NonFiniteNumber(const Plan& plan) {
    const std::string suffix = " is not a finite number, which a workbook cannot carry";
    // Checks the numbers as WriteRows would use them and stops at the first bad one. Ingredients
    // are looked up from the plan's materials, so one whose ID is not among them is not checked;
    // it has no cell either.
    for (const Material* r = plan.materials.head; r; r = r->next) {
        if (!std::isfinite(r->available)) return "the available amount of resource " + Quoted(r->id) + suffix;
        for (const Production* p = plan.productions.head; p; p = p->next) {
            const Material* ingredient = p->ingredients.FindById(r->id);
            if (ingredient && !std::isfinite(ingredient->amountPerUnit))
                return "the amount of resource " + Quoted(r->id) + " that production " + Quoted(p->id) + " needs" +
                       suffix;
        }
    }
    // The difference is tested because two finite prices can still give an infinite one in single
    // precision, such as 3e38 less -3e38.
    for (const Production* p = plan.productions.head; p; p = p->next)
        if (!std::isfinite(p->price - p->cost))
            return "the unit profit (price less cost) of production " + Quoted(p->id) + suffix;
    return "";
}

}  // namespace

bool PrepareWorkbook(const Plan& plan, TextView workbookPath, Utf16FileWriter& file, std::string* reason,
                     const SafeFileOptions& options) {
    // Refused before anything is written, so the previous workbook stays.
    if (const std::string number = NonFiniteNumber(plan); !number.empty()) {
        if (reason) *reason = number;
        return false;
    }
    if (file.Open(workbookPath, options)) {
        WorkbookComposer(plan, file).Write();
        if (file.Prepare()) return true;
    }
    if (reason) *reason = file.Error();
    return false;
}

bool WriteWorkbook(const Plan& plan, TextView workbookPath, std::string* reason, const SafeFileOptions& options) {
    Utf16FileWriter file;
    if (!PrepareWorkbook(plan, workbookPath, file, reason, options)) return false;
    if (file.Commit()) return true;
    if (reason) *reason = file.Error();
    return false;
}

}  // namespace tarnwick
