/*
 * Shows one radio button per area and uses the area code itself as the button's id in the group,
 * so the checked id is the answer without any mapping. m_given remembers the last area set by
 * code.
 */
#include "common/controls/areaoption.h"

#include "common/utility.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane {

AreaOption::AreaOption(int area, QWidget *parent)
    : QGroupBox(u"[考區]"_s, parent), m_group(new QButtonGroup(this)), m_given(area)
{
    setObjectName(u"area"_s);
    auto *column = new QVBoxLayout(this);
    for (int code = 1; code <= areaCount; ++code) {
        auto *option = new QRadioButton(dorvane::areaName(code), this);
        if (code <= 2)
            option->setToolTip(u"千萬別選錯哦!"_s);
        m_group->addButton(option, code);
        column->addWidget(option);
    }
    setArea(area);
}

int AreaOption::area() const
{
    const int chosen = m_group->checkedId();
    // checkedId() is -1 when nothing is checked, which is why the ids start above zero.
    return chosen > 0 ? chosen : m_given;
}

void AreaOption::setArea(int area)
{
    m_given = area;
    if (QAbstractButton *option = m_group->button(area))
        option->setChecked(true);
}

QString AreaOption::areaName() const
{
    return dorvane::areaName(area());
}

} // namespace dorvane
