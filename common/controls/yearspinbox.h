#pragma once

#include <QSpinBox>

namespace dorvane {

// A year spinner ("[學年度]", "[年度]"): academic years from 1 to 999, since years from 2011 on
// have three digits (115), stepping by one, starting at the given year (the screens give
// gvaryear).
class YearSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit YearSpinBox(int year, QWidget *parent = nullptr);
};

} // namespace dorvane
