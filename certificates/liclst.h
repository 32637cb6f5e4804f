#pragma once

#include "common/filtercondition.h"
#include "common/seam/desktop.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class AreaOption;
class CodeChoice;
class Database;
class SeniorFilter;
class Workbook;
class YearSpinBox;
} // namespace dorvane

namespace dorvane::certificates {

// What the certificate-count screen's controls hold.
struct LiclstOptions
{
    QString school;         // "[校名]" box: code and name; empty for every school
    int year = 0;           // "[年度]": the year of the title
    int area = 1;           // "[考區]"
    int senior = Everybody; // SeniorChoice
    bool excel = false;     // "Excel"
};

// One line of the work list: a school and trade with candidates.
struct LiclstRow
{
    QString p_schno;
    QString p_kindno;
    int n1 = 0; // registered
    int n2 = 0; // of those, qualified
};

// The work list, in one pass over the candidates under the senior filter: a line for each
// school of schno (the chosen one alone when one is chosen) and trade of kind, both in code
// order, that has candidates. Codes their tables lack are not counted. studata1 keeps its
// filter, order and row.
QList<LiclstRow> liclstWorkList(Database &db, const LiclstOptions &options);

// The title of the workbook and the report: the area, the year in Chinese numerals and
// "年度在校生丙級技士技能檢定核照人數統計".
QString liclstTitle(const LiclstOptions &options);

// The sheets of the work list in a workbook started from the template: a sheet per school
// ("Sheet1", "Sheet2", ...), its trades from row 4 and the total row "合計人數" under them;
// sheets nothing went into removed.
void fillLiclstWorkbook(Workbook &workbook, Database &db, const QList<LiclstRow> &rows,
                        const QString &title);

// "列印統計表": the report liclst over the work list, or with "Excel" the workbook from
// liclst.xlt.json (chosen in a file dialog when the application folder lacks it). False when
// nothing was shown.
bool printLiclst(AppContext &ctx, const LiclstOptions &options,
                 ReportDest dest = ReportDest::Preview, const QString &pdfPath = {});

// "各校核照人數統計列印" (modeless).
class liclst : public QWidget
{
    Q_OBJECT
public:
    explicit liclst(AppContext &ctx, QWidget *parent = nullptr);

    LiclstOptions options() const;

    CodeChoice *schoolChoice = nullptr;
    QLineEdit *schoolBox = nullptr;
    YearSpinBox *yearBox = nullptr;
    SeniorFilter *senior = nullptr;
    AreaOption *areaOption = nullptr;
    QCheckBox *excelBox = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *exitButton = nullptr;

private:
    AppContext &m_ctx;
};

void openliclst(AppContext &ctx);

} // namespace dorvane::certificates
