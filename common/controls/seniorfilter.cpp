/*
 * Builds a row of three exclusive radio buttons whose ids in the button group are the SeniorChoice
 * values, so the checked id is the choice and addTo() can pass it straight on.
 */
#include "common/controls/seniorfilter.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace dorvane {

SeniorFilter::SeniorFilter(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this))
{
    setObjectName(u"senior"_s);
    // Without a title the box would have no name for assistive technology.
    if (title.isEmpty())
        setAccessibleName(u"年級選項"_s);
    auto *row = new QHBoxLayout(this);
    const QStringList captions = {u"1.僅高年級"_s, u"2.非高年級"_s, u"3.全部"_s};
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = new QRadioButton(captions.at(i), this);
        // Ids start at 1 to match SeniorChoice: the first caption gets SeniorOnly = 1.
        m_group->addButton(option, i + 1);
        row->addWidget(option);
    }
    row->addStretch(1);
    setChoice(Everybody);
}

int SeniorFilter::choice() const
{
    // checkedId() is -1 when no button is checked, which counts as everybody.
    return m_group->checkedId() > 0 ? m_group->checkedId() : int(Everybody);
}

void SeniorFilter::setChoice(int choice)
{
    // A number outside 1 to 3 has no button and leaves the choice as it was.
    if (QAbstractButton *option = m_group->button(choice))
        option->setChecked(true);
}

void SeniorFilter::addTo(FilterCondition &condition) const
{
    addSeniorCriterion(condition, choice());
}

} // namespace dorvane
