/*
 * Runs a BulkChange over three rows of studata1 and lets it end by finish, by a thrown Error or by
 * fail. The rows are written through the table while the object lives, and the results are checked
 * after its scope has closed. Signals, progress calls, the file read afresh, the job log and the
 * snapshot are then compared with what that ending should leave.
 */
#include "common/bulkchange.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList logResults(const QString &dataDir)
{
    QStringList out;
    for (const LogEntry &e : JobLog(dataDir).entries())
        out << e.job + u'|' + e.result;
    return out;
}

} // namespace

class TestBulkChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // However the job ends, the rows it wrote are in the file, the views hear of them once,
    // the step has its one line, and the copy taken first holds the table as it was.
    void endsOnce_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("finished") << u"finish"_s << u"消除記號|完成，變更 2 筆"_s
                                  << QStringList{u"甲"_s, u"乙"_s, u"丙"_s};
        QTest::newRow("an error half-way")
            << u"throw"_s << u"消除記號|失敗：作業中途發生錯誤而停止"_s
            << QStringList{u"甲"_s, u"乙"_s, u"三"_s};
        QTest::newRow("a stop the job explains")
            << u"fail"_s << u"消除記號|失敗：第 2 筆以後沒有處理"_s
            << QStringList{u"甲"_s, u"乙"_s, u"三"_s};
    }
    void endsOnce()
    {
        QFETCH(QString, end);
        QFETCH(QString, logged);
        QFETCH(QStringList, names);
        TestApp app;
        auto stu = app.db().open(u"studata1"_s);
        for (const QString &name : {u"一"_s, u"二"_s, u"三"_s}) {
            stu->appendBlank();
            stu->setStr(u"p_name", name);
        }
        // Taken after the three rows are filled in and before the job starts, since the snapshot
        // is later compared with it byte for byte.
        const QByteArray before = fileBytes(stu->path());
        // The spies start after the rows are appended, so signals from filling the table are not
        // counted.
        QSignalSpy rows(stu.get(), &Table::rowsChanged);
        QSignalSpy fields(stu.get(), &Table::rowChanged);
        QList<std::pair<int, QString>> told;
        try {
            BulkChange bulk(u"消除記號"_s, {stu.get()},
                            [&told](int done, int, const QString &status) {
                                told.append({done, status});
                            });
            const QStringList renamed = {u"甲"_s, u"乙"_s, u"丙"_s};
            for (int recno = 1; recno <= 3; ++recno) {
                // Both early endings come before row 3 is written, so 甲 and 乙 are changed and 三
                // stays.
                if (recno == 3 && end == u"throw")
                    throw Error(Error::BadValue, u"第 3 筆有誤"_s);
                if (recno == 3 && end == u"fail") {
                    bulk.fail(u"第 2 筆以後沒有處理"_s);
                    break;
                }
                stu->go(recno);
                stu->setStr(u"p_name", renamed.at(recno - 1));
                bulk.progress(recno, 3, u"第 "_s + QString::number(recno) + u" 筆"_s);
            }
            // Three rows were written but 2 is passed, and the log line says 2 筆: the number
            // logged is the caller's.
            if (end == u"finish")
                bulk.finish(2);
        } catch (const Error &) {
        }
        // No signal for a single row may get out during the job; one rowsChanged stands for all
        // the writes.
        QCOMPARE(fields.count(), 0);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(told.first(), (std::pair<int, QString>{1, u"第 1 筆"_s}));
        QCOMPARE(told.size(), end == u"finish" ? 3 : 2);

        // A second Table opened from the path shows what reached the file, not what the first one
        // holds in memory.
        const auto reread = Table::open(stu->path());
        QStringList onDisk;
        for (int recno : reread->select())
            onDisk << reread->rowAt(recno).str(u"p_name");
        QCOMPARE(onDisk, names);
        QCOMPARE(logResults(app.db().dataDir()), QStringList{logged});
        const QList<Snapshot> taken = Snapshots(app.db().dataDir()).list();
        QCOMPARE(taken.size(), 1);
        QCOMPARE(fileBytes(taken.first().path + u"/studata1.dbf"_s), before);
    }
};

QTEST_MAIN(TestBulkChange)
#include "tst_bulkchange.moc"
