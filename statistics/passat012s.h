#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

#include <optional>

class QLineEdit;

namespace dorvane {

class CodeChoice;
class Database;
class Desktop;

namespace statistics {

struct Passat012sOptions : StatOptions
{
    QString trade; // the box "職種": the trade's code followed by its name
};

// Per school the full-test, practical-exempt and written-exempt candidates of one trade and
// its qualified; a school with none of the three gets no row. With no trade: "請選擇職類" and
// no workbook.
std::optional<Workbook> passat012sReport(Database &db, Desktop &desktop, const QString &appDir,
                                         const Passat012sOptions &o);

// "各科人數統計表列印(三)".
class passat012s : public StatScreen
{
    Q_OBJECT
public:
    explicit passat012s(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *tradeBox() const { return m_trade; }
    CodeChoice *tradeChoice() const { return m_choice; }

private:
    QLineEdit *m_trade;
    CodeChoice *m_choice;
};

void openpassat012s(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
