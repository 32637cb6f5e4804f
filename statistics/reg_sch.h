#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

#include <optional>

class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
class Desktop;
} // namespace dorvane

namespace dorvane::statistics {

// The admission-number ranges the candidates of studata1 hold, under the senior filter, on
// "paid_sch.xlt": by school (a sheet for every school with candidates, a row per trade) or by
// trade (a sheet per trade, a row per school), each row the twelve cells of the four test
// types. Without a candidate to count the user is told so and there is no workbook.
std::optional<Workbook> regSchReport(Database &db, Desktop &desktop, const QString &appDir,
                                     const StatOptions &options, bool bySchool);

// "准考證人數統計表列印": "區分學校" and "區分種類" each build their report at once.
class reg_sch : public StatScreen
{
    Q_OBJECT
public:
    explicit reg_sch(AppContext &ctx, QWidget *parent = nullptr);

    QPushButton *bySchoolButton() const { return m_bySchool; }
    QPushButton *byTradeButton() const { return m_byTrade; }

private:
    QPushButton *m_bySchool;
    QPushButton *m_byTrade;
};

void openreg_sch(AppContext &ctx);

} // namespace dorvane::statistics
