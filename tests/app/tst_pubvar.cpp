/*
 * Drives the Pubvar settings screen through a test application and checks what it displays, saves,
 * discards and reports. Each case builds its own TestApp, opens the screen as number 41 and
 * compares up to three places that must agree: the widgets, the gvararea and gvaryear fields in
 * memory, and the settings file on disk. Values have to be in memory before the screen is opened,
 * since the widgets are checked straight afterwards.
 */
#include "app/dorvane.h"
#include "app/pubvar.h"
#include "app/shell.h"
#include "common/settings.h"
#include "tests/support/accessible.h"
#include "tests/support/testapp.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using dorvane::testing::findAccessible;

namespace {

// An unreadable file and an empty one both give an empty array, so a comparison means something
// only if the file was written beforehand.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPubvar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsThePublicValues()
    {
        TestApp app;
        app.settings().gvararea = 2;
        app.settings().gvaryear = 95;
        auto *opened = app.open<Pubvar>(41);
        QVERIFY(opened);
        Pubvar &screen = *opened;
        QCOMPARE(screen.windowTitle(), u"公用變數設定"_s);
        QCOMPARE(screen.year()->value(), 95);
        QCOMPARE(screen.year()->minimum(), 1);
        QCOMPARE(screen.year()->maximum(), 999);
        QCOMPARE(screen.area()->checkedId(), 2);
        const QStringList names = {u"台北市"_s, u"基北區"_s, u"花東區"_s, u"宜蘭區"_s};
        // Button ids are the area codes and start at 1, while the list starts at 0: code 3 is
        // compared with names.at(2). Only codes 1 and 2 carry the tooltip.
        for (int code = 1; code <= 4; ++code) {
            QAbstractButton *option = screen.area()->button(code);
            QVERIFY(option);
            QCOMPARE(option->text(), names.at(code - 1));
            QCOMPARE(option->toolTip(), code <= 2 ? u"千萬別選錯哦!"_s : QString());
        }
        QCOMPARE(screen.saveButton()->text(), u"儲存(&S)"_s);
        QVERIFY(!screen.findChild<QGroupBox *>()->title().isEmpty());
        QCOMPARE(screen.findChild<QGroupBox *>()->title(), u"[考區]"_s);
    }

    void saveWritesAndCloses()
    {
        TestApp app;
        // Another screen saved its own values in the meantime: they are kept.
        Settings other(app.settings().filePath());
        // Written through a second Settings object, so the screen's save has to preserve entries
        // that came from elsewhere. The key is upper case here and lower case when read back
        // below, which requires lookup to ignore case.
        other.store(u"S_OPCD"_s, u"0105"_s);
        other.store(u"s_date1"_s, u"95/07/01"_s);

        auto *screen = app.open<Pubvar>(41);
        QVERIFY(screen);
        QCOMPARE(app.window().area()->subWindowList().size(), 2); // modeless, in the area
        screen->year()->setFocus();
        QTRY_VERIFY(screen->year()->hasFocus());
        // Selecting the old number makes the typed digits replace it instead of being added to it;
        // Tab then leaves the field and ends the edit.
        screen->year()->selectAll();
        QTest::keyClicks(screen->year(), u"96"_s);
        QTest::keyClick(screen->year(), Qt::Key_Tab);
        QAbstractButton *east = screen->area()->button(3);
        // A radio button reacts only over its indicator and label, so the click lands 8 pixels
        // from the left edge; the centre of a wide button could miss.
        QTest::mouseClick(east, Qt::LeftButton, {}, QPoint(8, east->height() / 2));
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);

