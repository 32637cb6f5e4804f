#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

namespace dorvane {

class Database;

namespace statistics {

// Per trade the full-test, practical-exempt and written-exempt candidates and the qualified,
// under the senior filter; a trade with none of the three gets no row.
Workbook passat012Report(Database &db, const QString &appDir, const StatOptions &o);

// "各科人數統計表列印(二)".
class passat012 : public StatScreen
{
    Q_OBJECT
public:
    explicit passat012(AppContext &ctx, QWidget *parent = nullptr);
};

void openpassat012(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
