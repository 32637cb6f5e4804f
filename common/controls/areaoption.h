#pragma once

#include <QGroupBox>
#include <QString>

class QButtonGroup;

namespace dorvane {

// "[考區]": the four exam areas as options 1-4 in one column, the first two with the tooltip
// "千萬別選錯哦!", starting at the given area (the screens give gvararea). Changing it changes
// nothing but this screen's run.
class AreaOption : public QGroupBox
{
    Q_OBJECT
public:
    explicit AreaOption(int area, QWidget *parent = nullptr);

    // The chosen area; with none chosen (an area outside 1-4 was given) the one given.
    int area() const;
    void setArea(int area);
    QString areaName() const; // of area(); empty outside 1-4

    QButtonGroup *group() const { return m_group; }

private:
    QButtonGroup *m_group;
    int m_given;
};

} // namespace dorvane
