// What the benchmarks share: a desktop that shows nothing, the demo folders they run on and the
// memory figures they read from /proc.
#pragma once

#include "common/seam/desktop.h"
#include "data/database.h"
#include "tools/demodata.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace dorvane::bench {

// Shows nothing and gives the same answer to every question.
class QuietDesktop : public Desktop
{
public:
    explicit QuietDesktop(bool answer = true) : m_answer(answer) {}

    void message(const QString &, MsgIcon, const QString &) override {}
    bool ask(const QString &, MsgIcon, const QString &) override { return m_answer; }
    void browse(Table &, const QString &) override {}
    QString openFile(const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    void showWorkbook(const QString &) override {}
    void showReport(const QString &, std::shared_ptr<const PageModel>, ReportDest,
                    const QString &) override
    {
    }

private:
    bool m_answer;
};

// Keeps what it is handed: the last message and its icon, the last workbook, the pages of the
// last report, and how many workbooks it was shown.
class RecordingDesktop : public QuietDesktop
{
public:
    void message(const QString &text, MsgIcon icon, const QString &) override
    {
        last = text;
        lastIcon = icon;
    }
    void showWorkbook(const QString &path) override
    {
        workbook = path;
        ++workbooks;
    }
    void showReport(const QString &, std::shared_ptr<const PageModel> p, ReportDest,
                    const QString &) override
    {
        pages = std::move(p);
    }

    QString last;
    MsgIcon lastIcon = MsgIcon::Information;
    QString workbook;
    int workbooks = 0;
    std::shared_ptr<const PageModel> pages;
};

// The application a benchmark runs in: Qt Core only; widgets (fonts, pages, screens) on the
// platform the environment names; or widgets on the offscreen platform, which needs no display.
enum class App { Core, Widgets, Offscreen };

// A benchmark program's main: the application, then Google Benchmark's run of the cases the
// command line picks; `first` (a demo folder made before any case is timed) after the
// arguments are read.
int runBenchmarks(int argc, char **argv, App app, const std::function<void()> &first = {});

// The one temporary folder of a benchmark process; everything it makes goes below it.
QTemporaryDir &workDir();

demo::Options demoOptions(int candidates, demo::Stage stage);

// gendemo's data into an open database, with the build's post-code list. Throws as
// demo::fill does.
demo::Report fillDemo(Database &db, const demo::Options &options);

// gendemo's data into dataDir, in this process; a failure ends the benchmark.
void makeDemo(const QString &dataDir, const demo::Options &options);

// The same in a child process, so that the memory the generator took is not counted in this
// one's figures.
void makeDemoApart(const QString &dataDir, const demo::Options &options);

// The demo folder opened as the program opens it, the candidates, trades and schools in memory;
// a failure ends the benchmark.
std::unique_ptr<Database> openDemo(const QString &dataDir);

void copyFiles(const QDir &from, const QDir &to, const QString &pattern);

// The program's spreadsheet templates (*.xlt.json) into an application folder.
void copyTemplates(const QString &appDir);

// The program's layouts (form/*.json) into an application folder.
void copyForms(const QString &appDir);

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; 0 when it cannot be read.
qint64 statusBytes(const char *field);

// Starts the peak (VmHWM) afresh from what the process holds now.
void resetPeak();

// The peak of this process image in KiB. getrusage's ru_maxrss would carry the parent's peak
// over through fork and exec; VmHWM starts afresh with the new image, so it comes first.
long peakKiB();

} // namespace dorvane::bench
