#pragma once

#include "app/startup.h"
#include "common/context.h"
#include "tests/support/scripteddesktop.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace dorvane {

class Database;
class Settings;

// A fresh application folder in a temporary directory, started as the program starts it
// (folders, settings with area 1 and the current academic year, every table empty, the
// templates and layouts of the build), with a ScriptedDesktop and the AppContext screens get.
//
//     TestApp app;                          // or TestApp app({.fillZip = true});
//     auto stu = app.db().open(u"studata1"_s);
//     stu->appendBlank(); stu->setStr(u"p_name"_s, u"王小明"_s);
//     app.desktop.expectQuestion(u"…"_s, true);
//     runJob(app.ctx, options);
//     QCOMPARE(app.desktop.lastMessage().text, u"…"_s);
//     QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
//
// Files a test writes go under app.appDir (app.path(u"data/x.dbf"_s)); nothing outside the
// temporary directory is touched. Modeless screens shown through ctx.showModeless are
// top-level widgets here, kept in app.modeless and deleted before the database closes.
class TestApp
{
public:
    struct Options
    {
        bool fillZip = false;  // the postal-area table from the build's zip.csv
        bool templates = true; // copy the build's templates and layouts
    };

    TestApp() : TestApp(Options{}) {}
    explicit TestApp(Options options);
    ~TestApp();
    TestApp(const TestApp &) = delete;
    TestApp &operator=(const TestApp &) = delete;

    bool isValid() const { return m_session != nullptr; }

    QString appDir;
    ScriptedDesktop desktop;

    Database &db() const;
    Settings &settings() const;
    AppContext &ctx() const { return *m_ctx; }
    Session &session() const { return *m_session; } // for running the shell on this folder
    QString path(const QString &relative) const;

    // Screens shown modeless through ctx().showModeless (still alive ones).
    QList<QPointer<QWidget>> modeless;
    void closeModeless();

    // Ends the session (tables closed, lock released) and starts a new one on the same folder,
    // as a restart of the program does. ctx() and db() are new objects afterwards.
    void restart();

private:
    void start();

    QTemporaryDir m_tmp;
    Options m_options;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<AppContext> m_ctx;
};

} // namespace dorvane
