#pragma once

#include "scores/sco2in1_job.h"

#include <QList>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace dorvane {
struct AppContext;
class Table;
} // namespace dorvane

namespace dorvane::scores {

// "術科成績輸入作業視窗": practical results keyed forty candidates of one trade at a time, one
// digit a candidate, or taken from the examiners' sco2.dbf.
class sco2in1 : public QWidget
{
    Q_OBJECT
public:
    explicit sco2in1(AppContext &ctx, QWidget *parent = nullptr);
    ~sco2in1() override;

    QLineEdit *startEdit() const { return m_start; }
    QLineEdit *tradeEdit() const { return m_trade; }
    QLineEdit *pageEdit() const { return m_page; }
    QCheckBox *autoSaveBox() const { return m_autoSave; }
    QToolButton *nextButton() const { return m_next; }
    QLineEdit *codeEdit(int row) const { return m_rows.at(size_t(row - 1)).code; } // row from 1
    QLabel *rowLabel(int row) const { return m_rows.at(size_t(row - 1)).label; }
    QLabel *statusLabel(int row) const { return m_rows.at(size_t(row - 1)).status; }
    int pageNumber() const { return m_pageNo; }

    // The button actions, as their clicks run them.
    void filterList();
    void previousPage();
    void nextPage();
    void exitScreen();
    void autoTransfer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct EntryRow
    {
        QLabel *label = nullptr;
        QLineEdit *code = nullptr;
        QLabel *status = nullptr;
        int recno = 0; // the candidate the row shows; 0 for a blank row
    };

    void clearPage();
    void fillPage(int first); // from the candidate at this position of the list (from 0)
    void savePage();
    void showPage(int page);
    void setStatus(EntryRow &row, const QString &text);
    void setAll(const QString &code, const QString &status);
    // Steps 2-5 of the filter: find the start number, page 1 of its list.
    void rebuildList();
    void runFilter(); // save the page, then the list of the start number
    // A page forward or back, or the message at either end; true when it turned.
    bool turnPage(int step);
    // The code box that has the focus is being left: false (with the message, the focus kept)
    // when it holds a code other than 1, 2, 3 or blank.
    bool leaveFocusedCode();
    bool checkCode(EntryRow &row);
    int rowOf(QObject *watched) const; // index into m_rows, -1 when not a code box
    int lastPage() const;
    void pageTyped();
    void showProgress(int done, int total, const QString &status);

    AppContext &m_ctx;
    std::shared_ptr<Table> m_studata1;
    QLineEdit *m_start;
    QToolButton *m_filter;
    QLineEdit *m_trade;
    QToolButton *m_prev;
    QLineEdit *m_page;
    QToolButton *m_next;
    QCheckBox *m_autoSave;
    QPushButton *m_allPass;
    QPushButton *m_allFail;
    QPushButton *m_allAbsent;
    QPushButton *m_clear;
    QPushButton *m_transfer;
    QToolButton *m_exit;
    QLabel *m_progressText;
    QProgressBar *m_progress;
    std::array<EntryRow, pageRows> m_rows;
    QList<int> m_list; // the candidates' records, in admission-number order
    int m_pageNo = 1;
    bool m_pageTyped = false;
};

// Opens the screen modeless in the main window.
void opensco2in1(AppContext &ctx);

} // namespace dorvane::scores
