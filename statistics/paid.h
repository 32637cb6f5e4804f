#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

#include <optional>

class QButtonGroup;
class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
} // namespace dorvane

namespace dorvane::statistics {

// The fee counts of the web registration's fee file by trade: "全部" one sheet for every
// school together, "學校區別" a sheet for every school from 01 to the highest school code.
// Columns B to I: full test, practical exempt, written exempt and both exempt, each the highest
// grade's count and then the other grades'; a row for every trade with a count. A fee file
// that fails its checks throws Error ending in "沒有產生統計表".
enum class PaidBy { All = 1, School = 2 };
Workbook paidReport(Database &db, const QString &appDir, const StatOptions &options, PaidBy by);

// "核對繳費": the fee counts of each school, trade and test type (both groups added) against
// the candidates of studata1; a workbook of the differences only, or nothing when all agree.
struct PaidDifference
{
    QString school, trade;
    int type = 0; // p_012, 1 to 4
    int paid = 0, candidates = 0;
};
QList<PaidDifference> paidDifferences(Database &db);
Workbook paidDifferenceWorkbook(Database &db, const QList<PaidDifference> &differences);
void runPaidCheck(AppContext &ctx);

// "報名人數統計表列印"
class paid : public StatScreen
{
    Q_OBJECT
public:
    explicit paid(AppContext &ctx, QWidget *parent = nullptr);

    QButtonGroup *byGroup() const { return m_by; }
    QPushButton *checkButton() const { return m_check; }

private:
    QButtonGroup *m_by;
    QPushButton *m_check;
};

void openpaid(AppContext &ctx);

} // namespace dorvane::statistics
