/*
 * Runs a Google Benchmark program inside a Qt application and gives it demo folders to work on and
 * memory figures to report. Demo data is generated into a folder, by this process or by a forked
 * child, and opened from there. A data error on the way is printed to stderr and ends the process
 * with status 1, so no case is timed on half-made data.
 */
#include "bench/support/demofolder.h"

#include "common/installation.h"
#include "data/error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dorvane::bench {

int runBenchmarks(int argc, char **argv, App app, const std::function<void()> &first)
{
    // Qt picks its platform plugin while the QApplication is built, so the variable has to be set
    // before that.
    if (app == App::Offscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> qt;
    if (app == App::Core)
        qt = std::make_unique<QCoreApplication>(argc, argv);
    else
        qt = std::make_unique<QApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (first)
        first();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

QTemporaryDir &workDir()
{
    // Made on the first call and removed with its contents at normal exit, std::exit included.
    static QTemporaryDir dir;
    return dir;
}

demo::Options demoOptions(int candidates, demo::Stage stage)
{
    demo::Options o;
    o.candidates = candidates;
    o.stage = stage;
    return o;
}

demo::Report fillDemo(Database &db, const demo::Options &options)
{
    return demo::fill(db, demo::loadZipCsv(QStringLiteral(DORVANE_ZIP_CSV)), options);
}

void makeDemo(const QString &dataDir, const demo::Options &options)
{
    try {
        Database db(dataDir);
        fillDemo(db, options);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

void makeDemoApart(const QString &dataDir, const demo::Options &options)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child leaves by _exit, which runs no static destructors; with exit it would delete a
    // workDir() folder the parent still uses.
    if (pid == 0) {
        int rc = 0;
        try {
            Database db(dataDir);
            fillDemo(db, options);
        } catch (const Error &e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
        ::_exit(rc);
    }
    int status = 0;
    // A child killed by a signal has no exit status to read, so WIFEXITED is tested before
    // WEXITSTATUS.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "demo data for %d candidates could not be made\n", options.candidates);
        std::exit(1);
    }
}

std::unique_ptr<Database> openDemo(const QString &dataDir)
{
    try {
        auto db = std::make_unique<Database>(dataDir);
        db->open(u"studata1"_s);
        db->open(u"kind"_s);
        db->open(u"schno"_s);
        return db;
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

// Takes the files directly in `from`, not its subfolders. QFile::copy does not overwrite, so a
// file already in `to` stays as it is.
void copyFiles(const QDir &from, const QDir &to, const QString &pattern)
{
    to.mkpath(u"."_s);
    for (const QString &f : from.entryList({pattern}, QDir::Files))
        QFile::copy(from.filePath(f), to.filePath(f));
}

void copyTemplates(const QString &appDir)
{
    copyFiles(QDir(programTemplatesDir()), QDir(appDir), u"*.xlt.json"_s);
}

void copyForms(const QString &appDir)
{
    const QDir templates(programTemplatesDir());
    copyFiles(QDir(templates.filePath(u"form"_s)), QDir(QDir(appDir).filePath(u"form"_s)),
              u"*.json"_s);
}

qint64 statusBytes(const char *field)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM: 2048 kB" loses its name and padding, is cut at the space to 2048 and
    // gives 2097152 bytes.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    }
    return 0;
}

void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

long peakKiB()
{
    // Zero means the field could not be read; ru_maxrss then stands in, which Linux already gives
    // in KiB.
    if (const qint64 peak = statusBytes("VmHWM:"))
        return long(peak / 1024);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace dorvane::bench
