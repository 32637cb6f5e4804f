/*
 * A modal dialog that gathers a range of admission numbers, a mark, a year and an area, and passes
 * them to printRsco. The constructor derives the card file's path from the academic year in the
 * settings and shows it for information only. The dialog stays open after print(), and options()
 * reads the controls anew for each run. Closing goes through done(), which takes the filter off
 * studata1 before the dialog ends.
 */
#include "scores/rsco.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/inputrules.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// Takes up to 8 digits and may stay empty, as the pattern also allows none. The box is the
// validator's parent, so both are freed together.
QLineEdit *numberBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setMaxLength(8);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), box));
    // Measured from the font, ten digits plus 12 pixels, so that eight digits fit with some room
    // to spare.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(10, u'0')) + 12);
    setInputMethod(box, false);
    return box;
}

} // namespace

rsco::rsco(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_explain(new QLabel(this)), m_source(new QLineEdit(this)),
      m_chooseFile(new QToolButton(this)), m_chooseFolder(new QToolButton(this)),
      m_first(numberBox(this)), m_last(numberBox(this)), m_mark(new QLineEdit(this)),
      m_year(new YearSpinBox(ctx.settings.gvaryear, this)),
      m_area(new AreaOption(ctx.settings.gvararea, this)),
      m_print(new QPushButton(caption(u"列印"_s, 'P'), this)),
      m_exit(new QPushButton(caption(u"結束作業"_s, 'X'), this))
{
    setObjectName(u"rsco"_s);
    setWindowTitle(u"匯入指定考次的網路成績資料作業視窗"_s);
    setModal(true);

    // The card file's name and path are built from this year once, when the dialog opens; changing
    // the year box later does not alter them.
    const int year = ctx.settings.gvaryear;
    m_explain->setText(u"「覆查成績」作業會依指定的考生准考證號碼，對照指定的路徑內的讀卡成績檔的"
                       u"內容("_s +
                       yearlyCardName(year) +
                       u".dbf)，將其原始成績與答案印出!別忘了將今年的標準答案檔(answer.*)拷備過"
                       u"來!"_s);
    m_explain->setWordWrap(true);

    // The card file follows the academic year; another file is not offered.
    auto *sourceLabel = new QLabel(u"[讀卡成績來源]"_s, this);
    m_source->setText(yearlyCardPath(ctx.db, year));
    m_source->setEnabled(false);
    // The text has to be set before this, because the minimum width is measured from it to keep
    // the whole path visible.
    m_source->setMinimumWidth(m_source->fontMetrics().horizontalAdvance(m_source->text()) + 16);
    bindLabel(sourceLabel, m_source);
    m_chooseFile->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_chooseFile->setToolTip(u"選擇讀卡成績檔"_s);
    m_chooseFile->setAccessibleName(u"選擇讀卡成績檔"_s);
    m_chooseFolder->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    m_chooseFolder->setToolTip(u"選擇讀卡成績檔所在的資料夾"_s);
    m_chooseFolder->setAccessibleName(u"選擇讀卡成績檔所在的資料夾"_s);
    m_chooseFile->setEnabled(false);
    m_chooseFolder->setEnabled(false);

    auto *firstLabel = new QLabel(u"[起始號碼]"_s, this);
    auto *lastLabel = new QLabel(u"[終止號碼]"_s, this);
    auto *markLabel = new QLabel(u"考生記號"_s, this);
    auto *yearLabel = new QLabel(u"[年度]"_s, this);
    bindLabel(firstLabel, m_first);
    bindLabel(lastLabel, m_last);
    bindLabel(markLabel, m_mark);
    bindLabel(yearLabel, m_year);
    m_mark->setMaxLength(1);
    // The question mark in the pattern lets the box stay empty, which gives an empty mark in
    // options().
    m_mark->setValidator(new UpperCaseValidator(QRegularExpression(u"[A-Z]?"_s), m_mark));
    m_mark->setFixedWidth(m_mark->fontMetrics().horizontalAdvance(u"WW"_s) + 12);
    setInputMethod(m_mark, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_explain);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_source, 1);
    sourceRow->addWidget(m_chooseFile);
    sourceRow->addWidget(m_chooseFolder);
    layout->addLayout(sourceRow);

    auto *fields = new QGridLayout;
    fields->addWidget(firstLabel, 0, 0);
    fields->addWidget(m_first, 0, 1);
    fields->addWidget(lastLabel, 0, 2);
    fields->addWidget(m_last, 0, 3);
    fields->addWidget(markLabel, 1, 0);
    fields->addWidget(m_mark, 1, 1, Qt::AlignLeft);
    fields->addWidget(yearLabel, 1, 2);
    fields->addWidget(m_year, 1, 3, Qt::AlignLeft);
    // The unused column 4 takes the spare width, so labels and boxes are not pulled apart.
    fields->setColumnStretch(4, 1);
    // The boxes stay together at the top however tall the area option beside them is.
    fields->setRowStretch(2, 1);
    auto *middle = new QHBoxLayout;
    middle->addLayout(fields, 1);
    middle->addWidget(m_area);
    layout->addLayout(middle);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_print, m_exit}) {
        // Push buttons in a QDialog are auto-default, so Enter in a number box would press one of
        // them. Switched off, Enter there does not start printing.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, &rsco::print);
    // accept() ends in done(), so this button runs the same tidying as Escape, which gets there
    // through reject().
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(m_first, m_last);
    setTabOrder(m_last, m_mark);
    setTabOrder(m_mark, m_year);
    m_first->setFocus();
}

RscoOptions rsco::options() const
{
    RscoOptions o;
    o.first = m_first->text();
    o.last = m_last->text();
    o.mark = m_mark->text().trimmed();
    // Two years travel on: the one in the year box, which the user may change, and below it the
    // academic year of the settings, from which the dialog also names the card file.
    o.year = m_year->value();
    o.area = m_area->area();
    o.academicYear = m_ctx.settings.gvaryear;
    return o;
}

void rsco::print()
{
    guarded(m_ctx.desktop, [this] {
        // Options are collected inside the guarded call, at each press of the button.
        printRsco(m_ctx.db, m_ctx.desktop, m_ctx.appDir, m_ctx.settings, options());
    });
}

void rsco::done(int result)
{
    // Runs for every result code: studata1 loses its filter and goes to its first row before the
    // base class closes the dialog, so whoever continues after exec() finds the table that way.
    guarded(m_ctx.desktop, [this] {
        std::shared_ptr<Table> studata1 = m_ctx.db.open(u"studata1"_s);
        studata1->clearFilter();
        studata1->top();
    });
    QDialog::done(result);
}

void openrsco(AppContext &ctx)
{
    rsco screen(ctx, ctx.parent);
    screen.exec();
}

} // namespace dorvane::scores
