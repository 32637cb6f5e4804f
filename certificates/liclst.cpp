/*
 * Counts registered and qualified candidates by school and trade and puts the result out as a
 * report or a workbook. The screen's controls are read into a LiclstOptions, liclstWorkList turns
 * that into rows grouped by school, and printLiclst sends the rows down one of the two paths. Both
 * paths rely on that grouping and order, and look the names up again from the code tables because
 * the rows carry codes alone. The year and the area do not select candidates: they go into the
 * headings.
 */
#include "certificates/liclst.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/output/report.h"
#include "common/output/workbook.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

namespace {

// Names both the report and the workbook template, whose file is this name with ".xlt.json" added.
const QString templateName = u"liclst"_s;

// A code table's codes and names in code order, each code once (the first row of a code
// that is there twice).
QList<CodeName> codesOnce(Database &db, const QString &table, const QString &code,
                          const QString &name)
{
    QList<CodeName> out;
    QSet<QString> seen;
    // Taken by value so that the code can be trimmed in place; the counts are keyed by trimmed
    // codes too, and an untrimmed one would find nothing there.
    for (CodeName c : codeNames(db, table, code, name)) {
        c.code = c.code.trimmed();
        if (c.code.isEmpty() || seen.contains(c.code))
            continue;
        seen.insert(c.code);
        out.append(c);
    }
    return out;
}

// Expects a list from codesOnce: insert overwrites, so with repeated codes the last name would win
// instead of the first.
QHash<QString, QString> namesOf(const QList<CodeName> &codes)
{
    QHash<QString, QString> out;
    for (const CodeName &c : codes)
        out.insert(c.code, c.name);
    return out;
}

// Gives the placeholder text of notFoundName for a code that has no entry, so a heading or line is
// not left blank.
QString nameOr(const QHash<QString, QString> &names, const QString &code)
{
    return names.value(code, notFoundName());
}

} // namespace

// Works in two steps: candidates are first tallied into nested hashes, then the school and trade
// tables are walked to pick the tallies out. Walking the tables gives the code order, which a
// QHash does not have, and drops tallies whose code no table knows.
QList<LiclstRow> liclstWorkList(Database &db, const LiclstOptions &o)
{
    struct Counts
    {
        int n1 = 0, n2 = 0;
    };
    // The block ends the use of studata1 before the code tables are read; the table handle and the
    // EveryRow guard are both destroyed at its closing brace.
    QHash<QString, QHash<QString, Counts>> counts; // school -> trade -> counts
    {
        auto stu = db.open(u"studata1"_s);
        Table &t = *stu;
        // Every candidate counts, whatever another screen filtered.
        const EveryRow all(t);
        const FieldRef school = t.ref(u"p_schno"), kind = t.ref(u"p_kindno"), sco = t.ref(u"p_sco"),
                       senior = t.ref(u"senior");
        const bool seniorOnly = o.senior == SeniorOnly, notSenior = o.senior == NotSenior;
        for (int recno : t.select()) {
            const Row r = t.rowAt(recno);
            // One comparison serves both choices: with SeniorOnly a row stays when senior is 1,
            // with NotSenior when it is anything else. For other values of the option the test is
            // skipped and everybody counts.
            if (seniorOnly || notSenior) {
                if ((r.integer(senior) == 1) != seniorOnly)
                    continue;
            }
            // operator[] creates a zero entry for a school or trade met for the first time. A
            // blank code gets an entry as well, which the table walk below never asks for.
            Counts &c = counts[r.str(school).trimmed()][r.str(kind).trimmed()];
            ++c.n1;
            // Counted after n1 for the same row, so n2 cannot exceed n1.
            if (r.integer(sco) == 1)
                ++c.n2;
        }
    }
    // The box holds code and name together, and the code is taken from the first two characters:
    // "01" followed by a name gives "01", and a one-digit code followed by a space gives that
    // digit. A blank box gives an empty text, which means every school.
    const QString chosen = o.school.left(2).trimmed();
    const QList<CodeName> trades = codesOnce(db, u"kind"_s, u"k_no"_s, u"k_name"_s);
    QList<LiclstRow> out;
    for (const CodeName &s : codesOnce(db, u"schno"_s, u"no"_s, u"name"_s)) {
        if (!chosen.isEmpty() && s.code != chosen)
            continue;
        const auto school = counts.constFind(s.code);
        if (school == counts.constEnd())
            continue;
        for (const CodeName &k : trades) {
            const auto c = school->constFind(k.code);
            if (c != school->constEnd() && c->n1 != 0)
                out.append({s.code, k.code, c->n1, c->n2});
        }
    }
    return out;
}

