#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

class QCheckBox;

namespace dorvane {

class Database;

namespace statistics {

struct Passstat3Options : StatOptions
{
    bool withList = false; // "附名單"
};

// Per trade the registered, the written and practical takers by the admission number's digit
// and their absent, with a total row.
Workbook passstat3Report(Database &db, const QString &appDir, const Passstat3Options &o);

// "學術科缺考統計表".
class passstat3 : public StatScreen
{
    Q_OBJECT
public:
    explicit passstat3(AppContext &ctx, QWidget *parent = nullptr);

    QCheckBox *listBox() const { return m_list; }

private:
    QCheckBox *m_list;
};

void openpassstat3(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
