// What gendemo writes for the card reader and the examiners, taken in through the score
// screens: a seated folder becomes the scored one.

#include "data/database.h"
#include "data/table.h"
#include "scores/sco2in1.h"
#include "scores/scopost.h"
#include "tests/scores/scorefiles.h"
#include "tests/support/testapp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::scores;
using namespace dorvane::testing;

namespace {

// Builds one demo folder at the given stage. The candidate count and the seed are fixed, so two
// calls that differ in stage alone can be compared record by record, which both tests below rely
// on.
bool gendemo(const QString &dir, const QString &stage)
{
    QProcess p;
    p.start(QStringLiteral(DORVANE_BIN_DIR) + u"/gendemo"_s,
            {u"--app-dir"_s, dir, u"--candidates"_s, u"400"_s, u"--seed"_s, u"9"_s, u"--stage"_s,
             stage});
    // The wait gives up after two minutes and also fails when the program could not be started.
    // The exit code means something only after a normal exit, so the exit status is asked first.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes a field as its name, type and size, leaving out the decimals when they are 0: "sco", N, 5
// and 1 give "sco N(5,1)", while "no", C, 8 and 0 give "no C(8)".
QString shape(const FieldDef &f)
{
    QString s = f.name + u' ' + QLatin1Char(f.type) + u'(' + QString::number(f.width);
    if (f.decimals)
        s += u',' + QString::number(f.decimals);
    return s + u')';
}

QStringList shapes(const Table &t)
{
    QStringList out;
    for (const FieldDef &f : t.fields())
        out << shape(f);
    return out;
}

} // namespace

class TestScoreDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void deliveriesAgreeWithTheScores();
    void seatedFolderTakesInTheScoredResults();

private:
    // Deletes its folder when the test object goes, so both generated folders last through all the
    // test functions.
    QTemporaryDir m_tmp;
    QString m_seated, m_scored;
};

// Qt Test runs this once before the tests and skips them if it fails, so the two folders are
// generated a single time and the tests must not change them.
void TestScoreDemo::initTestCase()
{
    m_seated = m_tmp.filePath(u"seated"_s);
    m_scored = m_tmp.filePath(u"scored"_s);
    QVERIFY(gendemo(m_seated, u"seated"_s));
    QVERIFY(gendemo(m_scored, u"scored"_s));
}

void TestScoreDemo::deliveriesAgreeWithTheScores()
{
    // The same files at every stage from seated on.
    for (const QString &f : {u"card115.dbf"_s, u"answer.dbf"_s, u"sco2.dbf"_s})
        QCOMPARE(bytesOf(m_seated + u"/data/"_s + f), bytesOf(m_scored + u"/data/"_s + f));

    Database db(m_scored + u"/data"_s);
    auto card = db.open(u"card115"_s);
    auto answer = db.open(u"answer"_s);
    auto sco2 = db.open(u"sco2"_s);
    auto stu = db.open(u"studata1"_s);
    QCOMPARE(shapes(*card),
             (QStringList{u"no C(8)"_s, u"sco N(5,1)"_s, u"ans1 C(50)"_s, u"ans2 C(50)"_s,
                          u"ms1 N(2)"_s, u"ms2 N(2)"_s, u"sbj1 N(2)"_s, u"sbj2 N(2)"_s}));
    QCOMPARE(shapes(*answer), (QStringList{u"kind C(2)"_s, u"ans C(100)"_s}));
    QVERIFY(answer->tags().contains(u"kind"_s));
    QCOMPARE(shapes(*sco2), (QStringList{u"regno C(9)"_s, u"sco2 C(1)"_s}));
    QCOMPARE(answer->count(), 40);

    // A row per written taker, in room and seat order; the answers agree with the key as far
    // as the score says: 1.5 points a right answer of part 1, 0.5 of part 2.
    QHash<QString, int> byRegno;
    // Row numbers start at 1, so the 0 that value() gives for an unknown number below can't be
    // mistaken for a row.
    for (int r : stu->select())
        byRegno.insert(stu->rowAt(r).str(u"regno"), r);
    answer->setOrder(u"kind"_s);
    QString lastSeat;
    int takers = 0;
    for (int r : stu->select()) {
        const QString regno = stu->rowAt(r).str(u"regno");
        // Admission numbers starting with 0 or 1 are the written takers; the card file must have
        // as many rows.
        takers += regno.startsWith(u'0') || regno.startsWith(u'1');
    }
    QCOMPARE(card->count(), takers);
    for (int r : card->select()) {
        const Row row = card->rowAt(r);
        const int who = byRegno.value(row.str(u"no"));
        QVERIFY2(who > 0, qPrintable(row.str(u"no")));
        const Row c = stu->rowAt(who);
        // The seat number is padded to two digits so that text order is seat order: "05" sorts
        // before "12", but "5" would not. The strict comparison also fails on a seat that comes
        // twice.
        const QString seat =
            c.str(u"clano") + QString::number(c.integer(u"setno")).rightJustified(2, u'0');
        QVERIFY2(seat > lastSeat, qPrintable(seat));
        lastSeat = seat;
        // A score of -1 marks an absent taker, whose answers and counts stay blank, so there is
        // nothing to mark.
        if (row.num(u"sco") == -1) {
            QVERIFY(row.isBlank(u"ans1") && row.isBlank(u"sbj1"));
            continue;
        }
        QVERIFY(answer->seek(c.str(u"p_kindno")));
        // The loops index up to character 99 of the key and 49 of each part, so the values must
        // keep their full field width, trailing blanks included.
        const QString key = answer->padded(u"ans");
        const QString parts[] = {row.padded(u"ans1"), row.padded(u"ans2")};
        int right[2] = {0, 0}, wrong[2] = {0, 0};
        for (int p = 0; p < 2; ++p) {
            // Question q of part p is character p * 50 + q of the key, so the tenth question of
            // part 2 is character 59. A blank that differs from the key is neither right nor
            // wrong.
            for (int q = 0; q < 50; ++q) {
                const QChar a = parts[p].at(q);
                if (a == key.at(p * 50 + q))
                    ++right[p];
                else if (a != u' ')
                    ++wrong[p];
            }
        }
        QCOMPARE(row.integer(u"sbj1"), right[0]);
        QCOMPARE(row.integer(u"sbj2"), right[1]);
        QCOMPARE(row.integer(u"ms1"), wrong[0]);
        QCOMPARE(row.integer(u"ms2"), wrong[1]);
        QCOMPARE(1.5 * right[0] + 0.5 * right[1], row.num(u"sco"));
    }
}