QString liclstTitle(const LiclstOptions &o)
{
    return areaName(o.area) + NTCONVERT1(o.year) + u"年度在校生丙級技士技能檢定核照人數統計"_s;
}

// Rows of one school must stand next to each other, as liclstWorkList delivers them; a school that
// came back later would get a second sheet. With no rows the workbook is left untouched, its
// unused sheets included.
void fillLiclstWorkbook(Workbook &wb, Database &db, const QList<LiclstRow> &rows,
                        const QString &title)
{
    const QHash<QString, QString> schools = namesOf(codesOnce(db, u"schno"_s, u"no"_s, u"name"_s));
    const QHash<QString, QString> trades =
        namesOf(codesOnce(db, u"kind"_s, u"k_no"_s, u"k_name"_s));
    int sheet = 1;
    // Rows 1 and 2 are written by heading, and row 3 is left as the template has it, so the first
    // trade goes to row 4.
    int row = 4;
    auto heading = [&](const QString &school) {
        wb.selectSheet(u"Sheet"_s + QString::number(sheet));
        wb.setText(1, 1, title);
        wb.setText(2, 1, u"學校："_s + nameOr(schools, school));
    };
    // The sum runs from the headings in row 3 down to the row above.
    auto total = [&] {
        // Offsets are relative to the total row. With three trades in rows 4 to 6 the total stands
        // in row 7 and the formula is SUM(R[-4]C:R[-1]C), rows 3 to 6; SUM ignores the text in row
        // 3. The plain C means the formula's own column, so the same text serves columns 2 and 3.
        const QString sum = u"=SUM(R[-"_s + QString::number(row - 3) + u"]C:R[-1]C)"_s;
        wb.setText(row, 1, u"合計人數"_s);
        wb.setFormulaR1C1(row, 2, sum);
        wb.setFormulaR1C1(row, 3, sum);
        wb.topBorder(row, 1, 3);
    };
    if (rows.isEmpty())
        return;
    heading(rows.first().p_schno);
    QString current = rows.first().p_schno;
    for (const LiclstRow &r : rows) {
        if (r.p_schno != current) {
            // Must come before the sheet and row change, because the total goes to the sheet still
            // selected, at the current row.
            total();
            ++sheet;
            row = 4;
            current = r.p_schno;
            heading(current);
        }
        wb.setText(row, 1, nameOr(trades, r.p_kindno));
        wb.setNumber(row, 2, r.n1);
        wb.setNumber(row, 3, r.n2);
        ++row;
    }
    // The loop closes a school when the next one begins, so the last school is closed here.
    total();
    wb.removeUnusedSheets();
}

// The empty list is refused before a template is looked for, so no file dialog opens for nothing.
// dest and pdfPath matter to the report alone; the workbook path does not use them.
bool printLiclst(AppContext &ctx, const LiclstOptions &o, ReportDest dest, const QString &pdfPath)
{
    const QList<LiclstRow> rows = liclstWorkList(ctx.db, o);
    if (rows.isEmpty()) {
        ctx.desktop.error(u"無任何符合資料，此次作業無效"_s);
        return false;
    }
    const QString title = liclstTitle(o);
    if (!o.excel) {
        const QHash<QString, QString> schools =
            namesOf(codesOnce(ctx.db, u"schno"_s, u"no"_s, u"name"_s));
        const QHash<QString, QString> trades =
            namesOf(codesOnce(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s));
        // Summed in a pass of its own because every report line carries its school's totals. Two
        // trades with 10 and 5 registered and 8 and 4 qualified give schoolN1 15 and schoolN2 12
        // on both lines.
        QHash<QString, std::pair<int, int>> totals;
        for (const LiclstRow &r : rows) {
            auto &t = totals[r.p_schno];
            t.first += r.n1;
            t.second += r.n2;
        }
        CursorRows lines;
        lines.setShared({{u"title"_s, title}, {u"area"_s, areaName(o.area)}});
        for (const LiclstRow &r : rows) {
            const auto &t = totals.value(r.p_schno);
            lines.append({{u"p_schno"_s, r.p_schno},
                          {u"p_kindno"_s, r.p_kindno},
                          {u"school"_s, nameOr(schools, r.p_schno)},
                          {u"trade"_s, nameOr(trades, r.p_kindno)},
                          {u"n1"_s, r.n1},
                          {u"n2"_s, r.n2},
                          {u"schoolN1"_s, t.first},
                          {u"schoolN2"_s, t.second}});
        }
        printReport(ctx.desktop, ctx.appDir, ctx.settings, templateName, lines, dest, pdfPath);
        return true;
    }

    const QString file = QDir(ctx.appDir).filePath(templateName + u".xlt.json"_s);
    Workbook wb;
    if (QFile::exists(file)) {
        wb = Workbook::fromTemplate(ctx.appDir, templateName);
    } else {
        // The expected path is offered as the starting point. An empty answer means that no file
        // was chosen, and the run ends with false before a workbook is built.
        const QString chosen =
            ctx.desktop.openFile(u"開啟"_s, u"XLT 檔 (*.xlt.json)"_s, file, u"開啟"_s);
        if (chosen.isEmpty())
            return false;
        wb = Workbook::fromTemplateFile(chosen);
    }
    fillLiclstWorkbook(wb, ctx.db, rows, title);
    // Saved first; the desktop is then handed what saveToOutput returns.
    ctx.desktop.showWorkbook(wb.saveToOutput(ctx.appDir));
    return true;
}

