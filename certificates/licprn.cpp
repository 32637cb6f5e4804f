/*
 * Prints certificates for the qualified candidates. The screen's controls are gathered into one
 * LicprnOptions, which printCertificates turns into an order and a filter on studata1 before
 * handing the table to the report. What the layouts need beyond the candidate's own fields comes
 * from a function built by licprnValues, asked by name for a row at a time and backed by code
 * tables read into memory once. The table studata1 is shared with the rest of the program, so its
 * order is noted before a run changes it. The two effective dates are kept in the settings
 * whenever a date box is left, while a run takes them from the boxes.
 */
#include "certificates/licprn.h"

#include "common/context.h"
#include "common/controls/inputrules.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/output/calibrationdialog.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

// Each criterion narrows the one before it, so a candidate must be qualified and also fit the test
// type and the senior choice. printCertificates may add one more to the result.
FilterCondition licprnCondition(const LicprnOptions &o)
{
    FilterCondition c = qualifiedCondition(o);
    addTestTypeCriterion(c, o.testType, false);
    addSeniorCriterion(c, o.senior);
    return c;
}

// Reads all three code tables up front, so that printing a row costs hash lookups instead of table
// searches. The object is a snapshot: later changes to the tables do not reach it.
CertificateNames::CertificateNames(Database &db)
{
    for (const CodeName &c : codeNames(db, u"schno"_s, u"no"_s, u"name"_s)) {
        // QHash::insert replaces an existing value, so without this check a code that occurs twice
        // would get the name of its last row instead of its first.
        if (!m_schools.contains(c.code))
            m_schools.insert(c.code, c.name);
    }
    for (const CodeName &c : codeNames(db, u"deptno"_s, u"dp_no"_s, u"dp_name"_s)) {
        // A Chinese character takes two bytes in Big5, so 12 bytes hold six of them. Trimming
        // comes after the cut because the cut can end in spaces.
        if (!m_departments.contains(c.code))
            m_departments.insert(c.code, Big5::cut(c.name, 12).trimmed());
    }
    auto kind = db.open(u"kind"_s);
    const FieldRef no = kind->ref(u"k_no"), name = kind->ref(u"k_name"), uni = kind->ref(u"uni");
    for (int recno : kind->select()) {
        const Row r = kind->rowAt(recno);
        const QString code = r.str(no);
        if (!m_trades.contains(code))
            m_trades.insert(code, {r.str(name).trimmed(), r.integer(uni)});
    }
}

QString CertificateNames::school(const QString &code) const
{
    return m_schools.value(code.trimmed(), notFoundName());
}

QString CertificateNames::department(const QString &code) const
{
    return m_departments.value(code.trimmed());
}

// Everything from the first half-width parenthesis on is replaced, text behind the closing one
// included: 甲(乙)丙 with the memo 丁 gives 甲(丁). A name with no such parenthesis gets the memo
// appended in a pair of its own.
QString CertificateNames::trade(const QString &code, const QString &memo) const
{
    const auto it = m_trades.constFind(code.trimmed());
    if (it == m_trades.constEnd())
        return notFoundName();
    const QString note = memo.trimmed();
    if (note.isEmpty())
        return it->name;
    const qsizetype open = it->name.indexOf(u'(');
    if (open >= 0)
        return it->name.left(open + 1) + note + u')';
    return it->name + u'(' + note + u')';
}

// The question marks keep an unknown trade apart from 丙, which stands for each uni other than 1,
// zero included.
QString CertificateNames::level(const QString &code) const
{
    const auto it = m_trades.constFind(code.trimmed());
    if (it == m_trades.constEnd())
        return u"??"_s;
    return it->uni == 1 ? u"單一"_s : u"丙"_s;
}

// The returned function holds a share of the names and its own copies of both dates, so it stays
// usable after the caller's variables are gone.
NamedValues licprnValues(std::shared_ptr<const CertificateNames> names, const QDate &date,
                         const QDate &exemptDate)
{
    return [names, date, exemptDate](const QString &name, const Row &row) -> QVariant {
        // Gives one part of a date without leading zeros: 22 December 2026 yields 115, 12 or 22.
        // An invalid date yields an empty string, which leaves the place blank.
        auto part = [](const QDate &d, QChar which) -> QString {
            if (!d.isValid())
                return {};
            if (which == u'y')
                return QString::number(RocDate::rocYear(d));
            return QString::number(which == u'm' ? d.month() : d.day());
        };
        if (name == u"school")
            return names->school(row.str(u"p_schno"));
        if (name == u"dept") {
            // A department typed only as a name is printed as it was typed, cut alike.
            const QString code = row.str(u"p_deptno");
            // The typed name counts only while the code is blank. A code that deptno does not have
            // prints nothing, even if a name was typed beside it.
            if (!code.trimmed().isEmpty())
                return names->department(code);
            return Big5::cut(row.str(u"p_deptname"), 12).trimmed();
        }
        if (name == u"trade")
            return names->trade(row.str(u"p_kindno"), row.str(u"memo"));
        if (name == u"level")
            return names->level(row.str(u"p_kindno"));
        // The second letter of the name picks the part: y in byear, m in bmonth, d in bday. A new
        // date name must keep that pattern; the effective date below relies on it too.
        if (name == u"byear" || name == u"bmonth" || name == u"bday")
            return part(row.date(u"p_bdate"), name.at(1));
        if (name == u"eyear" || name == u"emonth" || name == u"eday") {
            // Those who did not sit the practical test take the exempt date.
            const int type = row.integer(u"p_012");
            return part(type == 2 || type == 4 ? exemptDate : date, name.at(1));
        }
        return {};
    };
}

