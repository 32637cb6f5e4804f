/*
 * Exports a small department table as dbf, worksheet and fixed-width text, through the dialog or
 * by calling exportTable directly, and reads the written files back. departments() prepares the
 * form's table, and app.desktop records the messages, browsed tables and workbooks a user would
 * have seen. Replies to file dialogs have to be queued there before the click that needs them. The
 * later tests cover input that is cut short or absent, and output that must be refused without
 * touching the disk.
 */
#include "common/forms/exportdialog.h"
#include "common/output/workbook.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// Departments 101 資訊科 and 102 電子科 (mark A), and 103 deleted, in code order; the form's
// table of these tests.
std::shared_ptr<Table> departments(TestApp &app)
{
    // 102 is added before 101, so an export that ignored the active order would show up as swapped
    // rows.
    auto t = app.db().open(u"deptno"_s);
    t->setOrder(u"deptno"_s);
    const QList<QStringList> rows{{u"102"_s, u"電子科"_s, u"A"_s},
                                  {u"101"_s, u"資訊科"_s, u""_s},
                                  {u"103"_s, u"已刪除"_s, u""_s}};
    for (const QStringList &r : rows) {
        t->appendBlank();
        t->setStr(u"dp_no", r[0]);
        t->setStr(u"dp_name", r[1]);
        t->setStr(u"dp_mark", r[2]);
    }
    // The row appended last is still the current one, so this deletes 103. top() then leaves the
    // table on 101, the first in code order.
    t->deleteRow();
    t->top();
    return t;
}