// --- The screen ------------------------------------------------------------------------------

liclst::liclst(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(u"各校核照人數統計列印"_s);
    setObjectName(u"liclst"_s);
    // The screen is created with new and without a parent in openliclst, so closing it is what
    // frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    const int digit = fontMetrics().horizontalAdvance(u'0');
    const int hanzi = fontMetrics().horizontalAdvance(u'職');

    auto *about = new QLabel(
        u"各校核照人數統計列印的為了通知各受測學校檢定合格人數，並以此數據來向各校收取核照費用，"
        u"使用者可選擇單一學校，或不選學校，則表示列印所有的學校。"_s);
    about->setWordWrap(true);
    about->setTextFormat(Qt::PlainText);
    outer->addWidget(about);

    auto *grid = new QGridLayout;
    schoolBox = new QLineEdit;
    // Room for a two-digit code and a name of sixteen Chinese characters in the current font.
    schoolBox->setMinimumWidth(digit * 2 + hanzi * 16);
    // The choice is given the box as its partner; options() reads the box's text and not the
    // choice.
    schoolChoice = new CodeChoice(codeNames(ctx.db, u"schno"_s, u"no"_s, u"name"_s), schoolBox);
    auto *schoolLabel = new QLabel(u"[校名]"_s);
    bindLabel(schoolLabel, schoolBox);
    grid->addWidget(schoolLabel, 0, 0);
    grid->addWidget(schoolChoice, 0, 1);
    grid->addWidget(schoolBox, 0, 2);
    yearBox = new YearSpinBox(ctx.settings.gvaryear);
    auto *yearLabel = new QLabel(u"[年度]"_s);
    bindLabel(yearLabel, yearBox);
    grid->addWidget(yearLabel, 1, 0);
    grid->addWidget(yearBox, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);

    auto *choices = new QHBoxLayout;
    senior = new SeniorFilter;
    areaOption = new AreaOption(ctx.settings.gvararea);
    choices->addWidget(senior, 0, Qt::AlignTop);
    choices->addWidget(areaOption, 0, Qt::AlignTop);
    choices->addStretch(1);
    outer->addLayout(choices);

    excelBox = new QCheckBox(u"Excel"_s);
    excelBox->setToolTip(u"輸出至Excel"_s);
    outer->addWidget(excelBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    printButton = new QPushButton(caption(u"列印統計表"_s, 'P'));
    exitButton = new QPushButton(caption(u"離開"_s, 'X'));
    for (QPushButton *b : {printButton, exitButton}) {
        b->setAutoDefault(false);
        // Takes the ampersand out of the caption and cuts it at the first parenthesis, leaving the
        // plain words for screen readers.
        b->setAccessibleName(withoutAmpersand(b->text()).section(u'(', 0, 0));
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    outer->addStretch(1);

    // Prints with the default destination, the preview. The options are read at the click, so
    // later changes to the controls do not touch a running print.
    connect(printButton, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.desktop, [this] { printLiclst(m_ctx, options()); }); });
    connect(exitButton, &QPushButton::clicked, this, [this] { closeScreen(this); });
    setFocusProxy(schoolChoice);
}

LiclstOptions liclst::options() const
{
    LiclstOptions o;
    o.school = schoolBox->text();
    o.year = yearBox->value();
    o.area = areaOption->area();
    o.senior = senior->choice();
    o.excel = excelBox->isChecked();
    return o;
}

void openliclst(AppContext &ctx)
{
    // showModeless is a callable that may be unset, in which case the screen shows itself as an
    // ordinary window.
    auto *screen = new liclst(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::certificates
