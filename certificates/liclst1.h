#pragma once

#include "certificates/selection.h"
#include "common/filtercondition.h"
#include "common/output/report.h"
#include "common/seam/desktop.h"

#include <QDate>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class AreaOption;
class Database;
class SeniorFilter;
class Table;
class YearSpinBox;
} // namespace dorvane

namespace dorvane::certificates {

// What the roster screen's controls hold.
struct Liclst1Options : CandidateChoice
{
    int year = 0;           // "[年度]"
    int area = 1;           // "[考區]"
    int senior = Everybody; // SeniorChoice
};

// The qualified candidates the choices select.
FilterCondition liclst1Condition(const Liclst1Options &options);

// The values of the layout liclst1 besides the candidate's fields: "title" (the year in Chinese
// numerals, "學年度", the area and the roster's name), "school", "dept" (the first 12 bytes of
// the department's name), "trade", "bdate" (ROC date), "year", "month", "day" (today's, as parts),
// "printDate" ("中華民國 115 年 12 月 22 日") and "schoolCount" (the candidates of the row's
// school in the roster).
NamedValues liclst1Values(Database &db, const Table &roster, const Liclst1Options &options,
                          const QDate &today);

// "開始列印": the roster of the selected qualified candidates, school by school in the order of
// excelprn, to the desktop. Afterwards studata1 has no filter, is back in the order it had and
// on its first row. False when nothing was printed.
bool printLiclst1(AppContext &ctx, const Liclst1Options &options,
                  ReportDest dest = ReportDest::Preview, const QString &pdfPath = {},
                  const QDate &today = QDate::currentDate());

// "檢定合格發照名冊列印" (modeless).
class liclst1 : public QWidget, public CandidateBoxes
{
    Q_OBJECT
public:
    explicit liclst1(AppContext &ctx, QWidget *parent = nullptr);

    Liclst1Options options() const;

    YearSpinBox *yearBox = nullptr;
    SeniorFilter *senior = nullptr;
    AreaOption *areaOption = nullptr;
    QLabel *status = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *endButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppContext &m_ctx;
};

void openliclst1(AppContext &ctx);

} // namespace dorvane::certificates
