#pragma once

#include "common/output/report.h"

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;

namespace dorvane {

class Desktop;
class Settings;

// Shifts and scales one layout for this installation's printer and stock. "列印校正頁" prints
// the calibration page with the values on the spinners (so a trial needs no saving), "儲存"
// keeps them in the settings file.
class CalibrationDialog : public QDialog
{
    Q_OBJECT
public:
    CalibrationDialog(Desktop &desktop, const QString &appDir, Settings &settings,
                      const QString &layoutName, QWidget *parent = nullptr);

    Calibration value() const;
    void setValue(const Calibration &cal);

    void printCalibrationPage();
    void save();

    QDoubleSpinBox *dxBox() const { return m_dx; }
    QDoubleSpinBox *dyBox() const { return m_dy; }
    QDoubleSpinBox *scaleBox() const { return m_scale; }

private:
    Desktop &m_desktop;
    QString m_appDir;
    Settings &m_settings;
    QString m_layout;
    QDoubleSpinBox *m_dx;
    QDoubleSpinBox *m_dy;
    QDoubleSpinBox *m_scale;
};

} // namespace dorvane
