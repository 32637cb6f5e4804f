/*
 * Builds the common window of the statistics screens and runs the report a screen has set as its
 * job. A click on the print button reaches run(), which gathers the controls' values into a
 * StatOptions, calls the job, clears the candidate filter, then saves and shows the workbook. The
 * job has to be set before run() for anything to be produced.
 */
#include "statistics/statframe.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

StatScreen::StatScreen(AppContext &ctx, const Setup &setup, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_year(new YearSpinBox(ctx.settings.gvaryear, this)),
      m_area(new AreaOption(ctx.settings.gvararea, this)),
      m_description(new QLabel(setup.description, this)), m_extras(new QVBoxLayout),
      m_print(new QPushButton(u"開始列印"_s, this)), m_close(new QPushButton(u"結束"_s, this))
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    // Without the filter m_senior stays null, which the layout below and options() both test for.
    if (setup.seniorFilter)
        m_senior = new SeniorFilter(QString(), this);

    auto *yearLabel = new QLabel(u"[年度]"_s, this);
    bindLabel(yearLabel, m_year);
    m_description->setWordWrap(true);

    connect(m_print, &QPushButton::clicked, this, [this] { run(); });
    connect(m_close, &QPushButton::clicked, this, [this] { closeScreen(this); });

    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addLayout(yearRow);
    layout->addWidget(m_area);
    if (m_senior)
        layout->addWidget(m_senior);
    // Still empty here; its place in the layout is what puts controls added later above the
    // buttons.
    layout->addLayout(m_extras);
    layout->addStretch();
    layout->addLayout(buttons);
    // Wide enough that the caption shows whole and the description wraps into few lines.
    setMinimumWidth(qMax(fontMetrics().horizontalAdvance(windowTitle()) + 160, 420));
    // A stray Enter on opening builds nothing: the focus starts on the year.
    setFocusProxy(m_year);
}

StatOptions StatScreen::options() const
{
    StatOptions o;
    o.year = m_year->value();
    o.area = m_area->area();
    o.areaName = m_area->areaName();
    // 3 stands for the choice "3.全部", so a screen without the filter counts everyone.
    o.senior = m_senior ? m_senior->choice() : 3;
    return o;
}

QButtonGroup *StatScreen::addOptions(const QStringList &captions)
{
    auto *box = new QGroupBox(this);
    auto *group = new QButtonGroup(box);
    auto *row = new QHBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = new QRadioButton(captions.at(i), box);
        // Ids start at 1, so three captions give 1, 2 and 3.
        group->addButton(option, i + 1);
        row->addWidget(option);
    }
    row->addStretch(1);
    // With no captions there is no button 1, and nothing is checked.
    if (QAbstractButton *first = group->button(1))
        first->setChecked(true);
    m_extras->addWidget(box);
    return group;
}

QCheckBox *StatScreen::addCheckBox(const QString &caption)
{
    auto *box = new QCheckBox(caption, this);
    m_extras->addWidget(box);
    return box;
}

QString StatScreen::run()
{
    QString path;
    guarded(m_ctx.desktop, [&] {
        std::optional<Workbook> workbook;
        // The filter is cleared on both ways out of the job, and the rethrow passes the job's own
        // error on to guarded.
        try {
            if (m_job)
                workbook = m_job(options());
        } catch (...) {
            leaveCandidatesUnfiltered();
            throw;
        }
        // Done before saving, so a failed save cannot leave the candidates filtered.
        leaveCandidatesUnfiltered();
        // A refused report, or a screen with no job set, ends here with an empty path.
        if (!workbook)
            return;
        path = workbook->saveToOutput(m_ctx.appDir);
        m_ctx.desktop.showWorkbook(path);
    });
    return path;
}

void StatScreen::leaveCandidatesUnfiltered()
{
    std::shared_ptr<Table> studata1 = m_ctx.db.open(u"studata1"_s);
    // The filter goes first, so that top() lands on the first of all candidates and not the first
    // of the filtered ones.
    studata1->clearFilter();
    studata1->top();
}

} // namespace dorvane::statistics
