/*
 * Holds three jobs over studata1 and the dialog that starts them; a fourth choice opens the minus
 * screen. Both checks walk the records in the order of one index and compare neighbours, so equal
 * keys are found only because that order puts them side by side. Their pairs go into a template
 * workbook from row 2 on, two sheet rows a pair. The jobs that change candidates do so under a
 * BulkChange and close it with finish(). The dialog turns its checked radio button into a Job and
 * runs the matching function inside guarded().
 */
#include "registration/utl.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"
#include "registration/minus.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

// fdsch answers an unknown code with the text of notFoundName(); it becomes an empty cell on the
// sheet.
QString schoolName(Database &db, const QString &code)
{
    const QString name = fdsch(db, code).trimmed();
    return name == notFoundName() ? QString() : name;
}

QString tradeName(Database &db, const QString &code)
{
    const QString name = fdkind(db, code).trimmed();
    return name == notFoundName() ? u"??"_s : name;
}

// The checks' sheets name the three types that sit a test; both exempt is "????" there.
QString testType(int p012)
{
    return p012 >= 1 && p012 <= 3 ? testTypeName(p012) : u"????"_s;
}

// A missing or invalid date gives an empty string, which tells writeCandidate to leave the birth
// column untouched.
QString birth(const Row &r)
{
    const QDate d = r.date(u"p_bdate");
    return d.isValid() ? RocDate::format(d) : QString();
}

// Full fills every column the check asks for; Short stops after the number, name, ID, school,
// trade and test type.
enum class Columns { Full, Short };

// One candidate on one sheet row. The duplicate-registration check takes the class's
// department from the code table; the admission-number check from the typed name.
void writeCandidate(Workbook &wb, Database &db, int sheetRow, const Row &r, Columns columns,
                    bool withAddress, bool deptFromTable)
{
    // These six columns are common to both forms, so they are written before the early return.
    // Column numbers are fixed in this function and have to agree with the template's layout.
    wb.setText(sheetRow, 1, r.str(u"regno"));
    wb.setText(sheetRow, 2, r.str(u"p_name"));
    wb.setText(sheetRow, 3, r.str(u"p_id"));
    wb.setText(sheetRow, 7, schoolName(db, r.str(u"p_schno")));
    wb.setText(sheetRow, 10, tradeName(db, r.str(u"p_kindno")));
    wb.setText(sheetRow, 11, testType(r.integer(u"p_012")));
    if (columns == Columns::Short)
        return;
    const QString born = birth(r);
    if (!born.isEmpty())
        wb.setText(sheetRow, 4, born);
    if (withAddress) {
        wb.setText(sheetRow, 5, r.str(u"p_add").trimmed());
        wb.setText(sheetRow, 6, r.str(u"p_tel"));
    }
    wb.setText(sheetRow, 8, Fd_Cor(r.str(u"p_cor")));
    // Only the department's part is in question: without the code table the class is put together
    // from the typed name, the converted grade and the class field.
    const QString cls = deptFromTable ? classText(db, r)
                                      : r.str(u"p_deptname").trimmed() +
                                            NTCONVERT1(r.num(u"p_grade")) + r.str(u"p_class");
    wb.setText(sheetRow, 9, cls);
}

// The record numbers in the given order. The caller holds an EveryRow, so a filter the
// candidate screen left hides no one.
QList<int> walk(Table &t, const QString &tag)
{
    // The list is taken once, so marks written during the walk neither reorder nor repeat the rows
    // being visited.
    t.setOrder(tag);
    return t.select();
}

} // namespace

int checkDuplicateRegistrations(Database &db, Desktop &desktop, const QString &appDir)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"mirva.xlt"_s);
    const QString sheet = u"考生重覆報名資料檔"_s;
    wb.renameSheet(u"Sheet1"_s, sheet);
    wb.selectSheet(sheet);
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    int pairs = 0;
    {
        // The inner block ends the EveryRow before the workbook is saved and shown.
        const EveryRow all(*studata1);
        const QList<int> rows = walk(*studata1, u"idkindno"_s);
        int sheetRow = 2;
        const FieldRef id = studata1->ref(u"p_id");
        for (int i = 1; i < rows.size(); ++i) {
            const Row first = studata1->rowAt(rows.at(i - 1));
            const Row second = studata1->rowAt(rows.at(i));
            // Whole fields are compared at their padded width. Three candidates with one ID at
            // places 0, 1 and 2 give two pairs, 0-1 and 1-2: the middle one is listed twice and
            // the count is 2.
            if (first.padded(id) != second.padded(id))
                continue;
            // The later candidate of the pair comes first and in full; the earlier one follows on
            // the next row in short form.
            writeCandidate(wb, db, sheetRow, second, Columns::Full, false, true);
            writeCandidate(wb, db, sheetRow + 1, first, Columns::Short, false, true);
            sheetRow += 2;
            ++pairs;
        }
    }
    desktop.showWorkbook(wb.saveToOutput(appDir));
    desktop.info(u"全部檢查完畢，有"_s + QString::number(pairs) + u"位重覆報名"_s);
    return pairs;
}

