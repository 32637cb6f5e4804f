#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvane {

class Desktop;
class Table;

// The small seek panel of the record forms: "請輸入您要查詢的資料", a text box, "開始" and
// "結束". "開始" hides the panel and looks the typed text up in the controlled table (by
// default a seek in its active order): the found row becomes current, or, when there is none,
// the row stays and the panel says "查不到您所輸入的資料<…>". "結束" hides the panel.
class qryfunc : public QFrame
{
    Q_OBJECT
public:
    explicit qryfunc(Desktop &desktop, QWidget *parent = nullptr);

    void setCtrlalias(Table *table) { m_table = table; }
    Table *ctrlalias() const { return m_table; }
    // Another way to find the row: the record number of the typed text, 0 when there is none.
    // The panel then goes to that row.
    void setFinder(std::function<int(Table &, const QString &)> finder)
    {
        m_finder = std::move(finder);
    }

    // Shows the panel with an empty text box, the focus in it.
    void open();

    QLabel *prompt;
    QLineEdit *text;
    QPushButton *startcmd; // "開始"
    QPushButton *endcmd;   // "結束"

    void start();

Q_SIGNALS:
    void found(int recno); // the row is current now
    void closed();         // the panel was hidden by either button

private:
    Desktop &m_desktop;
    Table *m_table = nullptr;
    std::function<int(Table &, const QString &)> m_finder;
};

} // namespace dorvane
