/*
 * Tests the question generate() asks when candidate data or dates would spoil the upload files. A
 * test queues the expected question texts with their answers on the desktop, calls generate(), and
 * then looks at the buttons offered, the workbook listing the problems and whether files were
 * made. The data-driven test covers one kind of problem per row and ends in a cancel; the others
 * answer that the files should be made anyway. summary() builds the question text and listed()
 * reads the workbook back, so expectations are written as plain lines and rows.
 */
#include "common/output/workbook.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"
#include "tests/support/testapp.h"
#include "tests/upload/uploadfixture.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;

using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(dorvane::testing::Candidate)
Q_DECLARE_METATYPE(dorvane::testing::Boxes)

namespace {

// The first line of every question. expectChoice() is given the complete text, so a change of
// wording in the program has to be repeated here.
const QString heading = u"上傳資料檔有下列問題，產生的檔案可能被退件或含有問號："_s;

QString summary(const QStringList &lines)
{
    return heading + u'\n' + lines.join(u'\n');
}

// The rows of the problem list below its heading.
Rows listed(const QString &path)
{
    // The heading row is taken off here because the data-driven test compares it separately.
    Rows rows = readSpreadsheet(path);
    if (rows.isEmpty())
        return {};
    rows.removeFirst();
    // Rows are filled up to four cells, so that one read with fewer still equals an expected row,
    // which spells out its blanks.
    for (QStringList &r : rows) {
        while (r.size() < 4)
            r << QString();
    }
    return rows;
}

// A candidate with a licence number. That is what makes an effective date necessary, so the rows
// about blank effective dates depend on it.
Candidate numbered()
{
    Candidate c;
    c.licno = u"123000017"_s;
    c.areano = u"12000045"_s;
    return c;
}

} // namespace

class TestUploadCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Empty lines mean that no question may appear and that the files are made. The lines give a
    // count per kind of problem, while the rows name each candidate concerned.
    void problemsAreListed_data()
    {
        QTest::addColumn<Candidate>("candidate");
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QStringList>("lines"); // of the question; none: nothing is asked
        QTest::addColumn<Rows>("rows");         // of the list

        const QString person = u"1050001"_s;
        const QString name = u"王小明"_s;
        const QString school = u"市立松山高中"_s;
        Boxes both;

        // The variable is reused, and most rows start by resetting it. A few carry on from the row
        // before on purpose, so their order matters.
        Candidate c;
        QTest::newRow("clean") << c << both << QStringList{} << Rows{};

        c = Candidate{};
        c.kind = u"77"_s;
        QTest::newRow("trade not in the trade table")
            << c << both << QStringList{u"職種代碼不在職種代碼表中：     1筆"_s}
            << Rows{{person, name, school, u"職種代碼不在職種代碼表中（77）"_s}};

        // One candidate with two problems is counted once under each and listed twice. The unknown
        // school also shows in the name column as 查無代碼, and a blank code is written （空白） where
        // others show their value.
        c = Candidate{};
        c.school = u"99"_s;
        c.kind.clear();
        QTest::newRow("school not in the school table, trade blank")
            << c << both
            << QStringList{u"職種代碼不在職種代碼表中：     1筆"_s,
                           u"學校代碼不在校名代碼表中：     1筆"_s}
            << Rows{{person, name, u"查無代碼"_s, u"職種代碼不在職種代碼表中（空白）"_s},
                    {person, name, u"查無代碼"_s, u"學校代碼不在校名代碼表中（99）"_s}};

        c = Candidate{};
        c.id.clear();
        QTest::newRow("national ID blank")
            << c << both << QStringList{u"身份證字號空白：     1筆"_s}
            << Rows{{person, name, school, u"身份證字號空白"_s}};

        c = Candidate{};
        // The last digit is one too low. With the letter A counted as 10, the weighted sum of
        // A123456789 is 130, a multiple of ten; ending in 8 it is 129.
        c.id = u"A123456788"_s;
        QTest::newRow("national ID with a wrong check digit")
            << c << both << QStringList{u"身份證字號錯誤：     1筆"_s}
            << Rows{{person, name, school, u"身份證字號錯誤（A123456788）"_s}};

        c = Candidate{};
        c.id = u"A12345678"_s;
        QTest::newRow("national ID too short")
            << c << both << QStringList{u"身份證字號錯誤：     1筆"_s}
            << Rows{{person, name, school, u"身份證字號錯誤（A12345678）"_s}};

        c = Candidate{};
        c.born = QDate();
        QTest::newRow("birth date blank") << c << both << QStringList{u"出生日期空白：     1筆"_s}
                                          << Rows{{person, name, school, u"出生日期空白"_s}};

        c = Candidate{};
        // The missing number leaves the first cell of the list blank, so this candidate can be
        // found by name and school alone.
        c.regno.clear();
        QTest::newRow("not numbered") << c << both << QStringList{u"准考證號碼空白：     1筆"_s}
                                      << Rows{{QString(), name, school, u"准考證號碼空白"_s}};

        c = Candidate{};
        c.sco2 = 0;
        QTest::newRow("practical result not entered")
            << c << both << QStringList{u"術科成績未輸入：     1筆"_s}
            << Rows{{person, name, school, u"術科成績未輸入"_s}};
        // The candidate still has the missing practical result. It is no longer reported, because
        // up01 has no field for it.
        Boxes registrationOnly;
        registrationOnly.up02 = false;
        QTest::newRow("practical result not entered, registration file only")
            << c << registrationOnly << QStringList{} << Rows{};

        c = Candidate{};
        c.sco1 = std::nullopt;
        QTest::newRow("written score blank")
            << c << both << QStringList{u"學科成績未輸入：     1筆"_s}
            << Rows{{person, name, school, u"學科成績未輸入"_s}};
        // A written score of 0 is reported just like a blank one.
        c.sco1 = 0;
        QTest::newRow("written score 0") << c << both << QStringList{u"學科成績未輸入：     1筆"_s}
                                         << Rows{{person, name, school, u"學科成績未輸入"_s}};
        // The score is still 0, but with p012 at 3 none is expected, so the problem from the row
        // above disappears.
        c.p012 = 3;
        c.regno = u"2050001"_s;
        QTest::newRow("written score blank, written exempt")
            << c << both << QStringList{} << Rows{};
        c = Candidate{};
        c.p012 = 2;
        c.regno = u"1050001"_s;
        c.sco2 = std::nullopt;
        QTest::newRow("practical result blank, practical exempt")
            << c << both << QStringList{} << Rows{};

        // A blank date belongs to the run and not to a person: its line has no count, and the
        // first three cells of its row are blank.
        Boxes noWritten;
        noWritten.written.clear();
        QTest::newRow("written-test date blank")
            << Candidate{} << noWritten << QStringList{u"學科測驗日期空白"_s}
            << Rows{{QString(), QString(), QString(), u"學科測驗日期空白"_s}};
        Boxes noPractical;
        noPractical.practical.clear();
        QTest::newRow("practical-test date blank")
            << Candidate{} << noPractical << QStringList{u"術科測驗日期空白"_s}
            << Rows{{QString(), QString(), QString(), u"術科測驗日期空白"_s}};
        // The row above keeps its own copy of the Boxes, so changing the variable here does not
        // alter it. Without up02 the practical-test date is not needed.
        noPractical.up02 = false;
        QTest::newRow("practical-test date blank, registration file only")
            << Candidate{} << noPractical << QStringList{} << Rows{};

        // Both effective dates are cleared, but without a numbered candidate neither would be
        // written, so nothing is asked.
        Boxes noEffective;
        noEffective.effective.clear();
        noEffective.exemptEffective.clear();
        QTest::newRow("effective dates blank, nobody numbered")
            << Candidate{} << noEffective << QStringList{} << Rows{};
        QTest::newRow("effective date blank, a candidate numbered")
            << numbered() << noEffective << QStringList{u"發證生效日期空白"_s}
            << Rows{{QString(), QString(), QString(), u"發證生效日期空白"_s}};
        // Both dates are blank again, yet one is reported: the one this candidate would use. The
        // row above has the opposite case.
        c = numbered();
        c.p012 = 2;
        QTest::newRow("effective date blank, a practical-exempt candidate numbered")
            << c << noEffective << QStringList{u"發證生效日期(免術)空白"_s}
            << Rows{{QString(), QString(), QString(), u"發證生效日期(免術)空白"_s}};

        // Fixes the order of the report: dates first, then the problems of candidates, in the same
        // sequence in the question and in the list.
        Boxes nothing = noWritten;
        nothing.practical.clear();
        c = Candidate{};
        c.kind = u"77"_s;
        c.born = QDate();
        c.sco2 = 0;
        QTest::newRow("several at once")
            << c << nothing
            << QStringList{u"學科測驗日期空白"_s, u"術科測驗日期空白"_s,
                           u"職種代碼不在職種代碼表中：     1筆"_s, u"出生日期空白：     1筆"_s,
                           u"術科成績未輸入：     1筆"_s}
            << Rows{{QString(), QString(), QString(), u"學科測驗日期空白"_s},
                    {QString(), QString(), QString(), u"術科測驗日期空白"_s},
                    {person, name, school, u"職種代碼不在職種代碼表中（77）"_s},
                    {person, name, school, u"出生日期空白"_s},
                    {person, name, school, u"術科成績未輸入"_s}};
    }
    // Answers the question twice, first asking for the list and then cancelling, and checks that
    // neither step writes an output or touches the candidates.
    void problemsAreListed()
    {
        QFETCH(Candidate, candidate);
        QFETCH(Boxes, boxes);
        QFETCH(QStringList, lines);
        QFETCH(Rows, rows);

        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), candidate);
        const QString candidates = app.db().pathOf(u"studata1"_s);
        const QByteArray before = bytesOf(candidates);
        // The same text is expected twice, since making the list does not settle anything and the
        // question comes back.
        if (!lines.isEmpty()) {
            app.desktop.expectChoice(summary(lines), u"列出問題"_s);
            app.desktop.expectChoice(summary(lines), u"取消"_s);
        }
        // generate() returns true even when the question is cancelled, so the missing file below
        // is what shows the cancel.
        QVERIFY(generate(app, boxes));
        VERIFY_DESKTOP(app.desktop);

        const bool generated = QFileInfo::exists(app.path(u"data/up01.dbf"_s));
        if (lines.isEmpty()) {
            // Nothing found: the files are made without a question.
            QVERIFY(app.desktop.choices.isEmpty());
            QVERIFY(generated);
            return;
        }
        QCOMPARE(app.desktop.choices.at(0).buttons,
                 (QStringList{u"列出問題"_s, u"仍要產生"_s, u"取消"_s}));
        QCOMPARE(app.desktop.choices.at(0).title, u"訊息視窗"_s);
        // Once the list is out, it is not offered again.
        QCOMPARE(app.desktop.choices.at(1).buttons, (QStringList{u"仍要產生"_s, u"取消"_s}));
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString book = app.desktop.workbooks.first();
        QVERIFY2(QFileInfo(book).fileName().startsWith(u"upload_check_"_s), qPrintable(book));
        QCOMPARE(readSpreadsheet(book).value(0),
                 (QStringList{u"准考證號碼"_s, u"姓名"_s, u"學校"_s, u"問題"_s}));
        QCOMPARE(listed(book), rows);
        // Cancelled: nothing written, and the check changed no candidate.
        QVERIFY(!generated);
        QVERIFY(app.desktop.messages.isEmpty());
        QCOMPARE(bytesOf(candidates), before);
    }

    // Goes on after seeing the list, and checks that what it reported matches the question marks
    // in the file.
    void generatedAnywayAfterTheList()
    {
        TestApp app;
        addCodes(app.db());
        for (int i = 1; i <= 3; ++i) {
            Candidate c;
            c.regno = u"105000"_s + QString::number(i);
            // The second candidate gets a passing result and the other two none, so the count is
            // 2, the list names 1050001 and 1050003, and oppass reads ?, 1, ? at the end.
            c.sco2 = i == 2 ? 1 : 0;
            addCandidate(app.db(), c);
        }
        const QString text = summary({u"術科成績未輸入：     2筆"_s});
        app.desktop.expectChoice(text, u"列出問題"_s);
        app.desktop.expectChoice(text, u"仍要產生"_s);
        QVERIFY(generate(app, Boxes{}));
        VERIFY_DESKTOP(app.desktop);
        QCOMPARE(listed(app.desktop.workbooks.value(0)),
                 (Rows{{u"1050001"_s, u"王小明"_s, u"市立松山高中"_s, u"術科成績未輸入"_s},
                       {u"1050003"_s, u"王小明"_s, u"市立松山高中"_s, u"術科成績未輸入"_s}}));
        QCOMPARE(app.desktop.messageTexts(), (QStringList{u"已在..\\data\\中產生[up01.DBF]"_s,
                                                          u"已在..\\data\\中產生[up02.DBF]"_s}));
        auto up02 = Database::openFile(app.path(u"data/up02.dbf"_s));
        QStringList oppass;
        for (int recno : up02->select())
            oppass << up02->rowAt(recno).str(u"oppass");
        QCOMPARE(oppass, (QStringList{u"?"_s, u"1"_s, u"?"_s}));
    }

    // One answer is queued, so a second question would not be expected. No workbook may appear,
    // and there is one message for each of the two files.
    void generatedAnywayWithoutTheList()
    {
        TestApp app;
        addCodes(app.db());
        Candidate c;
        c.kind = u"77"_s;
        addCandidate(app.db(), c);
        app.desktop.expectChoice(summary({u"職種代碼不在職種代碼表中：     1筆"_s}), u"仍要產生"_s);
        QVERIFY(generate(app, Boxes{}));
        VERIFY_DESKTOP(app.desktop);
        QVERIFY(app.desktop.workbooks.isEmpty());
        QCOMPARE(app.desktop.messages.size(), 2);
    }

    void aNameWiderThanTheFieldFromAnotherInstallation()
    {
        TestApp app;
        addCodes(app.db());
        // A candidate table whose names are wider than this program makes them.
        app.db().close(u"studata1"_s);
        // The definition is copied before it is widened, so the program's own one stays as it is.
        // The table is closed first because its file is about to be replaced.
        TableDef wide = *findTableDef(u"studata1"_s);
        for (FieldDef &f : wide.fields) {
            if (f.name == u"p_name"_s)
                f.width = 30;
        }
        // Puts an empty table with 30-byte names in place of the old file. It has to come before
        // addCandidate(), whose name of 26 bytes would not fit the usual width.
        DbfWriter(app.db().pathOf(u"studata1"_s), wide).commit();
        Candidate c;
        c.name = u"歐陽范姜娜娜娜娜娜娜娜娜娜"_s; // 13 characters, 26 bytes
        addCandidate(app.db(), c);

        const QString text = summary({u"姓名超過 24 個位元組：     1筆"_s});
        app.desktop.expectChoice(text, u"列出問題"_s);
        app.desktop.expectChoice(text, u"仍要產生"_s);
        QVERIFY(generate(app, Boxes{}));
        VERIFY_DESKTOP(app.desktop);
        // The list shows the name in full, as the candidate table has it, while the file below has
        // the shortened one.
        QCOMPARE(listed(app.desktop.workbooks.value(0)),
                 (Rows{{u"1050001"_s, c.name, u"市立松山高中"_s, u"姓名超過 24 個位元組"_s}}));
        auto up01 = Database::openFile(app.path(u"data/up01.dbf"_s));
        // A Chinese character takes two bytes in Big5, so 24 bytes hold twelve of the thirteen and
        // the cut falls between two characters.
        QVERIFY(up01->top());
        QCOMPARE(up01->str(u"name"), u"歐陽范姜娜娜娜娜娜娜娜娜"_s); // cut at 24 bytes
    }
};

QTEST_MAIN(TestUploadCheck)
#include "tst_uploadcheck.moc"
