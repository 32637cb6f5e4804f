#pragma once

#include <QWidget>

class QButtonGroup;
class QPushButton;
class QSpinBox;

namespace dorvane {

struct AppContext;
class AreaOption;

// The public settings: the academic year and the exam area of every later screen and report.
// No cancel button: closing the window without saving changes nothing.
class Pubvar : public QWidget
{
    Q_OBJECT
public:
    explicit Pubvar(AppContext &ctx, QWidget *parent = nullptr);

    static void open(AppContext &ctx); // modeless: shown inside the main window

    QSpinBox *year() const { return m_year; }
    QButtonGroup *area() const;
    QPushButton *saveButton() const { return m_save; }

    void save();

private:
    AppContext &m_ctx;
    QSpinBox *m_year;
    AreaOption *m_areaOption;
    QPushButton *m_save;
};

} // namespace dorvane
