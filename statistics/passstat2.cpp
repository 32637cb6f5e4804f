/*
 * Tallies, per trade, who took, missed and passed the written and practical tests, who missed
 * either and who qualified, for all schools or for one. The screen's job gathers the options and
 * passes them to passstat2Report, which checks the school, fills one array of counts per trade
 * slot and collects the absentees in the same pass. The sheets are written after that pass, and
 * the second sheet is either filled with the absentees or removed.
 */
#include "statistics/passstat2.h"

#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statcount.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

namespace {

// The counted columns, C to M; F, J and N are the template's.
enum Column { ColC, ColD, ColE, ColG, ColH, ColI, ColK, ColL, ColM, Columns };
constexpr std::array<int, Columns> columnOf = {3, 4, 5, 7, 8, 9, 11, 12, 13};
constexpr int firstRow = 4;

} // namespace

std::optional<Workbook> passstat2Report(Database &db, Desktop &desktop, const QString &appDir,
                                        const Passstat2Options &o)
{
    const QString school = o.school.trimmed();
    // Checked before the template and the tables are opened, so a missing choice ends with the
    // message alone. Text of blanks only counts as missing, because school is already trimmed.
    if (o.bySchool && school.isEmpty()) {
        desktop.error(u"請選擇學校"_s);
        return std::nullopt;
    }
    Workbook wb = Workbook::fromTemplate(appDir, u"cstat1"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    // The box holds the school's code in its first two characters.
    const QByteArray schoolCode = Big5::encode(Big5::pad(school.left(2), f.school.width()));
    const CodeRows kinds(db, u"kind"_s, u"k_no"_s, u"k_name"_s, f.kind.width());
    // Value initialisation sets each array to zero, which the increments below rely on.
    std::vector<std::array<int, Columns>> counts(size_t(kinds.slots()));
    QList<Absentee> absentees;
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        // Compares the stored bytes with the code encoded and padded to the same field width, so
        // no row has to be decoded.
        if (o.bySchool && r.bytes(f.school) != schoolCode)
            return;
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        if (k < 0)
            return;
        auto &c = counts[size_t(k)];
        const int type = r.integer(f.p012);
        const double sco1 = r.num(f.sco1);
        const double sco2 = r.num(f.sco2);
        const bool writtenAbsent = sco1 == -1;
        const bool practicalAbsent = sco2 == 3;
        // Type 1 sits both tests, type 2 only the written and type 3 only the practical, so type 1
        // enters both groups of columns.
        if (type == 1 || type == 2) {
            ++c[ColC];
            // The comparisons add 0 or 1. A score of -1 raises D, 60 or more raises E, and a 45
            // raises neither, leaving the candidate in C alone.
            c[ColD] += writtenAbsent;
            c[ColE] += sco1 >= 60;
        }
        if (type == 1 || type == 3) {
            ++c[ColG];
            c[ColH] += practicalAbsent;
            c[ColI] += sco2 == 1;
        }
        ++c[ColK];
        if (writtenAbsent || practicalAbsent) {
            // Someone absent from both tests counts once here, though a type 1 candidate then adds
            // one to D and one to H. L is therefore not the sum of those two columns.
            ++c[ColL];
            if (o.withList)
                absentees.append(
                    {kinds.rowOfSlot(k), r.recno(), type, writtenAbsent, practicalAbsent});
        }
        c[ColM] += r.num(f.sco) == 1;
    });

    const QString name = u"各職類總合格率表"_s;
    wb.renameSheet(u"Sheet1"_s, name);
    wb.selectSheet(name);
    QString title = titleStart(o) + u"在校生丙級技術士檢定  <各職類總合格率>"_s;
    if (o.bySchool)
        title += u"("_s + school + u")"_s;
    wb.setText(1, 1, title);
    writeTradeRows(wb, kinds, firstRow, columnOf, counts);
    if (o.withList)
        writeAbsentees(wb, db, *stu, f, kinds, absentees);
    else
        wb.removeSheet(u"Sheet2"_s);
    return wb;
}

// m_choice is constructed with m_school, so m_school must stay declared before it in the class:
// members are initialised in declaration order.
passstat2::passstat2(AppContext &ctx, QWidget *parent)
    : StatScreen(
          ctx,
          {u"passstat2"_s, u"檢定結果統計表"_s,
           u"本功能會依各職類將報檢人數、學科受測人數、及格人數、及格百分比、術科受測人數、及格人數、及格百分比、合格發證人數資料送至MS-EXCEL。"_s},
          parent),
      m_bySchool(addCheckBox(u"區分學校"_s)), m_school(new QLineEdit(this)),
      m_choice(new CodeChoice(codeNames(ctx.db, u"schno"_s, u"no"_s, u"name"_s), m_school, {},
                              CodeChoice::FirstLine::None, this)),
      m_list(nullptr)
{
    auto *label = new QLabel(u"[校名]"_s, this);
    bindLabel(label, m_school);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_school, 1);
    row->addWidget(m_choice);
    extras()->addLayout(row);
    m_list = addCheckBox(u"附名單"_s);
    // toggled fires only on a change, so the disabled state at the start has to be set by hand.
    m_school->setEnabled(false);
    m_choice->setEnabled(false);
    connect(m_bySchool, &QCheckBox::toggled, this, [this](bool on) {
        m_school->setEnabled(on);
        m_choice->setEnabled(on);
    });
    setJob([this](const StatOptions &common) -> std::optional<Workbook> {
        Passstat2Options o;
        static_cast<StatOptions &>(o) = common;
        o.bySchool = m_bySchool->isChecked();
        o.school = m_school->text();
        o.withList = m_list->isChecked();
        return passstat2Report(context().db, context().desktop, context().appDir, o);
    });
}

void openpassstat2(AppContext &ctx)
{
    ctx.showModeless(new passstat2(ctx));
}

} // namespace dorvane::statistics
