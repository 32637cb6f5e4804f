#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dorvane {
struct AppContext;
class Table;
} // namespace dorvane

namespace dorvane::rooms {

struct RoomLine;

// What the two room plan screens (text and spreadsheet) share: "轉入編碼作業視窗" with its help
// text, the file to take in (chosen with a file dialog), "清除以前的資料", "開始轉入" and
// "結束作業". The file is read and checked whole, then its rows go into the room table the room
// screen holds; nothing is reported when it worked, and the file box is emptied so that a second
// click does not take the same file in twice.
class RoomFileScreen : public QDialog
{
    Q_OBJECT
public:
    QLabel *helpText;
    QLineEdit *fileEdit; // the file to take in
    QToolButton *openButton;
    QCheckBox *clearBox;      // "清除以前的資料"
    QPushButton *startButton; // "開始轉入(&T)"
    QPushButton *exitButton;  // "結束作業(&X)"

    void chooseFile();
    void start();

protected:
    RoomFileScreen(AppContext &ctx, Table &claord, QWidget *parent, const QString &help,
                   bool clearAtStart);
    virtual QString askFile() = 0;
    virtual QList<RoomLine> read(const QString &path) = 0;

    AppContext &m_ctx;
    Table &m_claord;
};

} // namespace dorvane::rooms
