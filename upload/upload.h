#pragma once

#include "upload/upload_job.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace dorvane {
struct AppContext;
} // namespace dorvane

namespace dorvane::upload {

// "上傳資料": the registration file up01 and the results file up02 for the certifying authority.
// The exam-unit code and the four dates are kept in the settings file: each box shows the saved
// value when the screen opens (writing its default when the value is missing) and saves what it
// holds when it is left.
class upload : public QWidget
{
    Q_OBJECT
public:
    explicit upload(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *opcdEdit() const { return m_opcd; }
    QLineEdit *batchEdit() const { return m_batch; }
    QLineEdit *writtenDateEdit() const { return m_dates[0]; }
    QLineEdit *practicalDateEdit() const { return m_dates[1]; }
    QLineEdit *effectiveDateEdit() const { return m_dates[2]; }
    QLineEdit *exemptEffectiveDateEdit() const { return m_dates[3]; }
    QCheckBox *registrationBox() const { return m_registration; }
    QCheckBox *resultsBox() const { return m_results; }
    QRadioButton *dbaseOption() const { return m_dbase; }
    QRadioButton *textOption() const { return m_text; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *exitButton() const { return m_exit; }
    QProgressBar *progressBar() const { return m_progress; }

    // What the boxes hold now.
    UploadOptions options() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Stored
    {
        QLineEdit *edit = nullptr;
        QString key;      // the settings name, as this screen writes it
        QString fallback; // written when the settings file lacks it
        bool date = false;
        QString saved; // what the settings file holds
    };

    void readSettings();
    // Saves the box's value when it changed; false when it held no date and was put back.
    bool leave(Stored &box);
    void leaveAll();
    void start();

    AppContext &m_ctx;
    QLineEdit *m_opcd;
    QLineEdit *m_batch;
    QList<QLineEdit *> m_dates;
    QCheckBox *m_registration;
    QCheckBox *m_results;
    QRadioButton *m_dbase;
    QRadioButton *m_text;
    QPushButton *m_start;
    QPushButton *m_exit;
    QProgressBar *m_progress;
    QList<Stored> m_stored;
    bool m_leaving = false;
};

// Opens the screen inside the main window (modeless).
void openupload(AppContext &ctx);

} // namespace dorvane::upload
