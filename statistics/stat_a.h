#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

class QButtonGroup;
class QCheckBox;

namespace dorvane {

class Database;

namespace statistics {

struct StatAOptions : StatOptions
{
    bool practical = false; // "2.術科"; else "1.學科"
    bool allTrades = false; // "所有職類"
};

// Per trade, for one test, the full-test candidates and the exempt from the other test (by the
// admission number's digit), each with the absent and the passed. A trade without full-test
// candidates gets a row only with "所有職類".
Workbook stat_aReport(Database &db, const QString &appDir, const StatAOptions &o);

// "學(術)科測驗及格率統計表".
class stat_a : public StatScreen
{
    Q_OBJECT
public:
    explicit stat_a(AppContext &ctx, QWidget *parent = nullptr);

    QButtonGroup *testChoice() const { return m_test; }
    QCheckBox *allTradesBox() const { return m_all; }

private:
    QButtonGroup *m_test;
    QCheckBox *m_all;
};

void openstat_a(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
