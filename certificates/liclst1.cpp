/*
 * Prints the roster of qualified candidates straight from studata1, without a work list in
 * between. printLiclst1 sets the order and the filter on the table, then hands the table to the
 * report with a function that supplies by name the values that are looked up, formatted or shared
 * by all rows. That function counts schools over the filtered rows, so it must be built after the
 * filter is applied. The screen collects the options and releases the candidates when it closes.
 */
#include "certificates/liclst1.h"

#include "certificates/licprn.h"
#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

// The senior choice is added on top of the qualified-candidates condition, which is built from the
// same options.
FilterCondition liclst1Condition(const Liclst1Options &o)
{
    FilterCondition c = qualifiedCondition(o);
    addSeniorCriterion(c, o.senior);
    return c;
}

// Prepares everything that does not change from row to row and returns a lambda that answers by
// name for a given row. The roster must already carry its filter, since the head counts are taken
// from its selected rows.
NamedValues liclst1Values(Database &db, const Table &roster, const Liclst1Options &o,
                          const QDate &today)
{
    // The lambda captures by value, so the names and the counts are held by shared pointers:
    // copies of it share one set, which lives as long as the last copy.
    auto names = std::make_shared<const CertificateNames>(db);
    // The school's head count for its footer, counted once over the roster.
    auto counts = std::make_shared<QHash<QString, int>>();
    {
        // Keyed by the school code exactly as stored, untrimmed; the schoolCount lookup below uses
        // the same form, and trimming one side alone would make it return 0.
        const FieldRef school = roster.ref(u"p_schno");
        for (int recno : roster.select())
            ++(*counts)[roster.rowAt(recno).str(school)];
    }
    const QString area = areaName(o.area);
    const QString title =
        NTCONVERT1(o.year) + u"學年度"_s + area + u"在校生丙級技術士檢定合格發照名冊"_s;
    // For 5 March 2024 the ROC year is 113 and month and day are padded to two digits, giving
    // "中華民國 113 年 03 月 05 日". The parts are also offered singly as year, month and day.
    const QString year = QString::number(RocDate::rocYear(today));
    const QString month = QString::number(today.month()).rightJustified(2, u'0');
    const QString day = QString::number(today.day()).rightJustified(2, u'0');
    const QString printDate =
        u"中華民國 "_s + year + u" 年 "_s + month + u" 月 "_s + day + u" 日"_s;
    const FieldRef schno = roster.ref(u"p_schno"), deptno = roster.ref(u"p_deptno"),
                   deptname = roster.ref(u"p_deptname"), kindno = roster.ref(u"p_kindno"),
                   bdate = roster.ref(u"p_bdate");
    return [=](const QString &name, const Row &row) -> QVariant {
        if (name == u"title")
            return title;
        if (name == u"area")
            return area;
        if (name == u"school")
            return names->school(row.str(schno));
        if (name == u"schoolCount")
            return counts->value(row.str(schno));
        if (name == u"dept") {
            // A department code takes precedence; with a blank code the name stored on the
            // candidate's own row is used, cut at 12 by Big5::cut and trimmed.
            const QString code = row.str(deptno);
            if (!code.trimmed().isEmpty())
                return names->department(code);
            return Big5::cut(row.str(deptname), 12).trimmed();
        }
        if (name == u"trade")
            return names->trade(row.str(kindno), {});
        if (name == u"bdate")
            return RocDate::format(row.date(bdate));
        if (name == u"year")
            return year;
        if (name == u"month")
            return month;
        if (name == u"day")
            return day;
        if (name == u"printDate")
            return printDate;
        // A name not handled above yields an invalid QVariant.
        return {};
    };
}

bool printLiclst1(AppContext &ctx, const Liclst1Options &o, ReportDest dest, const QString &pdfPath,
                  const QDate &today)
{
    auto stu = ctx.db.open(u"studata1"_s);
    // Receives the order in force before setOrder replaces it, so it has to stand above that line.
    // As a local declared after stu, it is destroyed before the table handle, on the refusal as
    // well as after printing.
    const FilterRelease release(*stu, stu->order());
    stu->setOrder(u"excelprn"_s);
    // Has to precede both the emptiness test and liclst1Values, which work on the filtered rows.
    liclst1Condition(o).applyTo(*stu);
    if (stu->count() == 0) {
        ctx.desktop.error(u"無任何符合資料，此次作業無效"_s);
        return false;
    }
    stu->top();
    printReport(ctx.desktop, ctx.appDir, ctx.settings, u"liclst1"_s, *stu,
                liclst1Values(ctx.db, *stu, o, today), dest, pdfPath);
    return true;
}

// --- The screen ------------------------------------------------------------------------------

liclst1::liclst1(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(u"檢定合格發照名冊列印"_s);
    setObjectName(u"liclst1"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    auto labelled = [](const QString &text, QWidget *field, QHBoxLayout *row) {
        auto *label = new QLabel(text);
        bindLabel(label, field);
        row->addWidget(label);
        row->addWidget(field);
    };

    addCandidateBoxes(this, outer, ctx.db);

    auto *yearRow = new QHBoxLayout;
    yearBox = new YearSpinBox(ctx.settings.gvaryear);
    labelled(u"[年度]"_s, yearBox, yearRow);
    yearRow->addStretch(1);
    outer->addLayout(yearRow);

    auto *choices = new QHBoxLayout;
    senior = new SeniorFilter;
    areaOption = new AreaOption(ctx.settings.gvararea);
    choices->addWidget(senior, 0, Qt::AlignTop);
    choices->addWidget(areaOption, 0, Qt::AlignTop);
    choices->addStretch(1);
    outer->addLayout(choices);

    // Empty while idle, so it is given an accessible name of its own.
    status = new QLabel;
    status->setAccessibleName(u"處理狀態"_s);
    outer->addWidget(status);

    const PrintButtons foot = addPrintButtons(outer);
    printButton = foot.printButton;
    endButton = foot.endButton;
    outer->addStretch(1);

    connect(printButton, &QPushButton::clicked, this, [this] {
        // A roster of many thousands takes a moment to lay out.
        status->setText(u"名冊產生中，請稍候 .."_s);
        // Printing keeps the event loop busy, so the status text would not be painted without this
        // call. User input is held back, so a second click cannot start another print from inside
        // it.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        guarded(m_ctx.desktop, [this] { printLiclst1(m_ctx, options()); });
        status->clear();
    });
    connect(endButton, &QPushButton::clicked, this, [this] { closeScreen(this); });
    setFocusProxy(firstBox);
}

Liclst1Options liclst1::options() const
{
    Liclst1Options o;
    // Assigns the base part alone, the candidate choice from the shared boxes; the fields that
    // belong to this screen follow one by one.
    static_cast<CandidateChoice &>(o) = candidateChoice();
    o.year = yearBox->value();
    o.area = areaOption->area();
    o.senior = senior->choice();
    return o;
}

// The release comes before the base handler, while the screen and its context reference are still
// in use; WA_DeleteOnClose destroys the widget once the close is accepted.
void liclst1::closeEvent(QCloseEvent *event)
{
    releaseCandidates(m_ctx);
    QWidget::closeEvent(event);
}

void openliclst1(AppContext &ctx)
{
    auto *screen = new liclst1(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::certificates
