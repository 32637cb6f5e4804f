/*
 * Checks the model that presents a table to a grid: which rows and texts it shows, how edits reach
 * the table, and how it follows changes made directly on the table. init() writes four records
 * into a new file before each test, and cleanup() closes it afterwards. Values travel down through
 * setData() into the record and come back up as changes of the model's rows and cells. Where a
 * test wants to know what was really stored, it closes the table and opens the file again. A
 * QAbstractItemModelTester watches the model in each test and reports broken model rules as test
 * failures.
 */
#include "common/bulkchange.h"
#include "common/forms/tablemodel.h"
#include "data/error.h"
#include "data/table.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// Each field is given as name, type letter, width and decimals. The tests address columns by
// position, so this order fixes name as 0, score as 1, born as 2 and ok as 3.
TableDef gradesDef()
{
    TableDef def;
    def.name = u"grades"_s;
    def.fields = {{u"name"_s, 'C', 10, 0},
                  {u"score"_s, 'N', 5, 1},
                  {u"born"_s, 'D', 8, 0},
                  {u"ok"_s, 'L', 1, 0}};
    // The tag is what setOrder(u"name"_s) refers to in the tests that need key order.
    def.tags = {{u"name"_s, {u"name"_s}, false}};
    def.inDatabase = false;
    return def;
}

} // namespace

class TestTableModel : public QObject
{
    Q_OBJECT

private:
    // Declared first and therefore destroyed last: the table closes its file before the directory
    // is removed.
    QTemporaryDir m_tmp;
    std::unique_ptr<Table> m_table;
    QString m_path;

    // A negative score or an invalid date means that the field stays blank, which is how record 2
    // gets its empty cells. The pointer is left on the new record.
    void add(const QString &name, double score, const QDate &born, bool ok)
    {
        m_table->appendBlank();
        m_table->setStr(u"name"_s, name);
        if (score >= 0)
            m_table->setNum(u"score"_s, score);
        if (born.isValid())
            m_table->setDate(u"born"_s, born);
        m_table->setLogical(u"ok"_s, ok);
    }

private Q_SLOTS:
    // Runs before each test and again for each data row, so changes made by one do not reach the
    // next. The record numbers at the right are the ones the tests use with go() and rowAt().
    void init()
    {
        m_path = QDir(m_tmp.path()).filePath(u"grades.dbf"_s);
        const TableDef def = gradesDef();
        m_table = Table::create(m_path, def);
        add(u"陳大文"_s, 75.5, QDate(2006, 7, 1), true); // 1
        add(u"王小明"_s, -1, QDate(), false);            // 2
        add(u"李四"_s, 59, QDate(1995, 1, 31), false);   // 3
        add(u"張三"_s, 88, QDate(2026, 8, 1), true);     // 4
    }
    // Runs when the test function has returned and its model is gone. Resetting a pointer that the
    // test has already reset does nothing.
    void cleanup() { m_table.reset(); }