// The dates are checked before the table is touched, so a refusal there changes nothing. After
// that the steps are order, filter, count, question, report, and an empty selection ends the run
// before the report.
bool printCertificates(AppContext &ctx, const LicprnOptions &o, ReportDest dest,
                       const QString &pdfPath)
{
    const QDate date = RocDate::parse(o.date);
    const QDate exemptDate = RocDate::parse(o.exemptDate);
    // Both dates are required, even when the chosen test type would use just one of them.
    if (!date.isValid() || !exemptDate.isValid()) {
        ctx.desktop.error(u"兩個生效日期不可空白"_s);
        return false;
    }
    auto stu = ctx.db.open(u"studata1"_s);
    // Takes the present order before the next line replaces it. Created any later, it would be
    // given the printing order to put back.
    const FilterRelease release(*stu, stu->order());
    stu->setOrder(o.byRegno ? u"regno"_s : u"excelprn"_s);
    FilterCondition condition = licprnCondition(o);
    condition.applyTo(*stu);
    if (stu->count() == 0) {
        ctx.desktop.error(u"無任何符合資料，此次作業無效"_s);
        return false;
    }
    const FieldRef licno = stu->ref(u"p_licno");
    const int unnumbered = stu->count([&licno](const Row &r) { return r.isBlank(licno); });
    // The question comes up just when someone lacks a number. Answering no does not cancel the run
    // but leaves those candidates out.
    if (unnumbered > 0 && !ctx.desktop.ask(u"選取的考生中有"_s + rjust(unnumbered, 6) +
                                           u"人尚無技術證號，是否一併列印?"_s)) {
        condition.add([](const Row &r) { return !r.isBlank(u"p_licno"); }, u"有技術證號"_s);
        // The extended condition has to be applied again, since the table still carries the filter
        // of the first call.
        condition.applyTo(*stu);
        // Counted anew because the answer can empty the selection: with 5 chosen and all 5
        // unnumbered, nobody is left.
        if (stu->count() == 0) {
            ctx.desktop.error(u"無任何符合資料，此次作業無效"_s);
            return false;
        }
    }
    stu->top();
    printReport(ctx.desktop, ctx.appDir, ctx.settings, o.layout, *stu,
                licprnValues(std::make_shared<const CertificateNames>(ctx.db), date, exemptDate),
                dest, pdfPath);
    return true;
}

// --- The screen ------------------------------------------------------------------------------

namespace {

// A stored text that is no date is shown as an empty box rather than as it stands.
QString shownDate(const QString &stored)
{
    const QDate d = RocDate::parse(stored);
    return d.isValid() ? RocDate::format(d) : QString();
}

// The row has no parent yet; it belongs to the layout the caller adds it to.
QHBoxLayout *labelled(const QString &text, QWidget *field)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(text);
    bindLabel(label, field);
    row->addWidget(label);
    row->addWidget(field);
    return row;
}

} // namespace

