#pragma once

#include "scores/rsco_job.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dorvane {
struct AppContext;
class AreaOption;
class YearSpinBox;
} // namespace dorvane

namespace dorvane::scores {

// "匯入指定考次的網路成績資料作業視窗": re-check sheets of chosen candidates, the answers the
// card reader read beside the year's answer key.
class rsco : public QDialog
{
    Q_OBJECT
public:
    explicit rsco(AppContext &ctx, QWidget *parent = nullptr);

    RscoOptions options() const;

protected:
    // However the screen is left, the candidates are left unfiltered on their first row.
    void done(int result) override;

private:
    void print();

    AppContext &m_ctx;
    QLabel *m_explain;
    QLineEdit *m_source;
    QToolButton *m_chooseFile;
    QToolButton *m_chooseFolder;
    QLineEdit *m_first;
    QLineEdit *m_last;
    QLineEdit *m_mark;
    YearSpinBox *m_year;
    AreaOption *m_area;
    QPushButton *m_print;
    QPushButton *m_exit;
};

// Runs the screen modally over the main window.
void openrsco(AppContext &ctx);

} // namespace dorvane::scores