    void showsTheVisibleRowsInTheirOrder()
    {
        m_table->setOrder(u"name"_s);
        // The blank score needs a condition of its own, because a blank does not pass as 60 or
        // more.
        m_table->setFilter(
            [](const Row &r) { return r.num(u"score"_s) >= 60 || r.isBlank(u"score"_s); });
        m_table->go(3);
        m_table->deleteRow();
        TableModel model(*m_table);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.rowCount(), 2);
        QList<int> recnos;
        for (int r = 0; r < model.rowCount(); ++r)
            recnos.append(model.recnoAt(r));
        QCOMPARE(recnos, (QList<int>{2, 1})); // 王 before 陳 in Big5 order
        // No captions were passed to this model, so the header falls back to the field name.
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"score"_s);
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), recnos.first());
    }

    void showsEveryKindOfField()
    {
        // Three captions for four columns: the empty one and the one not given both fall back to
        // the field names, score and ok.
        TableModel model(*m_table, {u"姓名"_s, QString(), u"生日"_s});
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"姓名"_s);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"score"_s);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"生日"_s);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), u"ok"_s);
        // No order is set here, so row 0 is record 1 and row 3 is record 4.
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"陳大文"_s);
        QCOMPARE(model.data(model.index(0, 1)).toString(), u"75.5"_s);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QString()); // blank number
        // Dates are shown with the ROC year, which is the western year less 1911: 2006 gives 95
        // and 2026 gives 115, so the year can take three digits.
        QCOMPARE(model.data(model.index(0, 2)).toString(), u"95/07/01"_s);
        QCOMPARE(model.data(model.index(3, 2)).toString(), u"115/08/01"_s);
        QCOMPARE(model.data(model.index(1, 2)).toString(), QString());
        // A logical field is shown as a check box, so its value is read through the check state
        // role and not as text.
        QCOMPARE(model.data(model.index(0, 3), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(1, 3), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(model.flags(model.index(0, 3)) & Qt::ItemIsUserCheckable);
    }

    void editsAreWrittenThrough()
    {
        TableModel model(*m_table);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList errors;
        model.setErrorHandler([&](const QString &e) { errors.append(e); });
        // Row 1 is record 2, whose score and date were blank, so these edits also fill empty
        // fields.
        QVERIFY(model.setData(model.index(1, 0), u"王大明"_s));
        QVERIFY(model.setData(model.index(1, 1), u"61.25"_s));
        QVERIFY(model.setData(model.index(1, 2), u"97/02/29"_s));
        QVERIFY(model.setData(model.index(1, 3), int(Qt::Checked), Qt::CheckStateRole));
        // Empty text is a valid entry for a date and clears the field.
        QVERIFY(model.setData(model.index(0, 2), QString())); // blanked
        QVERIFY(errors.isEmpty());
        // Closes the table, so that the checks below read the file and not values held in memory.
        m_table.reset();
        auto again = Table::open(m_path);
        again->go(2);
        QCOMPARE(again->str(u"name"_s), u"王大明"_s);
        QCOMPARE(again->num(u"score"_s), 61.3);               // one decimal, as the field holds
        QCOMPARE(again->date(u"born"_s), QDate(2008, 2, 29)); // ROC 97 = 2008, a leap year
        QVERIFY(again->logical(u"ok"_s));
        again->go(1);
        QVERIFY(again->date(u"born"_s).isNull());
    }

    void refusedEditsChangeNothing_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: the table layer's own message
        QTest::newRow("not in Big5") << 0 << u"王😀"_s << QString();
        QTest::newRow("not a number") << 1 << u"abc"_s << u"score 請輸入數字：abc"_s;
        // The field is five wide with one decimal and the point takes a place as well, so six
        // digits cannot fit.
        QTest::newRow("too wide") << 1 << u"123456"_s << QString();
        // ROC 95 is 2006, and no February has a 30th day. The text has the right form but names no
        // date.
        QTest::newRow("no real date")
            << 2 << u"95/02/30"_s << u"born 不是正確的日期 (yy/mm/dd)：95/02/30"_s;
    }
    // A refused edit returns false, reports one message, sends no change signal and leaves both
    // the cell and the file as they were.
    void refusedEditsChangeNothing()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Where no text is given, the same value is first put into the table directly and the
        // error it throws becomes the expected message. The model must pass that message on
        // unaltered, and the test does not depend on its wording.
        if (message.isEmpty()) {
            // What the table itself says about this value.
            m_table->go(1);
            try {
                if (column == 0)
                    m_table->setStr(u"name"_s, typed);
                else
                    m_table->setNum(u"score"_s, typed.toDouble());
                QFAIL("the table took a value it cannot hold");
            } catch (const Error &e) {
                message = e.message();
            }
        }
        TableModel model(*m_table);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList errors;
        model.setErrorHandler([&](const QString &e) { errors.append(e); });
        const QString before = model.data(model.index(0, column)).toString();
        // Created after the model is set up, so it counts signals from the refused edit alone.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(!model.setData(model.index(0, column), typed));
        QCOMPARE(errors, QStringList{message});
        QCOMPARE(model.data(model.index(0, column)).toString(), before);
        QCOMPARE(changed.count(), 0);
        m_table.reset();
        auto again = Table::open(m_path);
        again->go(1);
        QCOMPARE(again->str(u"name"_s), u"陳大文"_s);
        QCOMPARE(again->num(u"score"_s), 75.5);
        QCOMPARE(again->date(u"born"_s), QDate(2006, 7, 1));
    }

    // Bulk work runs with the table silent; a grid over it still shows the rows the table holds
    // afterwards, also when the work stopped half-way with an error.
    void bulkWorkShownWhenItFails_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("finished") << false;
        QTest::newRow("failed half-way") << true;
    }
    // Runs the same work twice, once to its end and once cut off by an error, and expects the grid
    // to agree with the table both times.
    void bulkWorkShownWhenItFails()
    {
        QFETCH(bool, fails);
        m_table->setOrder(u"name"_s);
        m_table->setFilter([](const Row &r) { return r.num(u"score"_s) >= 60; });
        TableModel model(*m_table);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy told(m_table.get(), &Table::rowChanged);
        try {
            // Lives inside the try block, so it is destroyed on both paths before the checks
            // start, with or without finish().
            BulkChange bulk(u"分數調整"_s, {m_table.get()});
            m_table->setValueAt(1, 1, 10.0); // 陳大文 drops out of the filter
            m_table->appendBlank();
            m_table->setStr(u"name"_s, u"趙六"_s);
            m_table->setNum(u"score"_s, 70);
            if (fails)
                throw Error(Error::WriteFailed, u"磁碟已滿"_s);
            m_table->setValueAt(3, 1, 60.0); // 李四 comes in
            bulk.finish(3);
        } catch (const Error &) {
        }
        // The count is read after the bulk object is gone, so the single row signals are not sent
        // late either.
        QCOMPARE(told.count(), 0); // quiet while it ran
        // The model's rows are compared with the table's own selection, which covers filter and
        // order together.
        QStringList shown, held;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.index(r, 0).data().toString();
        for (int recno : m_table->select())
            held << m_table->rowAt(recno).str(u"name"_s);
        QCOMPARE(shown, held);
        // 張三 and 趙六 pass the filter in both runs. 李四 joins them only if the last change was
        // reached.
        QCOMPARE(shown.size(), fails ? 2 : 3);
        QVERIFY(shown.contains(u"趙六"_s));
        // The records were written: a new reader of the file sees them.
        m_table->clearFilter();
        m_table.reset();
        auto reread = Table::open(m_path);
        // The error does not undo the earlier changes: the appended record and the new score are
        // in the file in both runs.
        QCOMPARE(reread->count(), 5);
        QCOMPARE(reread->rowAt(1).num(u"score"_s), 10.0);
    }

    void followsTheTable()
    {
        m_table->setOrder(u"name"_s);
        TableModel model(*m_table);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Reads the names from the model anew on each call, so every use sees the current state.
        auto names = [&] {
            QStringList out;
            for (int r = 0; r < model.rowCount(); ++r)
                out.append(model.data(model.index(r, 0)).toString());
            return out;
        };
        const QStringList start = names();
        QCOMPARE(start.size(), 4);
        // Another screen appends, deletes, filters and renames.
        add(u"趙六"_s, 70, QDate(), true);
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(names().contains(u"趙六"_s));
        m_table->go(2);
        m_table->deleteRow();
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(!names().contains(u"王小明"_s));
        // A changed key moves its row to where the order puts it.
        m_table->go(4);
        // Deleting record 2 did not renumber the others, so 張三 is still record 4.
        m_table->setStr(u"name"_s, u"丁一"_s);
        // The row may move a little later than the write, so the comparison is repeated until it
        // holds. The expected list comes from the table's own selection.
        QTRY_COMPARE(names(), [&] {
            QStringList expected;
            for (int recno : m_table->select())
                expected.append(m_table->rowAt(recno).str(u"name"_s));
            return expected;
        }());
        // rowOf() and recnoAt() must stay inverse to each other after the row has moved.
        QCOMPARE(model.recnoAt(model.rowOf(4)), 4);
        m_table->setFilter([](const Row &r) { return r.logical(u"ok"_s); });
        QCOMPARE(model.rowCount(), m_table->count());
        m_table->clearFilter();
        // Five records less the deleted one.
        QCOMPARE(model.rowCount(), 4);
        // A plain field change shows in its cell.
        const int row = model.rowOf(1);
        // The spy starts here so that the earlier changes are not counted. One signal or more is
        // enough, as the number for a single write is left open.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        m_table->go(1);
        m_table->setNum(u"score"_s, 99);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(model.data(model.index(row, 1)).toString(), u"99.0"_s);
    }
};

// A QCoreApplication is enough, since the model is tested without a view. It still provides the
// event loop that the waiting comparison needs.
QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
