#pragma once

#include "registration/txtin1_job.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace dorvane {
struct AppContext;
class Table;
} // namespace dorvane

namespace dorvane::registration {

// The import screen: a school's or another installation's candidate file is opened, browsed,
// then merged into studata1 by national ID and trade, without renumbering.
class txtin1 : public QDialog
{
    Q_OBJECT
public:
    explicit txtin1(AppContext &ctx, QWidget *parent = nullptr);
    ~txtin1() override;

    ImportOptions options() const;
    bool hasSource() const { return bool(m_source); }

    void done(int result) override;

private:
    void chooseSource();
    // The path typed into [來源] (a relative one from the application folder), opened and
    // shown as a chosen one is. false when nothing could be opened.
    bool openTypedSource();
    void browseSource();
    void startImport();
    void schoolToggled(bool on);
    void schoolChosen(int index);

    AppContext &m_ctx;
    std::unique_ptr<Table> m_source;
    QLineEdit *m_path = nullptr;
    QToolButton *m_open = nullptr;
    QCheckBox *m_deptName = nullptr;
    QCheckBox *m_scores = nullptr;
    QCheckBox *m_mark = nullptr;
    QCheckBox *m_chosenSchool = nullptr;
    QComboBox *m_schools = nullptr;
    QLineEdit *m_school = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_exit = nullptr;
    QString m_schoolCode;
};

// Runs the import screen modally; on return studata1 is in regno order on its first row.
void opentxtin1(AppContext &ctx);

} // namespace dorvane::registration