// Works as checkDuplicateRegistrations does, but also marks the candidates, lists both of a pair
// in full with address and telephone, and reports the count before showing the workbook.
int checkDuplicateRegnos(Database &db, Desktop &desktop, const QString &appDir)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"mirva.xlt"_s);
    const QString sheet = u"准考證號碼重覆資料檔"_s;
    wb.renameSheet(u"Sheet1"_s, sheet);
    wb.selectSheet(sheet);
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    Table &t = *studata1;
    int pairs = 0;
    {
        const EveryRow all(t);
        const QList<int> rows = walk(t, u"regno"_s);
        int sheetRow = 2;
        // Screens showing the candidates hear of the marks once, afterwards.
        BulkChange bulk(u"准考證重號"_s, {&t});
        const FieldRef regno = t.ref(u"regno");
        const FieldRef mark = t.ref(u"mark");
        for (int i = 1; i < rows.size(); ++i) {
            const Row first = t.rowAt(rows.at(i - 1));
            const Row second = t.rowAt(rows.at(i));
            if (first.padded(regno) != second.padded(regno))
                continue;
            writeCandidate(wb, db, sheetRow, second, Columns::Full, true, false);
            // setStr writes to the current record, so each mark needs its own go() first. In a run
            // of three equal numbers the middle candidate gets "A" from the first pair and then
            // "B" from the second, which is what stays.
            t.go(second.recno());
            t.setStr(mark, u"A"_s);
            writeCandidate(wb, db, sheetRow + 1, first, Columns::Full, true, false);
            t.go(first.recno());
            t.setStr(mark, u"B"_s);
            sheetRow += 2;
            ++pairs;
        }
        // Counts marks written, two a pair, not distinct candidates.
        bulk.finish(pairs * 2);
    }
    const QString path = wb.saveToOutput(appDir);
    desktop.info(u"全部檢查完畢，有"_s + QString::number(pairs) + u"位准考證號碼重覆"_s);
    desktop.showWorkbook(path);
    return pairs;
}

int clearDepartmentCodes(Database &db, Desktop &desktop)
{
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    Table &t = *studata1;
    int cleared = 0;
    {
        // As if opened afresh: no screen's filter applies.
        const EveryRow all(t);
        BulkChange bulk(u"清除科別代碼"_s, {&t});
        const FieldRef field = t.ref(u"p_deptno");
        for (int recno : t.select()) {
            // Blank codes are skipped, so the count is of codes really removed: with 30 codes
            // among 100 candidates it returns 30, shown padded to six places.
            if (t.rowAt(recno).isBlank(field))
                continue;
            t.setValueAt(recno, field, QString());
            ++cleared;
        }
        bulk.finish(cleared);
    }
    desktop.info(u"共清除"_s + rjust(cleared, 6) + u"筆資料"_s);
    return cleared;
}

utl::utl(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(u"公用程式視窗"_s);
    setObjectName(u"utl"_s);
    setModal(true);
    // wide enough for the caption in the title bar
    setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox;
    auto *boxLayout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(this);
    // The captions stand in the order of the Job values, since button i stands for Job i + 1; a
    // new job has to be added at the same place in both.
    const QString captions[4] = {u"部別代碼轉碼"_s, u"清查重覆報名"_s, u"准考證重號"_s,
                                 u"清除科別代碼"_s};
    for (int i = 0; i < 4; ++i) {
        m_jobs[i] = new QRadioButton(captions[i]);
        group->addButton(m_jobs[i], i + 1);
        boxLayout->addWidget(m_jobs[i]);
    }
    m_jobs[0]->setToolTip(u"將代碼<3456>轉為<2345>，少用為妙"_s);
    m_jobs[1]->setToolTip(u"找出重覆報名的考生"_s);
    m_jobs[1]->setChecked(true);
    layout->addWidget(box);
    auto *buttons = new QHBoxLayout;
    m_run = new QPushButton(u"執行(&G)"_s);
    m_exit = new QPushButton(u"離開(&X)"_s);
    for (QPushButton *b : {m_run, m_exit}) {
        // Keeps Enter from pressing a button in this dialog, so a job starts only when its button
        // is chosen.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_run, &QPushButton::clicked, this, &utl::run);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    m_jobs[1]->setFocus(); // on the check that changes nothing, not on the recoding
}

utl::Job utl::job() const
{
    for (int i = 0; i < 4; ++i)
        if (m_jobs[i]->isChecked())
            return Job(i + 1);
    return DuplicateRegistrations;
}

void utl::setJob(Job job)
{
    // Job values start at 1, the array at 0. The button group is exclusive, so checking one button
    // unchecks the others.
    m_jobs[int(job) - 1]->setChecked(true);
}

// The dialog stays open after a job, so several can be run in turn.
void utl::run()
{
    guarded(m_ctx.desktop, [this] {
        switch (job()) {
        case RenumberDivisions: {
            minus screen(m_ctx, this);
            screen.exec();
            break;
        }
        case DuplicateRegistrations:
            checkDuplicateRegistrations(m_ctx.db, m_ctx.desktop, m_ctx.appDir);
            break;
        case DuplicateRegnos:
            checkDuplicateRegnos(m_ctx.db, m_ctx.desktop, m_ctx.appDir);
            break;
        case ClearDepartments:
            clearDepartmentCodes(m_ctx.db, m_ctx.desktop);
            break;
        }
    });
}

void openutl(AppContext &ctx)
{
    utl screen(ctx, ctx.parent);
    screen.exec();
}

} // namespace dorvane::registration
