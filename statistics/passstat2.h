#pragma once

#include "common/output/workbook.h"
#include "statistics/statframe.h"

#include <optional>

class QCheckBox;
class QLineEdit;

namespace dorvane {

class CodeChoice;
class Database;
class Desktop;

namespace statistics {

struct Passstat2Options : StatOptions
{
    bool bySchool = false; // "區分學校"
    QString school;        // the box "[校名]": the school's code followed by its name
    bool withList = false; // "附名單"
};

// Per trade the written and practical takers with their absent and passed, the registered,
// the absent from either test and the qualified, with a total row. With "區分學校" and no school:
// "請選擇學校" and no workbook.
std::optional<Workbook> passstat2Report(Database &db, Desktop &desktop, const QString &appDir,
                                        const Passstat2Options &o);

// "檢定結果統計表".
class passstat2 : public StatScreen
{
    Q_OBJECT
public:
    explicit passstat2(AppContext &ctx, QWidget *parent = nullptr);

    QCheckBox *bySchoolBox() const { return m_bySchool; }
    QLineEdit *schoolBox() const { return m_school; }
    CodeChoice *schoolChoice() const { return m_choice; }
    QCheckBox *listBox() const { return m_list; }

private:
    QCheckBox *m_bySchool;
    QLineEdit *m_school;
    CodeChoice *m_choice;
    QCheckBox *m_list;
};

void openpassstat2(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
