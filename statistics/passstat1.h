#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

class QButtonGroup;

namespace dorvane {

class Database;

namespace statistics {

// What the grid of passstat1 counts: "學科", "術科", "合格", "報名".
enum Passstat1Count { WrittenPassed = 1, PracticalPassed, Qualified, Registered };

struct Passstat1Options : StatOptions
{
    int count = WrittenPassed;
};

// The trades by schools: a row for every trade, a column for every school, each cell the count
// of its trade and school under the senior filter, blank for none.
Workbook passstat1Report(Database &db, const QString &appDir, const Passstat1Options &o);

// "合科人數統計表列印(一)".
class passstat1 : public StatScreen
{
    Q_OBJECT
public:
    explicit passstat1(AppContext &ctx, QWidget *parent = nullptr);

    QButtonGroup *countChoice() const { return m_count; }

private:
    QButtonGroup *m_count;
};

void openpassstat1(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