void TestScoreDemo::seatedFolderTakesInTheScoredResults()
{
    TestApp app;
    app.db().closeAll();
    const QDir from(m_seated + u"/data"_s);
    for (const QString &f : from.entryList({u"*.dbf"_s}, QDir::Files)) {
        const QString to = app.db().dataDir() + u'/' + f;
        // QFile::copy never overwrites, so the file of the same name has to go first.
        QFile::remove(to);
        QVERIFY(QFile::copy(from.filePath(f), to));
    }

    QVERIFY(app.runModal<scopost>(34, [&](scopost &s) {
        QTest::keyClicks(s.sourceEdit(), u"data/card115.dbf"_s);
        QTest::mouseClick(buttonOf<QPushButton>(&s, u"開始轉入(&T)"_s), Qt::LeftButton);
    }));
    auto card = Table::open(app.db().pathOf(u"card115"_s));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"共總轉入"_s + QString::number(card->count()).rightJustified(5) +
                         u"筆資料\n有    0筆查無考號"_s});

    // Drops the message of the first import, so that the check for no messages below speaks of the
    // second one alone.
    app.desktop.clearRecords();
    auto *entry = app.open<sco2in1>(35);
    QVERIFY(entry);
    // The answer is laid down before the click, because the question comes up while the click is
    // being handled.
    app.desktop.expectQuestion(u"您確定要轉入SCO2嗎?"_s, true);
    QTest::mouseClick(buttonOf<QPushButton>(entry, u"自動轉入"_s), Qt::LeftButton);
    QVERIFY(app.desktop.messages.isEmpty());

    auto stu = app.db().open(u"studata1"_s);
    auto scored = Table::open(m_scored + u"/data/studata1.dbf"_s);
    QCOMPARE(stu->recordCount(), scored->recordCount());
    // Rows are matched by record number, so the imports must also leave the candidates in their
    // order. The admission number is compared first to show that both rows are the same person.
    for (int r = 1; r <= stu->recordCount(); ++r) {
        const Row mine = stu->rowAt(r);
        const Row theirs = scored->rowAt(r);
        QCOMPARE(mine.str(u"regno"), theirs.str(u"regno"));
        QCOMPARE(mine.num(u"p_sco1"), theirs.num(u"p_sco1"));
        QCOMPARE(mine.num(u"p_sco2"), theirs.num(u"p_sco2"));
    }
    VERIFY_DESKTOP(app.desktop);
}

QTEST_MAIN(TestScoreDemo)

#include "tst_scoredemo.moc"
