/*
 * Puts known records into the kind, schno and studata1 tables and works the upload screen by keys
 * and mouse. A test fills the tables with addCodes and addCandidate, then either calls generate
 * with a Boxes value or uses typeInto and clickOn step by step. generate goes the whole way from
 * the menu to the start button and returns the screen, so that the caller can check the messages
 * and files.
 */
#pragma once

// Candidates, code tables and the upload screen driven as a user drives it, for the upload
// tests.

#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"
#include "upload/upload.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

namespace dorvane::testing {

// The defaults make one complete candidate, so a test changes only the members it is about. An
// empty optional leaves its field as appendBlank made it, which is not the same as writing 0.
struct Candidate
{
    QString regno = QStringLiteral("1050001");
    QString name = QStringLiteral("王小明");
    QString id = QStringLiteral("A123456789");
    QDate born = QDate(2009, 5, 6);
    QString zip = QStringLiteral("10048");
    QString address = QStringLiteral("臺北市中正區重慶南路一段122號");
    QString school = QStringLiteral("12");
    QString kind = QStringLiteral("05");
    int p012 = 1;
    std::optional<double> sco1 = 72;
    std::optional<int> sco2 = 1;
    QString licno;
    QString areano;
    QString cor = QStringLiteral("A");
    std::optional<int> spc = 0;
};

// Two trades (05 of two levels, 06 single-level) and two schools.
inline void addCodes(Database &db)
{
    auto kind = db.open(QStringLiteral("kind"));
    const struct
    {
        const char16_t *no, *name, *k5;
        // 1 for the single-level trade, 0 for the one with two levels.
        int uni;
    } trades[] = {{u"05", u"門市服務", u"12300", 0}, {u"06", u"中餐烹調", u"17200", 1}};
    for (const auto &t : trades) {
        // The new record becomes the current one, and the set calls below write to it.
        kind->appendBlank();
        kind->setStr(u"k_no", QString::fromUtf16(t.no));
        kind->setStr(u"k_name", QString::fromUtf16(t.name));
        kind->setStr(u"k_5", QString::fromUtf16(t.k5));
        kind->setNum(u"uni", t.uni);
    }
    auto schno = db.open(QStringLiteral("schno"));
    const struct
    {
        const char16_t *no, *name, *level;
    } schools[] = {{u"12", u"市立松山高中", u"32"}, {u"13", u"私立開平餐飲", u"31"}};
    for (const auto &s : schools) {
        schno->appendBlank();
        schno->setStr(u"no", QString::fromUtf16(s.no));
        schno->setStr(u"name", QString::fromUtf16(s.name));
        schno->setStr(u"level", QString::fromUtf16(s.level));
    }
}

inline void addCandidate(Database &db, const Candidate &c)
{
    auto t = db.open(QStringLiteral("studata1"));
    t->appendBlank();
    t->setStr(u"regno", c.regno);
    t->setStr(u"p_name", c.name);
    t->setStr(u"p_id", c.id);
    // A default QDate is invalid and is not written, which gives a test a candidate without a
    // birth date.
    if (c.born.isValid())
        t->setDate(u"p_bdate", c.born);
    t->setStr(u"p_zip", c.zip);
    t->setStr(u"p_add", c.address);
    t->setStr(u"p_schno", c.school);
    t->setStr(u"p_kindno", c.kind);
    t->setNum(u"p_012", c.p012);
    if (c.sco1)
        t->setNum(u"p_sco1", *c.sco1);
    if (c.sco2)
        t->setNum(u"p_sco2", *c.sco2);
    t->setStr(u"p_licno", c.licno);
    t->setStr(u"p_areano", c.areano);
    t->setStr(u"p_cor", c.cor);
    if (c.spc)
        t->setNum(u"spc", *c.spc);
}

// What a user types and ticks on the screen.
struct Boxes
{
    // Typed in small letters, while the screen turns the code into capitals: ab12 is kept as AB12.
    // The practical date likewise lacks its leading zero.
    QString opcd = QStringLiteral("ab12");
    QString batch = QStringLiteral("2");
    QString written = QStringLiteral("115/09/01");
    QString practical = QStringLiteral("115/9/15");
    QString effective = QStringLiteral("115/10/01");
    QString exemptEffective = QStringLiteral("115/10/15");
    bool up01 = true;
    bool up02 = true;
    bool text = false;
};

// Types into a box as a user does: into it, all selected, the text, then Tab out of it.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::TabFocusReason);
    // Keys sent before the focus has arrived would be lost to the box, so this waits for it.
    QTRY_VERIFY(edit->hasFocus());
    edit->selectAll();
    // Typing an empty string sends no key at all and would leave the old text, so the selected
    // text is deleted instead.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

inline void clickOn(QAbstractButton *button)
{
    // Near the left edge, where the indicator is. A check box reacts only on its indicator and
    // label, so the middle of a wide one may be outside both.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Opens "上傳資料檔案" from the menu, fills it in and presses "開始產生".
inline upload::upload *generate(TestApp &app, const Boxes &b)
{
    auto *screen = app.open<upload::upload>(32);
    if (!screen)
        return nullptr;
    typeInto(screen->opcdEdit(), b.opcd);
    typeInto(screen->batchEdit(), b.batch);
    typeInto(screen->writtenDateEdit(), b.written);
    typeInto(screen->practicalDateEdit(), b.practical);
    typeInto(screen->effectiveDateEdit(), b.effective);
    typeInto(screen->exemptEffectiveDateEdit(), b.exemptEffective);
    // A click turns the tick over, so it is made only when the present state differs from the
    // wanted one.
    if (screen->registrationBox()->isChecked() != b.up01)
        clickOn(screen->registrationBox());
    if (screen->resultsBox()->isChecked() != b.up02)
        clickOn(screen->resultsBox());
    clickOn(b.text ? screen->textOption() : screen->dbaseOption());
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);
    return screen;
}

inline QByteArray bytesOf(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace dorvane::testing
