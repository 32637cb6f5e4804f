/*
 * Sets a year spinner's range, width and starting value.
 */
#include "common/controls/yearspinbox.h"

using namespace Qt::StringLiterals;

namespace dorvane {

YearSpinBox::YearSpinBox(int year, QWidget *parent) : QSpinBox(parent)
{
    // Must come before setValue(): under QSpinBox's default range of 0 to 99, year 115 would
    // become 99.
    setRange(1, 999);
    setMinimumWidth(fontMetrics().horizontalAdvance(u"9999"_s) + 40);
    setValue(year);
}

} // namespace dorvane
