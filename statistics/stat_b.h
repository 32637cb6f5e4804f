#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

class QCheckBox;

namespace dorvane {

class Database;

namespace statistics {

struct StatBOptions : StatOptions
{
    bool allTrades = false; // "所有職類"
};

// Per trade the full-test, practical-exempt and written-exempt candidates (by the admission
// number's digit), each with its qualified. A trade without full-test candidates gets a row only
// with "所有職類".
Workbook stat_bReport(Database &db, const QString &appDir, const StatBOptions &o);

// "各職類報名人數合格率統計".
class stat_b : public StatScreen
{
    Q_OBJECT
public:
    explicit stat_b(AppContext &ctx, QWidget *parent = nullptr);

    QCheckBox *allTradesBox() const { return m_all; }

private:
    QCheckBox *m_all;
};

void openstat_b(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
