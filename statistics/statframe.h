#pragma once

#include "common/output/workbook.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace dorvane {

struct AppContext;
class AreaOption;
class SeniorFilter;
class YearSpinBox;

namespace statistics {

// What every statistics report is run with: the year and area of its title and the senior
// filter (SeniorChoice, "3.全部" on the screens without one).
struct StatOptions
{
    int year = 0;
    int area = 1;
    QString areaName;
    int senior = 3;
};

// A report: counts and fills a workbook, or refuses (after telling the user why) with no
// workbook at all.
using StatJob = std::function<std::optional<Workbook>(const StatOptions &)>;

// The frame the statistics screens share: "[年度]" starting at gvaryear, "[考區]" starting at
// gvararea, the senior filter at "3.全部" (where the screen has one), the screen's description,
// "開始列印" and "結束". A screen adds its own controls to extras() and gives its report as a job.
// "開始列印" runs the job, saves the workbook into output/ and hands it over; afterwards, also
// when the job failed, the candidates are left with no filter on their first row, so no other
// screen goes on seeing only what a report picked.
class StatScreen : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        QString objectName;  // the screen's name ("passstat1")
        QString caption;     // the window's caption
        QString description; // the text that says what the report gives
        bool seniorFilter = true;
    };

    StatScreen(AppContext &ctx, const Setup &setup, QWidget *parent = nullptr);

    void setJob(StatJob job) { m_job = std::move(job); }
    StatOptions options() const;

    // Where a screen puts its own controls, between the common ones and the buttons.
    QBoxLayout *extras() const { return m_extras; }
    // A row of options of the screen's own in extras(), with ids 1, 2, ...; the first is chosen.
    QButtonGroup *addOptions(const QStringList &captions);
    // A tick box of the screen's own in extras(), off.
    QCheckBox *addCheckBox(const QString &caption);

    YearSpinBox *year() const { return m_year; }
    AreaOption *areaOption() const { return m_area; }
    SeniorFilter *seniorFilter() const { return m_senior; } // nullptr on screens without one
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }

    // "開始列印": the path of the workbook handed over, empty when the job refused or failed.
    QString run();

protected:
    AppContext &context() const { return m_ctx; }

private:
    void leaveCandidatesUnfiltered();

    AppContext &m_ctx;
    StatJob m_job;
    YearSpinBox *m_year;
    AreaOption *m_area;
    SeniorFilter *m_senior = nullptr;
    QLabel *m_description;
    QBoxLayout *m_extras;
    QPushButton *m_print;
    QPushButton *m_close;
};

} // namespace statistics
} // namespace dorvane
