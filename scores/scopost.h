#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace dorvane {
struct AppContext;
} // namespace dorvane

namespace dorvane::scores {

// "轉入讀卡成績檔視窗": the answer-card reader's file is looked through, checked against the
// candidates, and its written scores taken into studata1 by admission number.
class scopost : public QDialog
{
    Q_OBJECT
public:
    explicit scopost(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *sourceEdit() const { return m_source; }

private:
    // The box's path, a relative one taken from the application folder; empty when blank.
    QString sourcePath() const;
    void chooseSource();
    void viewSource();
    void browseMaster();
    void startTransfer();
    void checkSource();
    void showProgress(int done, int total, const QString &status);
    void endProgress();

    AppContext &m_ctx;
    QLineEdit *m_source;
    QToolButton *m_open;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_start;
    QPushButton *m_view;
    QPushButton *m_master;
    QPushButton *m_check;
    QPushButton *m_exit;
};

// Runs the screen modally over the main window; studata1 is left in admission-number order.
void openscopost(AppContext &ctx);

} // namespace dorvane::scores
