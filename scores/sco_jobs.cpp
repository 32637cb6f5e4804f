/*
 * Selects candidates from studata1 and prints their scores as sheets, lists, a roster or a
 * workbook. printScores drives it: it opens the table, sets the order, applies the filter from
 * scoCondition, and only then hands the table to the chosen format. Sheets and lists print the
 * table's records, with ScoValues supplying names, result words and head counts; the roster folds
 * the records into lines of ten; the workbook writes a sheet per trade. ScoValues counts its
 * groups once, while it is built, so order and filter must stand before that and stay unchanged
 * until printing ends.
 */
#include "scores/sco_jobs.h"

#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/rowmatch.h"
#include "data/table.h"

#include <QHash>
#include <QList>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// A written score of exactly 60 passes. Both the filter in scoCondition and the count in
// Impl::passes use this mark, so a print of passes only has equal head and pass counts.
constexpr double passMark = 60;
// A department's name is printed with its first six characters.
constexpr int deptBytes = 12;
// Also the highest number in the roster's field names, p_name1 to p_name10, so the passlst layout
// depends on it.
constexpr int rosterSlots = 10;

// Takes off blanks on the right only: "A " becomes "A", while " A" keeps its leading blank as part
// of the code. A text of blanks becomes empty.
QString trimmedRight(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    text.truncate(n);
    return text;
}

// Reads a code table once into a map. Blank codes are left out, so looking one up later counts as
// not found instead of printing some record's name.
QHash<QString, QString> namesByCode(Database &db, const QString &table, const QString &codeField,
                                    const QString &nameField)
{
    QHash<QString, QString> names;
    for (const CodeName &c : codeNames(db, table, codeField, nameField)) {
        // The first of a code given twice, as a seek in the code order finds it.
        if (!c.code.trimmed().isEmpty() && !names.contains(c.code))
            names.insert(c.code, c.name);
    }
    return names;
}

} // namespace

// Any score other than the practical and the judgement takes the written title, the same fallback
// that scoCondition, scoLayout and Impl::passes use.
QString scoTitle(int score, bool passedOnly)
{
    switch (score) {
    case PracticalScore:
        return passedOnly ? u"術科及格成績"_s : u"術科成績"_s;
    case Judgement:
        return passedOnly ? u"檢定合格成績"_s : u"檢定成績"_s;
    default:
        return passedOnly ? u"學科及格成績"_s : u"學科成績"_s;
    }
}

// The two characters come back uncut: "01 X" gives "01", but "7 X" gives "7 " with its blank.
// Callers that compare or print the code take that blank off with trimmedRight.
QString boxCode(const QString &box)
{
    const QString code = box.left(2);
    return code.trimmed().isEmpty() ? QString() : code;
}

// Each criterion goes in with a caption describing it. The year and the area take no part in the
// selection; they only reach the titles and, for the area, the choice of layout.
FilterCondition scoCondition(const Table &studata1, const ScoOptions &o)
{
    FilterCondition cond;
    // Shared by the school and trade boxes. A blank box adds no criterion, which selects every
    // school or every trade rather than the candidates whose code is blank.
    const auto codeCriterion = [&](const QString &box, QStringView field, const QString &caption) {
        const QString code = boxCode(box);
        if (code.isEmpty())
            return;
        // The code as the field holds it: blanks on its right are the padding.
        const QString wanted = trimmedRight(code);
        cond.add(RowMatch(studata1).equals(studata1.ref(field), wanted), caption + u'=' + wanted);
    };
    codeCriterion(o.school, u"p_schno", u"校名"_s);
    codeCriterion(o.trade, u"p_kindno", u"職種"_s);
    addTestTypeCriterion(cond, o.testType, false);
    // Admission numbers are compared as text, both ends included.
    addRangeCriterion(cond, u"regno"_s, u"准考證號碼"_s, o.first, o.last);
    // Only the first character that is not a blank counts, in upper case: " ab" looks for the mark
    // "A".
    const QString mark = o.mark.trimmed().left(1).toUpper();
    if (!mark.isEmpty())
        cond.add(RowMatch(studata1).equals(studata1.ref(u"mark"), mark), u"記號="_s + mark);
    if (o.passedOnly) {
        // These tests must stay the same as those in Impl::passes. If one changed alone, a print
        // limited to passes would show fewer passes than heads.
        switch (o.score) {
        case PracticalScore:
            cond.add(RowMatch(studata1).equals(studata1.ref(u"p_sco2"), 1), u"術科及格"_s);
            break;
        case Judgement:
            cond.add(RowMatch(studata1).equals(studata1.ref(u"p_sco"), 1), u"檢定合格"_s);
            break;
        default:
            cond.add(RowMatch(studata1).atLeast(studata1.ref(u"p_sco1"), passMark), u"學科及格"_s);
            break;
        }
    }
    addSeniorCriterion(cond, o.senior);
    return cond;
}