licprn::licprn(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(u"證照列印視窗"_s);
    setObjectName(u"licprn"_s);
    // Closing destroys the screen together with its child controls, which is why openlicprn keeps
    // no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    const int digit = fontMetrics().horizontalAdvance(u'0');

    addCandidateBoxes(this, outer, ctx.db);

    auto *typeBox = new QGroupBox(u"[檢定項別]"_s);
    auto *typeRow = new QHBoxLayout(typeBox);
    typeGroup = new QButtonGroup(this);
    for (int type = 1; type <= 4; ++type) {
        auto *option = new QRadioButton(testTypeOption(type));
        // The button's id is the p_012 value itself, so options() can use checkedId directly.
        typeGroup->addButton(option, type);
        typeRow->addWidget(option);
    }
    typeRow->addStretch(1);
    outer->addWidget(typeBox);

    senior = new SeniorFilter;
    outer->addWidget(senior);

    auto *dates = new QGroupBox(u"[技術證號生效日期]"_s);
    auto *dateRow = new QHBoxLayout(dates);
    dateBox = new QLineEdit(shownDate(ctx.settings.text(effectiveDateKey)));
    exemptDateBox = new QLineEdit(shownDate(ctx.settings.text(exemptEffectiveDateKey)));
    for (QLineEdit *box : {dateBox, exemptDateBox}) {
        // Limits the characters, not the date: 1150601 and 999/99/99 both pass, and RocDate::parse
        // decides later. Since every part is optional, an unfinished or empty text is acceptable
        // too, and QLineEdit emits editingFinished only for acceptable text.
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(u"[0-9]{0,3}/?[0-9]{0,2}/?[0-9]{0,2}"_s), box));
        box->setToolTip(u"來源檔案路徑名稱"_s);
        box->setPlaceholderText(u"yyy/mm/dd"_s);
        box->setFixedWidth(digit * 10 + 16);
        setInputMethod(box, false);
    }
    dateRow->addLayout(labelled(u"[全測、免學]"_s, dateBox));
    dateRow->addSpacing(16);
    dateRow->addLayout(labelled(u"[免術]"_s, exemptDateBox));
    dateRow->addStretch(1);
    outer->addWidget(dates);
    connect(dateBox, &QLineEdit::editingFinished, this,
            [this] { storeDate(dateBox, effectiveDateKey); });
    connect(exemptDateBox, &QLineEdit::editingFinished, this,
            [this] { storeDate(exemptDateBox, exemptEffectiveDateKey); });

    auto *layouts = new QGroupBox;
    layouts->setAccessibleName(u"報表格式"_s);
    auto *layoutRow = new QHBoxLayout(layouts);
    layoutGroup = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> kinds = {{u"連續報表"_s, licprnContinuous},
                                                      {u"雷射報表"_s, licprnLaser},
                                                      {u"94新格式"_s, licprnNew}};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *option = new QRadioButton(kinds.at(i).first);
        // The layout's name travels with its button; the id is merely the position in kinds.
        option->setProperty("layout", kinds.at(i).second);
        layoutGroup->addButton(option, i);
        layoutRow->addWidget(option);
    }
    // Position 2 is licprnNew, the default of LicprnOptions as well. Reordering kinds means
    // changing this number.
    layoutGroup->button(2)->setChecked(true);
    calibrateButton = new QPushButton(caption(u"校正"_s, 'C'));
    calibrateButton->setAccessibleName(u"校正"_s);
    calibrateButton->setToolTip(u"依這台印表機與表格紙調整列印位置"_s);
    calibrateButton->setAutoDefault(false);
    layoutRow->addStretch(1);
    layoutRow->addWidget(calibrateButton);
    outer->addWidget(layouts);

    byRegnoBox = new QCheckBox(u"按准考證號碼排序"_s);
    outer->addWidget(byRegnoBox);

    const PrintButtons foot = addPrintButtons(outer);
    printButton = foot.printButton;
    endButton = foot.endButton;
    outer->addStretch(1);

    connect(calibrateButton, &QPushButton::clicked, this, [this] {
        CalibrationDialog dialog(m_ctx.desktop, m_ctx.appDir, m_ctx.settings, chosenLayout(), this);
        dialog.exec();
    });
    connect(printButton, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.desktop, [this] { printCertificates(m_ctx, options()); }); });
    connect(endButton, &QPushButton::clicked, this, [this] { closeScreen(this); });
    setFocusProxy(firstBox);
}

QString licprn::chosenLayout() const
{
    QAbstractButton *b = layoutGroup->checkedButton();
    return b ? b->property("layout").toString() : licprnNew;
}

LicprnOptions licprn::options() const
{
    LicprnOptions o;
    // The cast to a reference assigns just the inherited part of o. Without the ampersand a
    // temporary would be filled and lost.
    static_cast<CandidateChoice &>(o) = candidateChoice();
    // checkedId is -1 while no button is chosen, which becomes the 0 that means no type.
    o.testType = std::max(0, typeGroup->checkedId());
    o.senior = senior->choice();
    o.date = dateBox->text();
    o.exemptDate = exemptDateBox->text();
    o.layout = chosenLayout();
    o.byRegno = byRegnoBox->isChecked();
    return o;
}

// The box is rewritten before it is stored, so the settings and the screen hold the same text.
// setText does not emit editingFinished, so this does not call itself.
void licprn::storeDate(QLineEdit *box, const QString &key)
{
    // A real date is kept in the form every screen reads (115/06/01); anything else as typed,
    // which then counts as no date.
    const QDate d = RocDate::parse(box->text());
    if (d.isValid() && box->text() != RocDate::format(d))
        box->setText(RocDate::format(d));
    guarded(m_ctx.desktop, [this, box, &key] { m_ctx.settings.store(key, box->text()); });
}

void licprn::closeEvent(QCloseEvent *event)
{
    releaseCandidates(m_ctx);
    QWidget::closeEvent(event);
}

// The screen has no parent and deletes itself on closing. Where the context offers no
// showModeless, it opens as a window of its own.
void openlicprn(AppContext &ctx)
{
    auto *screen = new licprn(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::certificates
