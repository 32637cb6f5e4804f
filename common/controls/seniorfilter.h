#pragma once

#include "common/filtercondition.h"

#include <QGroupBox>
#include <QString>

class QButtonGroup;

namespace dorvane {

// The senior filter "1.僅高年級", "2.非高年級", "3.全部" as options 1-3 in a row, starting at
// "3.全部". Its rows are those of seniorFilter() (common/filtercondition.h).
class SeniorFilter : public QGroupBox
{
    Q_OBJECT
public:
    explicit SeniorFilter(const QString &title = {}, QWidget *parent = nullptr);

    int choice() const; // SeniorChoice
    void setChoice(int choice);
    // Adds the chosen criterion ("僅高年級", "非高年級"; nothing for "3.全部").
    void addTo(FilterCondition &condition) const;

    QButtonGroup *group() const { return m_group; }

private:
    QButtonGroup *m_group;
};

} // namespace dorvane