// Only the score sheets look at the area and only the list looks at the score. printScores deals
// with the workbook before it would need a layout, so the empty name for that format is not used
// there.
QString scoLayout(const ScoOptions &o)
{
    switch (o.format) {
    case ScoreSheets:
        return o.area == 1 ? u"sco2"_s : u"sco1"_s;
    case ScoreList:
        return o.score == PracticalScore ? u"scolst2"_s
               : o.score == Judgement    ? u"scolst"_s
                                         : u"scolst1"_s;
    case ContinuousSheets:
        return u"lpsco"_s;
    case PassRoster:
        return u"passlst"_s;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// The values the layouts print

struct ScoValues::Impl
{
    // The values that differ from candidate to candidate. A new one needs an entry here, its
    // printed name in the constructor's known table and a case in value(); without the table entry
    // the name would be looked for among the shared values.
    enum Name {
        School,
        Trade,
        Dept,
        ClassText,
        Division,
        BirthDate,
        TestType,
        Written,
        Practical,
        Verdict,
        SchoolCount,
        SchoolPassed,
        TradeCount,
        TradePassed,
        TotalCount,
        TotalPassed,
    };

    // Heads and passes of one unbroken stretch of candidates in print order.
    struct Run
    {
        int count = 0;
        int passed = 0;
    };

    const Table &table;
    ScoOptions options;
    // Filled once by the constructor, so a printed row costs a lookup in memory. The department
    // names are already cut to their printed width.
    QHash<QString, QString> schools, kinds, depts;
    // Values that are the same on every row. names holds the per-candidate names, and value()
    // falls back to shared for a name that is not among them.
    CursorRows::Values shared;
    QHash<QString, int> names;
    // The runs of candidates of one school, and of one school and trade, in the order printed,
    // and which run each record belongs to. In number order a school's trade comes back after
    // another test type's; each return is a group of its own, with its own counts.
    QList<Run> schoolRuns, tradeRuns;
    // Record number to a pair of indexes, first into schoolRuns, then into tradeRuns.
    QHash<int, std::pair<int, int>> runOf;
    Run total;
    FieldRef regno, schno, kindno, deptno, deptname, grade, klass, cor, bdate, p012, sco1, sco2,
        sco;

    // Loads the code names, finds the fields, sets the shared values, then walks the visible rows
    // once to count the groups. A filter or order set on the table afterwards does not reach these
    // counts.
    Impl(Database &db, const Table &t, const ScoOptions &o) : table(t), options(o)
    {
        schools = namesByCode(db, u"schno"_s, u"no"_s, u"name"_s);
        kinds = namesByCode(db, u"kind"_s, u"k_no"_s, u"k_name"_s);
        // Not done through namesByCode because each name is cut as it is stored. The width is in
        // Big5 bytes, two to a Chinese character, so 12 bytes hold six of them.
        for (const CodeName &c : codeNames(db, u"deptno"_s, u"dp_no"_s, u"dp_name"_s)) {
            if (!c.code.trimmed().isEmpty() && !depts.contains(c.code))
                depts.insert(c.code, Big5::cut(c.name, deptBytes).trimmed());
        }
        regno = t.ref(u"regno");
        schno = t.ref(u"p_schno");
        kindno = t.ref(u"p_kindno");
        deptno = t.ref(u"p_deptno");
        deptname = t.ref(u"p_deptname");
        grade = t.ref(u"p_grade");
        klass = t.ref(u"p_class");
        cor = t.ref(u"p_cor");
        bdate = t.ref(u"p_bdate");
        p012 = t.ref(u"p_012");
        sco1 = t.ref(u"p_sco1");
        sco2 = t.ref(u"p_sco2");
        sco = t.ref(u"p_sco");

        const QString title = scoTitle(o.score, o.passedOnly);
        const QString area = areaName(o.area);
        const QString year = QString::number(o.year);
        shared.insert(u"title"_s, title);
        shared.insert(u"area"_s, area);
        shared.insert(u"year"_s, year);
        shared.insert(u"heading"_s,
                      QString(year + u"學年度"_s + area + u"在校生丙級技術士檢定"_s + title));
        // Today's parts are taken from the date itself: the ROC year has three digits from 100
        // on, so cutting two characters off the date text would print 115 as 11.
        shared.insert(u"yy"_s, QString::number(RocDate::rocYear(o.today)));
        // Two digits, so March prints as 03.
        shared.insert(u"mm"_s, QString::number(o.today.month()).rightJustified(2, u'0'));
        shared.insert(u"dd"_s, QString::number(o.today.day()).rightJustified(2, u'0'));

        const std::pair<const char16_t *, Name> known[] = {
            {u"school", School},
            {u"trade", Trade},
            {u"dept", Dept},
            {u"classText", ClassText},
            {u"division", Division},
            {u"bdate", BirthDate},
            {u"testType", TestType},
            {u"written", Written},
            {u"practical", Practical},
            {u"judgement", Verdict},
            {u"schoolCount", SchoolCount},
            {u"schoolPassed", SchoolPassed},
            {u"tradeCount", TradeCount},
            {u"tradePassed", TradePassed},
            {u"totalCount", TotalCount},
            {u"totalPassed", TotalPassed},
        };
        for (const auto &[name, id] : known)
            names.insert(QString::fromUtf16(name), id);

        // The raw bytes of the fields are compared, so a new run begins wherever the stored codes
        // differ.
        QByteArray lastSchool, lastTrade;
        // Example with rows (A,1) (A,1) (A,2) (B,2) (A,1): the school runs count 3, 1, 1 and the
        // trade runs 2, 1, 1, 1. The last row belongs to school run 2 and trade run 3, counted
        // from 0, and not to the first runs of A.
        for (int recno : t.select()) {
            const Row row = t.rowAt(recno);
            const QByteArray s = row.bytes(schno).toByteArray();
            const QByteArray k = row.bytes(kindno).toByteArray();
            // The test for an empty list opens the first run even when the first school code is
            // empty and so equals lastSchool. A new school also opens a trade run, since the same
            // trade in another school is another group.
            if (schoolRuns.isEmpty() || s != lastSchool) {
                schoolRuns.append(Run{});
                tradeRuns.append(Run{});
            } else if (k != lastTrade) {
                tradeRuns.append(Run{});
            }
            lastSchool = s;
            lastTrade = k;
            const int pass = passes(row) ? 1 : 0;
            // The pointers are taken anew for each row, after the appends above, because an append
            // can move a list's elements.
            for (Run *run : {&schoolRuns.last(), &tradeRuns.last(), &total}) {
                ++run->count;
                run->passed += pass;
            }
            runOf.insert(recno, {int(schoolRuns.size() - 1), int(tradeRuns.size() - 1)});
        }
    }

    // Judges by the score being printed, so the same candidate can count as passed on a written
    // list and not on a practical one.
    bool passes(const Row &row) const
    {
        switch (options.score) {
        case PracticalScore:
            return row.integer(sco2) == 1;
        case Judgement:
            return row.integer(sco) == 1;
        default:
            return row.num(sco1) >= passMark;
        }
    }

    // A code missing from the map, a blank one included, gives the not-found text instead of an
    // empty one.
    QString nameIn(const QHash<QString, QString> &table, const QString &code) const
    {
        const auto it = table.constFind(code);
        return it == table.constEnd() ? notFoundName() : it.value();
    }

    // A blank code falls back to the department text kept with the candidate, cut to the same
    // width as the table's names. Unlike nameIn, a code that is not in the map gives an empty
    // text, which then also leaves the class text without its first part.
    QString dept(const Row &row) const
    {
        if (row.isBlank(deptno))
            return Big5::cut(row.str(deptname), deptBytes).trimmed();
        return depts.value(row.str(deptno));
    }

    QString classText(const Row &row) const
    {
        return dept(row) + NTCONVERT1(row.num(grade)) + row.str(klass).trimmed();
    }

    // A record that was not visible when the runs were counted gets zeros; without the test its
    // lookup would be read past the end of the map.
    Run runFor(const Row &row, bool school) const
    {
        const auto it = runOf.constFind(row.recno());
        if (it == runOf.constEnd())
            return {};
        return school ? schoolRuns.at(it->first) : tradeRuns.at(it->second);
    }

    // Called through named() for each value a layout asks for. The per-candidate names are tried
    // first, then the shared ones.
    QVariant value(const QString &name, const Row &row) const
    {
        const auto it = names.constFind(name);
        if (it == names.constEnd())
            return shared.value(name);
        switch (Name(it.value())) {
        case School:
            return nameIn(schools, row.str(schno));
        case Trade:
            return nameIn(kinds, row.str(kindno));
        case Dept:
            return dept(row);
        case ClassText:
            return classText(row);
        case Division:
            return Fd_Cor(row.str(cor));
        case BirthDate:
            return RocDate::format(row.date(bdate));
        case TestType:
            return testTypeName(row.integer(p012));
        case Written:
            return writtenResult(row.str(regno), row.num(sco1));
        case Practical:
            return practicalResult(row.str(regno), row.integer(sco2));
        case Verdict:
            return judgementResult(row.integer(sco));
        case SchoolCount:
            return runFor(row, true).count;
        case SchoolPassed:
            return runFor(row, true).passed;
        case TradeCount:
            return runFor(row, false).count;
        case TradePassed:
            return runFor(row, false).passed;
        case TotalCount:
            return total.count;
        case TotalPassed:
            return total.passed;
        }
        return {};
    }
};

ScoValues::ScoValues(Database &db, const Table &studata1, const ScoOptions &options)
    : d(std::make_unique<Impl>(db, studata1, options))
{
}

ScoValues::~ScoValues() = default;

// The function returned holds a bare pointer to the Impl, so it must not be called after this
// ScoValues is gone.
NamedValues ScoValues::named() const
{
    const Impl *impl = d.get();
    return [impl](const QString &name, const Row &row) { return impl->value(name, row); };
}

// Returned by value, so the caller can add entries of its own, as the roster does with its school
// and total.
CursorRows::Values ScoValues::shared() const
{
    return d->shared;
}

// Takes the padding off first, so the two characters from boxCode can be passed as they are.
QString ScoValues::schoolName(const QString &code) const
{
    return d->nameIn(d->schools, trimmedRight(code));
}

QString ScoValues::tradeName(const QString &code) const
{
    return d->nameIn(d->kinds, trimmedRight(code));
}

QString ScoValues::deptText(const Row &candidate) const
{
    return d->dept(candidate);
}

QString ScoValues::classText(const Row &candidate) const
{
    return d->classText(candidate);
}

// ---------------------------------------------------------------------------------------------
// The roster of the qualified, ten to a line

CursorRows rosterLines(const Table &studata1)
{
    const FieldRef schno = studata1.ref(u"p_schno");
    const FieldRef kindno = studata1.ref(u"p_kindno");
    const FieldRef name = studata1.ref(u"p_name");
    const FieldRef regno = studata1.ref(u"regno");
    // Field names by kind and slot, built once: slotNames[2].at(0) is "p_name1". Lists count from
    // 0 and the names from 1.
    QStringList slotNames[4];
    for (int n = 1; n <= rosterSlots; ++n) {
        const QString s = QString::number(n);
        slotNames[0] << u"p_schno"_s + s;
        slotNames[1] << u"p_kindno"_s + s;
        slotNames[2] << u"p_name"_s + s;
        slotNames[3] << u"p_id"_s + s;
    }
    CursorRows lines;
    CursorRows::Values line;
    int slot = 0;
    // Sets all 40 fields, four for each of ten slots, to empty texts. A last line that is only
    // partly filled thus still has every field, and nothing stays over from the line before.
    const auto startLine = [&] {
        line.clear();
        for (const QStringList &names : slotNames) {
            for (const QString &n : names)
                line.insert(n, QString());
        }
    };
    for (int recno : studata1.select()) {
        if (slot == 0)
            startLine();
        const Row row = studata1.rowAt(recno);
        line.insert(slotNames[0].at(slot), row.str(schno));
        line.insert(slotNames[1].at(slot), row.str(kindno));
        line.insert(slotNames[2].at(slot), row.str(name).trimmed());
        line.insert(slotNames[3].at(slot), row.str(regno));
        // slot is the number of places filled in the current line. With 23 candidates, two lines
        // are appended here and the third, with three names, after the loop.
        if (++slot == rosterSlots) {
            lines.append(line);
            slot = 0;
        }
    }
    // With 20 candidates slot is back at 0 here and no empty third line is added; with none, the
    // result has no lines.
    if (slot > 0)
        lines.append(line);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The school's score workbook

std::optional<Workbook> scoreWorkbook(Database &db, const QString &appDir, const Table &studata1,
                                      const ScoOptions &options)
{
    // Checked before the template is opened, so a selection without candidates costs nothing and
    // yields no workbook.
    const QList<int> rows = studata1.select();
    if (rows.isEmpty())
        return std::nullopt;

    const ScoValues values(db, studata1, options);
    const FieldRef regno = studata1.ref(u"regno");
    const FieldRef name = studata1.ref(u"p_name");
    const FieldRef id = studata1.ref(u"p_id");
    const FieldRef bdate = studata1.ref(u"p_bdate");
    const FieldRef cor = studata1.ref(u"p_cor");
    const FieldRef schno = studata1.ref(u"p_schno");
    const FieldRef kindno = studata1.ref(u"p_kindno");
    const FieldRef sco1 = studata1.ref(u"p_sco1");
    const FieldRef sco2 = studata1.ref(u"p_sco2");
    const FieldRef sco = studata1.ref(u"p_sco");
    const FieldRef licno = studata1.ref(u"p_licno");

    Workbook wb = Workbook::fromTemplate(appDir, u"sco_r"_s);
    const QString title = QString::number(options.year) + u"年度<"_s + areaName(options.area) +
                          u">在校生丙級技術士檢定成績表"_s;

    // Each trade has one sheet, named by its code. In number order the test type comes first, so
    // a trade can come back after another: its rows go on where its sheet left off.
    struct Sheet
    {
        QString name;
        // The row the sheet's next candidate goes on; the rows above it are for the headings.
        int next = 4;
    };
    QHash<QString, Sheet> sheets;
    QString current;
    // Points into the hash, where an insert can move entries. It is set again after each insert
    // and before its next use.
    Sheet *sheet = nullptr;
    // Number of model sheets taken so far: the third different trade takes "Sheet3" and renames
    // it.
    int made = 0;
    for (int recno : rows) {
        const Row row = studata1.rowAt(recno);
        const QString trade = row.str(kindno);
        // The workbook writes to the selected sheet, so the sheet is changed exactly when the
        // trade changes. The test of the pointer covers the first row, whose trade may be empty
        // and so equal to current.
        if (!sheet || trade != current) {
            auto it = sheets.find(trade);
            if (it == sheets.end()) {
                const QString model = u"Sheet"_s + QString::number(++made);
                wb.selectSheet(model);
                // A blank code names no sheet: it keeps the model's name.
                const QString code = trade.trimmed();
                const QString sheetName = code.isEmpty() ? model : code;
                if (sheetName != model)
                    wb.renameSheet(model, sheetName);
                wb.setText(1, 1, title);
                // Taken from the first candidate of the trade. printScores lets this format run
                // only with a school chosen, so the other rows of the sheet have the same one.
                const QString school = row.str(schno);
                wb.setText(2, 1, u"校名：<"_s + school + u">"_s + values.schoolName(school));
                wb.setText(2, 5, u"職類：<"_s + trade + u">"_s + values.tradeName(trade));
                // Keeps the name after renaming, because the model's name no longer finds the
                // sheet when the trade comes back.
                it = sheets.insert(trade, Sheet{sheetName, 4});
            } else {
                wb.selectSheet(it->name);
            }
            sheet = &it.value();
            current = trade;
        }
        // The first candidate goes on row 4 and the count moves on to 5, also when the sheet is
        // left and met again.
        const int line = sheet->next++;
        const QString number = row.str(regno);
        wb.setText(line, 1, number);
        wb.setText(line, 2, row.str(name));
        wb.setText(line, 3, row.str(id));
        wb.setText(line, 4, RocDate::format(row.date(bdate)));
        wb.setText(line, 5, Fd_Cor(row.str(cor)));
        wb.setText(line, 6, values.classText(row));
        // The result is either a number or a text. A score is stored as a number so the workbook
        // can calculate with it; anything else goes in as text.
        const QVariant written = writtenResult(number, row.num(sco1));
        if (written.typeId() == QMetaType::Double)
            wb.setNumber(line, 7, written.toDouble());
        else
            wb.setText(line, 7, written.toString());
        wb.setText(line, 8, practicalResult(number, row.integer(sco2)));
        wb.setText(line, 9, judgementResult(row.integer(sco)));
        const QString certificate = row.str(licno).trimmed();
        if (!certificate.isEmpty())
            wb.setText(line, 10, certificate);
    }
    // An installation's template may hold more sheets than this school has trades.
    wb.removeUnusedSheets();
    // Otherwise the sheet written last would stay selected.
    wb.selectSheet(wb.sheetNames().first());
    return wb;
}

// ---------------------------------------------------------------------------------------------
// "開始列印"

void printScores(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
                 const ScoOptions &o, ReportDest dest, const QString &pdfPath)
{
    // Declared before leave and so destroyed after it: the table is still held when its filter is
    // released.
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    // Whatever the run did, the candidates are seen whole again afterwards, in their normal order.
    const FilterRelease leave(*stu, u"regno"_s);
    // The order decides which candidates stand next to each other, and with that the runs
    // ScoValues counts and the sequence in the roster and the workbook.
    stu->setOrder(o.byRegno ? u"regno"_s : u"excelprn"_s);
    scoCondition(*stu, o).applyTo(*stu);
    stu->top();

    // The two refusals return with the filter already applied; leave takes it off on these ways
    // out too.
    if (o.format == PassRoster && o.school.trimmed().isEmpty()) {
        desktop.error(u"校名不可為空白"_s);
        return;
    }
    if (o.format == ScoreWorkbook && boxCode(o.school).isEmpty()) {
        desktop.error(u"請先選擇校名"_s);
        return;
    }

    switch (o.format) {
    case ScoreWorkbook: {
        // A workbook of no candidate would be a sheet named by no trade.
        std::optional<Workbook> wb = scoreWorkbook(db, appDir, *stu, o);
        if (!wb)
            desktop.info(u"沒有符合條件的考生資料"_s);
        else
            desktop.showWorkbook(wb->saveToOutput(appDir));
        return;
    }
    case PassRoster: {
        // Roster lines hold ten candidates and have no record of their own to look values up by,
        // so the school and the total are added to the shared values.
        const ScoValues values(db, *stu, o);
        CursorRows lines = rosterLines(*stu);
        CursorRows::Values shared = values.shared();
        const QString code = boxCode(o.school);
        shared.insert(u"schoolCode"_s, trimmedRight(code));
        shared.insert(u"school"_s, values.schoolName(code));
        shared.insert(u"totalCount"_s, stu->count());
        lines.setShared(shared);
        printReport(desktop, appDir, settings, scoLayout(o), lines, dest, pdfPath);
        return;
    }
    default: {
        // These formats print the table's own records. values stays alive in this block until
        // printReport has returned, as the function from named() needs.
        const ScoValues values(db, *stu, o);
        printReport(desktop, appDir, settings, scoLayout(o), *stu, values.named(), dest, pdfPath);
        return;
    }
    }
}

} // namespace dorvane::scores
