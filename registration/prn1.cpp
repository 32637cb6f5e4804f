/*
 * Turns the choices made on a print options screen into a filter over studata1 and prints the rows
 * that pass as the report "reg1". The constructor builds the controls, options() copies their
 * state into a Prn1Options, and the print button hands that to printCandidateList(), which gets
 * its filter from prn1Condition() and the values that are not table fields from reg1Values().
 * Printing depends only on the options passed in, so it also works without the screen.
 */
#include "registration/prn1.h"

#include "common/context.h"
#include "common/controls/codelists.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

FilterCondition prn1Condition(const Prn1Options &o)
{
    FilterCondition cond;
    addCodeListCriterion(cond, u"p_schno"_s, u"校名"_s, o.schools);
    addCodeListCriterion(cond, u"p_kindno"_s, u"職種"_s, o.kinds);
    addTestTypeCriterion(cond, o.testType, o.notType);
    // Admission numbers are compared as text, both ends included.
    addRangeCriterion(cond, u"regno"_s, u"准考證號碼"_s, o.first, o.last);
    addSeniorCriterion(cond, o.grade);
    return cond;
}

// The year comes from the settings, not from the clock: with gvaryear 98 the title begins "98學年度".
QString reg1Title(const Settings &settings)
{
    return QString::number(settings.gvaryear) + u"學年度在校生丙級技術士檢定考生名冊"_s;
}

// The returned function keeps a reference to db, so db must outlive it. Title and total are worked
// out once here and copied in, which makes them the same for every row. A name that is not handled
// yields an invalid QVariant.
NamedValues reg1Values(Database &db, const Settings &settings, int count)
{
    const QString title = reg1Title(settings);
    const QString total = u"共 "_s + QString::number(count) + u" 人"_s;
    return [&db, title, total](const QString &name, const Row &row) -> QVariant {
        if (name == u"school")
            return fdsch(db, row.padded(u"p_schno"));
        if (name == u"classText")
            return classText(db, row);
        if (name == u"trade")
            return fdkind(db, row.padded(u"p_kindno"));
        if (name == u"testType")
            return testTypeName(row.integer(u"p_012"));
        if (name == u"bdate")
            return RocDate::format(row.date(u"p_bdate"));
        if (name == u"title")
            return title;
        if (name == u"total")
            return total;
        return {};
    };
}

void printCandidateList(AppContext &ctx, const Prn1Options &options, ReportDest dest,
                        const QString &pdfPath)
{
    auto stu = ctx.db.open(u"studata1"_s);
    stu->setOrder(u"excelprn"_s);
    prn1Condition(options).applyTo(*stu);
    stu->top();
    // Declared after stu, so it is destroyed first, while the table is still held. As a scoped
    // object it also does its work when printReport() is left by an exception.
    const FilterRelease release(*stu, u"regno"_s);
    printReport(ctx.desktop, ctx.appDir, ctx.settings, u"reg1"_s, *stu,
                reg1Values(ctx.db, ctx.settings, stu->count()), dest, pdfPath);
}

namespace {

// Walks the list by row so that the codes come out in list order, whatever order they were clicked
// in. The code is taken from Qt::UserRole, not from the visible text; with nothing selected the
// result is empty.
QStringList chosen(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            out << list->item(i)->data(Qt::UserRole).toString();
    }
    return out;
}

} // namespace

prn1::prn1(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(u"輸出列印選項"_s);
    // The window deletes itself when closed, so it has to be created with new and must not be used
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    outer->addLayout(lists, 1);
    schoolList = codeList(codeNames(ctx.db, u"schno"_s, u"no"_s, u"name"_s));
    kindList = codeList(codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s));
    lists->addLayout(labelledList(u"校名"_s, schoolList));
    lists->addLayout(labelledList(u"職種"_s, kindList));

    auto *typeBox = new QGroupBox(u"檢定類別"_s);
    auto *typeLayout = new QHBoxLayout(typeBox);
    typeGroup = new QButtonGroup(this);
    // The button ids are the test type numbers themselves, which lets options() use checkedId()
    // directly. No button is checked at the start.
    for (int type = 1; type <= 4; ++type) {
        auto *b = new QRadioButton(testTypeOption(type));
        typeGroup->addButton(b, type);
        typeLayout->addWidget(b);
    }
    notBox = new QCheckBox(u"非"_s);
    typeLayout->addWidget(notBox);
    typeLayout->addStretch(1);
    outer->addWidget(typeBox);

    auto *range = new QHBoxLayout;
    firstBox = new QLineEdit;
    lastBox = new QLineEdit;
    for (auto [text, box] :
         {std::pair{u"[起始號碼]"_s, firstBox}, std::pair{u"[終止號碼]"_s, lastBox}}) {
        box->setMaxLength(8);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,8}"_s), box));
        setInputMethod(box, false);
        auto *label = new QLabel(text);
        bindLabel(label, box);
        range->addWidget(label);
        range->addWidget(box);
    }
    range->addStretch(1);
    outer->addLayout(range);

    senior = new SeniorFilter(u"年級選項"_s);
    gradeGroup = senior->group();
    outer->addWidget(senior);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    printButton = new QPushButton(u"開始列印"_s);
    endButton = new QPushButton(u"結束"_s);
    buttons->addWidget(printButton);
    buttons->addWidget(endButton);
    outer->addLayout(buttons);

    connect(printButton, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.desktop, [this] { printCandidateList(m_ctx, options()); }); });
    connect(endButton, &QPushButton::clicked, this, &QWidget::close);
    resize(620, 460);
}

Prn1Options prn1::options() const
{
    Prn1Options o;
    o.schools = chosen(schoolList);
    o.kinds = chosen(kindList);
    // checkedId() is -1 while no button is checked, and max() turns that into 0, the value for no
    // test type; the third button gives 3.
    o.testType = std::max(0, typeGroup->checkedId());
    o.notType = notBox->isChecked();
    o.first = firstBox->text();
    o.last = lastBox->text();
    o.grade = senior->choice();
    return o;
}

void openprn1(AppContext &ctx)
{
    auto *screen = new prn1(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::registration