        QCOMPARE(app.settings().gvaryear, 96);
        QCOMPARE(app.settings().gvararea, 3);
        // Closing may need the event loop, hence the retrying check, whereas the values in memory
        // must be right as soon as the click returns.
        QTRY_COMPARE(app.window().area()->subWindowList().size(), 1);
        // A fresh object has to load from disk, so these checks can't pass on values held only in
        // memory.
        Settings saved(app.settings().filePath());
        QVERIFY(saved.load());
        QCOMPARE(saved.number(u"s_area"_s), 3);
        QCOMPARE(saved.number(u"s_year"_s), 96);
        QCOMPARE(saved.text(u"s_opcd"_s), u"0105"_s);
        QCOMPARE(saved.text(u"s_date1"_s), u"95/07/01"_s);
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));

        // A restart reads the same values back, and the next pubvar shows them.
        app.restart();
        QCOMPARE(app.settings().gvararea, 3);
        QCOMPARE(app.settings().gvaryear, 96);
        auto *again = app.open<Pubvar>(41);
        QVERIFY(again);
        QCOMPARE(again->area()->checkedId(), 3);
        QCOMPARE(again->year()->value(), 96);
    }

    void closingWithoutSavingChangesNothing()
    {
        TestApp app;
        // Storing both values gives the file known content for the byte comparison; the fields are
        // set as well so the screen starts from the same 2 and 95.
        app.settings().store(u"s_area"_s, 2);
        app.settings().store(u"s_year"_s, 95);
        app.settings().gvararea = 2;
        app.settings().gvaryear = 95;
        const QByteArray before = fileBytes(app.settings().filePath());
        auto *screen = app.open<Pubvar>(41);
        QCOMPARE(app.modeless().size(), 1);
        QVERIFY(screen);
        // Both edits differ from the starting values, so 99 or 4 turning up afterwards would
        // reveal a leak.
        screen->year()->setValue(99);
        screen->area()->button(4)->click();
        app.clickCloseBox(screen);
        QTRY_VERIFY(app.modeless().isEmpty());
        QCOMPARE(app.settings().gvararea, 2);
        QCOMPARE(app.settings().gvaryear, 95);
        QCOMPARE(fileBytes(app.settings().filePath()), before);
    }

    void failedSaveSaysSoAndStaysOpen()
    {
        TestApp app;
        auto *screen = app.open<Pubvar>(41);
        QVERIFY(screen);
        // The settings file's place is taken by a folder: it cannot be replaced.
        QFile::remove(app.settings().filePath());
        // The old file must go first, because mkpath can't create a folder where a file of that
        // name exists.
        QVERIFY(QDir().mkpath(app.settings().filePath()));
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.messages.size(), 1);
        QVERIFY2(app.desktop.lastMessage().text.startsWith(u"無法寫入設定檔 "_s),
                 qPrintable(app.desktop.lastMessage().text));
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(screen->isVisible());
        // The same instance must still be registered under 41, not a reopened copy.
        QCOMPARE(app.screenOf(41), screen);
    }

    void controlsAreFoundByTheirWords()
    {
        TestApp app;
        auto *opened = app.open<Pubvar>(41);
        QVERIFY(opened);
        Pubvar &screen = *opened;
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&screen);
        QAccessibleInterface *year = findAccessible(root, u"[學年度]"_s);
        QVERIFY(year);
        QCOMPARE(year->object(), static_cast<QObject *>(screen.year()));
        // The label's buddy link is what lends its text to the spin box as an accessible name.
        QCOMPARE(screen.findChild<QLabel *>()->buddy(), static_cast<QWidget *>(screen.year()));
        QAccessibleInterface *group = findAccessible(root, u"[考區]"_s);
        QVERIFY(group);
        for (const QString &name : {u"台北市"_s, u"基北區"_s, u"花東區"_s, u"宜蘭區"_s}) {
            // Searching from the group instead of the root also proves that the options sit inside
            // it.
            QAccessibleInterface *option = findAccessible(group, name);
            QVERIFY2(option, qPrintable(name));
            QCOMPARE(option->role(), QAccessible::RadioButton);
        }
        // The accessible name drops the mnemonic ampersand: 儲存(&S) is found as 儲存(S).
        QAccessibleInterface *save = findAccessible(root, u"儲存(S)"_s);
        QVERIFY(save);
        QCOMPARE(save->role(), QAccessible::Button);
    }
};

QTEST_MAIN(TestPubvar)
#include "tst_pubvar.moc"