// An unreadable file gives the single line "(missing)", so a comparison fails with a readable
// reason. The text ends in a line break, and splitting "a\r\n" yields "a" and an empty string.
// Only that one empty end piece is dropped.
QStringList textLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {u"(missing)"_s};
    QStringList lines = Big5::decode(f.readAll()).split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class tst_exportdialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogAtStart()
    {
        TestApp app;
        auto t = departments(app);
        ExportDialog dialog(app.ctx(), t.get());
        QCOMPARE(dialog.windowTitle(), u"檔案輸出格式視窗"_s);
        // The box shows the path with the platform's separators, so they are converted back before
        // the comparison.
        QCOMPARE(QDir::fromNativeSeparators(dialog.outputName->text()),
                 QDir(app.appDir).filePath(u"DATA1"_s));
        QVERIFY(dialog.formatDbf->isChecked());
        QCOMPARE(dialog.formatDbf->text(), u"資料庫格式"_s);
        QCOMPARE(dialog.formatExcel->text(), u"MS-EXCEL"_s);
        QCOMPARE(dialog.formatText->text(), u"純文字檔"_s);
        QCOMPARE(dialog.startButton->text(), u"開始轉出(&T)"_s);
        QCOMPARE(dialog.endButton->text(), u"結束作業(&X)"_s);
        QCOMPARE(dialog.openSource->toolTip(), u"開啟來源檔案"_s);
        QCOMPARE(dialog.outputName->accessibleName(), u"[輸出檔名]"_s);
        QCOMPARE(dialog.source->accessibleName(), u"[來源]"_s);
        // fddept turns a department code into its name. A code that isn't found gives the text
        // 查無代碼, as fdkind shows here.
        QCOMPARE(dialog.fddept(u"101"_s), u"資訊科"_s);
        QCOMPARE(dialog.fdkind(u"01"_s), u"查無代碼"_s);
    }

    // Fixed-width text of the visible rows in the active order; the form's table is shown
    // first. The output name of the dialog (application folder + DATA1) writes DATA1.txt.
    void textExport()
    {
        TestApp app;
        auto t = departments(app);
        ExportDialog dialog(app.ctx(), t.get());
        // The format has to be chosen before the start, since the dialog opens on dbf.
        dialog.formatText->setChecked(true);
        dialog.startButton->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        QCOMPARE(app.desktop.browsed, QStringList{u"deptno"_s});
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"匯出完畢"_s});
        QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
        const QString path = QDir(app.appDir).filePath(u"DATA1.txt"_s);
        // Each line is the code, the name padded to 16 and the mark. The empty mark of 101 is
        // written as one blank, so the lines keep their width. The deleted 103 is left out.
        QCOMPARE(textLines(path), (QStringList{u"101"_s + Big5::pad(u"資訊科"_s, 16) + u" "_s,
                                               u"102"_s + Big5::pad(u"電子科"_s, 16) + u"A"_s}));
    }

    void dbfExportHonoursTheFilter()
    {
        TestApp app;
        auto t = departments(app);
        // The filter hides 101 and 103 is deleted, so exactly one row, 102, may reach the file.
        t->setFilter([](const Row &r) { return r.str(u"dp_no") != u"101"_s; });
        const QString name = QDir(app.appDir).filePath(u"out/dept"_s);
        // The folder is created first because an export into one that doesn't exist is refused, as
        // missingOutputFolder checks.
        QDir().mkpath(QDir(app.appDir).filePath(u"out"_s));
        // The name is given without a suffix; exportTable adds the one for the format and returns
        // the path it wrote.
        const QString written = exportTable(app.ctx(), t.get(), {name, {}, TableExportFormat::Dbf});
        QCOMPARE(written, name + u".dbf"_s);
        auto back = Database::openFile(written);
        QCOMPARE(back->count(), 1);
        QVERIFY(back->top());
        QCOMPARE(back->str(u"dp_no"), u"102"_s);
        QCOMPARE(back->str(u"dp_name"), u"電子科"_s);
        QCOMPARE(back->str(u"dp_mark"), u"A"_s);
        // The filter limits rows only, so the copy must have as many fields as the original.
        QCOMPARE(back->fields().size(), t->fields().size());
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"匯出完畢"_s});
    }

    // Asked for as a worksheet, written as .xlsx and handed to the spreadsheet program.
    void excelExport()
    {
        TestApp app;
        auto t = departments(app);
        const QString name = QDir(app.appDir).filePath(u"DATA1"_s);
        const QString written =
            exportTable(app.ctx(), t.get(), {name, {}, TableExportFormat::Excel});
        QCOMPARE(written, name + u".xlsx"_s);
        QCOMPARE(app.desktop.workbooks, QStringList{written});
        const QList<QStringList> cells = readSpreadsheet(written);
        // One row of field names and two departments. The row for 101 is compared on two cells
        // only, since its mark is empty.
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells.value(0).mid(0, 3), (QStringList{u"dp_no"_s, u"dp_name"_s, u"dp_mark"_s}));
        QCOMPARE(cells.value(1).mid(0, 2), (QStringList{u"101"_s, u"資訊科"_s}));
        QCOMPARE(cells.value(2).mid(0, 3), (QStringList{u"102"_s, u"電子科"_s, u"A"_s}));
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"匯出完畢"_s});
    }

    // A source file is exported instead of the form's table, which is then not browsed.
    void sourceFile()
    {
        TestApp app;
        auto t = departments(app);
        const QString src = QDir(app.appDir).filePath(u"src.dbf"_s);
        // The copy gets a different name in its first row, so the exported text tells whether it
        // came from the source file or the form's table.
        t->copyToDbf(src);
        auto other = Database::openFile(src);
        QVERIFY(other->top());
        other->setStr(u"dp_name", u"外來科"_s);
        // Lets go of the test's own handle to the copy before the dialog opens the same file.
        other.reset();

        // The reply is set before the click, because the click on openSource asks for the file
        // straight away.
        app.desktop.answerFile(src);
        ExportDialog dialog(app.ctx(), t.get());
        dialog.openSource->click();
        QCOMPARE(QDir::fromNativeSeparators(dialog.source->text()), src);
        // Choosing the source already browses it. After the start the list still holds this one
        // entry, so the export browses neither the source again nor deptno.
        QCOMPARE(app.desktop.browsed, QStringList{u"src"_s});
        QCOMPARE(app.desktop.fileDialogs.value(0).filter, u"資料檔(*.dbf)"_s);
        QCOMPARE(app.desktop.fileDialogs.value(0).acceptLabel, u"開啟"_s);
        dialog.outputName->setText(QDir(app.appDir).filePath(u"fromsrc"_s));
        dialog.formatText->setChecked(true);
        dialog.startButton->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        QCOMPARE(app.desktop.browsed, QStringList{u"src"_s});
        QCOMPARE(textLines(QDir(app.appDir).filePath(u"fromsrc.txt"_s)).value(0),
                 u"101"_s + Big5::pad(u"外來科"_s, 16) + u" "_s);
    }

    void cutShortSourceTold()
    {
        TestApp app;
        auto t = departments(app);
        // The copy holds 101 and 102 but not the deleted 103, so its header states 2 records.
        const QString src = QDir(app.appDir).filePath(u"cut.dbf"_s);
        t->copyToDbf(src);
        QFile f(src);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Taking 10 bytes off the end leaves the header's count at 2 but only the first record
        // complete.
        QVERIFY(f.resize(f.size() - 10)); // the second department cut short
        f.close();

        ExportDialog dialog(app.ctx(), t.get());
        // The path is put straight into the box, so no file dialog opens and no reply is needed.
        dialog.source->setText(src);
        dialog.outputName->setText(QDir(app.appDir).filePath(u"fromcut"_s));
        dialog.formatText->setChecked(true);
        dialog.startButton->click();
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
        // The short source doesn't stop the export: a warning with both counts comes first, then
        // the usual completion message, and the file has the one complete row.
        QCOMPARE(app.desktop.messages.size(), 2);
        QCOMPARE(app.desktop.messages.at(0).icon, MsgIcon::Warning);
        QVERIFY2(
            app.desktop.messages.at(0).text.contains(u"檔頭記載 2 筆記錄，只讀到完整的 1 筆"_s),
            qPrintable(app.desktop.messages.at(0).text));
        QCOMPARE(app.desktop.lastMessage().text, u"匯出完畢"_s);
        QCOMPARE(textLines(QDir(app.appDir).filePath(u"fromcut.txt"_s)).size(), 1);
    }

    void noOutputName()
    {
        TestApp app;
        auto t = departments(app);
        ExportDialog dialog(app.ctx(), t.get());
        // With an empty name the start does nothing at all: no message appears, and the pattern
        // DATA1* would find the default output under any suffix.
        dialog.outputName->clear();
        dialog.startButton->click();
        QVERIFY(app.desktop.messages.isEmpty());
        QCOMPARE(QDir(app.appDir).entryList({u"DATA1*"_s}), QStringList());
    }

    void missingSource()
    {
        TestApp app;
        auto t = departments(app);
        ExportDialog dialog(app.ctx(), t.get());
        // In contrast to the empty output name, a source that doesn't exist is reported, with a
        // single critical message, and again nothing is written.
        dialog.source->setText(QDir(app.appDir).filePath(u"nothere.dbf"_s));
        dialog.startButton->click();
        QCOMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QCOMPARE(QDir(app.appDir).entryList({u"DATA1*"_s}), QStringList());
    }

    // An output name that is a table of the data folder: refused, that table keeps its rows.
    void outputOverADatabaseTable()
    {
        TestApp app;
        auto t = departments(app);
        auto schools = app.db().open(u"schno"_s);
        schools->appendBlank();
        schools->setStr(u"no"_s, u"01"_s);
        ExportDialog dialog(app.ctx(), t.get());
        // No format is chosen, so the default dbf applies and its suffix turns this name into
        // schno.dbf, the file of the table opened above.
        const QString name = QDir(app.db().dataDir()).filePath(u"schno"_s);
        dialog.outputName->setText(QDir::toNativeSeparators(name));
        dialog.startButton->click();
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"無法寫入檔案 %1.dbf：這是資料庫中資料表 schno 的檔案"_s.arg(
                     QDir::toNativeSeparators(name))});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        // The file is opened anew from disk, so the check covers what is stored and not only what
        // the open table still holds.
        const auto onDisk = Database::openFile(name + u".dbf"_s);
        QCOMPARE(onDisk->count(), 1);
        onDisk->top();
        QCOMPARE(onDisk->str(u"no"_s), u"01"_s);
    }

    // An output name in a folder that is not there: one clear message naming the file, no
    // "匯出完畢", nothing written.
    void missingOutputFolder_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("message"); // the file, then the reason
        // The column is declared as int, so the enum values are cast here and compared as ints
        // again in the test.
        QTest::newRow("dbf") << int(TableExportFormat::Dbf)
                             << u"無法寫入檔案 %1.dbf：資料夾不存在"_s;
        QTest::newRow("excel") << int(TableExportFormat::Excel)
                               << u"無法寫入試算表 %1.xlsx：資料夾不存在"_s;
        QTest::newRow("text") << int(TableExportFormat::Text)
                              << u"無法寫入檔案 %1.txt：資料夾不存在"_s;
    }
    void missingOutputFolder()
    {
        QFETCH(int, format);
        QFETCH(QString, message);
        TestApp app;
        auto t = departments(app);
        ExportDialog dialog(app.ctx(), t.get());
        // The folder nofolder is never created. The rest of the path exists, so the absent folder
        // is the only reason for the refusal.
        const QString name = QDir(app.appDir).filePath(u"nofolder/DATA1"_s);
        dialog.outputName->setText(QDir::toNativeSeparators(name));
        (format == int(TableExportFormat::Excel)  ? dialog.formatExcel
         : format == int(TableExportFormat::Text) ? dialog.formatText
                                                  : dialog.formatDbf)
            ->setChecked(true);
        dialog.startButton->click();
        QCOMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        // name has no suffix because the expected message carries it: %1.dbf becomes the full path
        // of DATA1.dbf.
        QCOMPARE(app.desktop.lastMessage().text, message.arg(name));
        // A failed Excel export must not hand a workbook to the spreadsheet program, and no format
        // may create the folder on its own.
        QVERIFY(app.desktop.workbooks.isEmpty());
        QVERIFY(!QDir(app.appDir).exists(u"nofolder"_s));
    }
};

// The dialog is a widget, so the tests need the QApplication that QTEST_MAIN sets up before
// running the slots.
QTEST_MAIN(tst_exportdialog)
#include "tst_exportdialog.moc"
