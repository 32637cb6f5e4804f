#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::registration {

// What the search screen's three boxes hold.
struct ResearchInput
{
    QString regno; // "[請輸入准考證號碼]"
    QString id;    // "[請輸入身份證字號]"
    QString name;  // "[請輸入姓名]"
};

// Seeks the first filled box (and only that one) in its tag of studata1, matching from the
// start of the key. Returns the found record number, or 0 after "找不到<value>" (error icon);
// 0 without a message when every box is empty. studata1 is left in the order the search used.
int researchSeek(Table &studata1, Desktop &desktop, const ResearchInput &input);

// The search screen "查詢視窗" (modal). Every opening starts with empty boxes.
class research : public QDialog
{
    Q_OBJECT
public:
    explicit research(AppContext &ctx, QWidget *parent = nullptr);

    int foundRecno() const { return m_result; }

    QLineEdit *regnoBox = nullptr;
    QLineEdit *idBox = nullptr;
    QLineEdit *nameBox = nullptr;
    QPushButton *startButton = nullptr;

private:
    void start();

    AppContext &m_ctx;
    int m_result = 0;
};

// Runs the search screen; the found record number or 0.
int runResearch(AppContext &ctx, QWidget *parent = nullptr);

} // namespace dorvane::registration
