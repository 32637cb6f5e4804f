#include "utilities/package.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/error.h"
#include "data/filewriter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::utilities {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A box's path: trimmed, and a relative one taken inside the application folder. So no name
// ever begins with a '-' that the archiver would read as a switch.
QString absolutePath(const QString &appDir, const QString &box)
{
    const QString text = QDir::fromNativeSeparators(box.trimmed());
    return QDir::cleanPath(QFileInfo(text).isAbsolute() ? text : QDir(appDir).filePath(text));
}

// The archiver redraws its percentages with backspaces; a line is what is left on screen.
QStringList screenLines(const QByteArray &output)
{
    QStringList out;
    QString line;
    const QString text = QString::fromLocal8Bit(output);
    for (QChar c : text) {
        if (c == u'\b') {
            if (!line.isEmpty())
                line.chop(1);
        } else if (c == u'\n' || c == u'\r') {
            if (!line.simplified().isEmpty())
                out << line.simplified();
            line.clear();
        } else if (c.unicode() >= 0x20) {
            line += c;
        }
    }
    if (!line.simplified().isEmpty())
        out << line.simplified();
    return out;
}

} // namespace

BackupPlan planBackup(const QString &appDir, const QString &outputBox, const QString &sourcesBox)
{
    if (outputBox.trimmed().isEmpty())
        throw Error(Error::BadValue, u"請輸入輸出檔名"_s);
    if (sourcesBox.trimmed().isEmpty())
        throw Error(Error::BadValue, u"請輸入來源目錄與檔案"_s);
    BackupPlan plan;
    plan.output = absolutePath(appDir, outputBox);
    const QFileInfo output(plan.output);
    if (output.isDir())
        throw Error(Error::BadValue, u"輸出檔名 "_s + native(plan.output) + u" 是一個資料夾"_s);
    if (!output.absoluteDir().exists())
        throw Error(Error::Missing, u"找不到輸出檔案的資料夾 "_s + native(output.absolutePath()));

    // The source box is a folder and a pattern of it ("…/data/*.*"), or a folder alone.
    const QString sources = absolutePath(appDir, sourcesBox);
    QString folder = QFileInfo(sources).path();
    QString pattern = QFileInfo(sources).fileName();
    if (QFileInfo(sources).isDir()) {
        folder = sources;
        pattern = u"*.*"_s;
    }
    if (!QFileInfo(folder).isDir())
        throw Error(Error::Missing, u"找不到來源資料夾 "_s + native(folder));

    plan.program = QStandardPaths::findExecutable(u"arj"_s);
    if (plan.program.isEmpty())
        throw Error(Error::Missing, u"找不到壓縮程式 arj，請先安裝。"_s);

    // Made afresh each time: given an archive that exists, the archiver would ask on a console
    // there is none of whether to update it, and add the new files to the old ones.
    do {
        plan.temporary = plan.output + u'.' +
                         QString::number(QRandomGenerator::global()->generate(), 16) + u".tmp"_s;
    } while (QFileInfo::exists(plan.temporary));

    // Run from the folder above the sources, the entries are named <folder>/<file> (data/…),
    // whatever the application folder is, and the archive unpacks into any installation.
    plan.workingDir = QFileInfo(folder).path();
    const QDir work(plan.workingDir);
    QString source = work.relativeFilePath(folder) + u'/' + pattern;
    if (source.startsWith(u'-'))
        source.prepend(u"./"_s);
    plan.arguments = {u"a"_s, u"-je"_s, plan.temporary, source,
                      // Neither the backup itself (which would double at every run) nor the
                      // copies kept for going back.
                      u"-x"_s + work.relativeFilePath(plan.output),
                      u"-x"_s + work.relativeFilePath(plan.temporary),
                      u"-x"_s + work.relativeFilePath(QDir(folder).filePath(u"snapshots"_s)) +
                          u'/'};
    return plan;
}

BackupResult runBackup(const BackupPlan &plan, const Progress &progress)
{
    // The archiver writes the new archive under the plan's temporary name; it replaces the old
    // backup only once complete, and a run that fails leaves nothing of it behind.
    FileWriter archive(plan.output, u"備份"_s, plan.temporary);
    QProcess arj;
    arj.setProgram(plan.program);
    arj.setArguments(plan.arguments);
    arj.setWorkingDirectory(plan.workingDir);
    arj.setProcessChannelMode(QProcess::MergedChannels);
    arj.setStandardInputFile(QProcess::nullDevice());
    arj.start();
    if (!arj.waitForStarted())
        throw Error(Error::Other, u"無法啟動壓縮程式 "_s + native(plan.program));

    QByteArray output;
    auto collect = [&] {
        output += arj.readAll();
        if (progress) {
            const QStringList lines = screenLines(output.right(4096));
            // The archiver names no total: the lines it printed are all there is to count.
            if (!lines.isEmpty())
                progress(int(output.count('\n')), 0, lines.last());
        }
    };
    while (arj.state() != QProcess::NotRunning) {
        arj.waitForFinished(100);
        collect();
    }
    collect();

    const QStringList lines = screenLines(output);
    const bool crashed = arj.exitStatus() != QProcess::NormalExit;
    const bool made = QFileInfo(plan.temporary).isFile();
    if (crashed || arj.exitCode() != 0 || !made) {
        QString message = crashed ? u"備份失敗：壓縮程式 arj 異常結束。"_s
                          : arj.exitCode() != 0 ? u"備份失敗：壓縮程式 arj 的結束代碼為 "_s +
                                                      QString::number(arj.exitCode()) + u"。"_s
                                                : u"備份失敗：壓縮程式 arj 沒有產生備份檔。"_s;
        if (!lines.isEmpty())
            message += u'\n' + lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join(u'\n');
        if (QFileInfo::exists(plan.output))
            message += u"\n原有的備份 "_s + native(plan.output) + u" 沒有變更。"_s;
        throw Error(Error::Other, message);
    }

    archive.commit();

    BackupResult result;
    result.output = plan.output;
    static const QRegularExpression summary(u"^(\\d+) file\\(s\\)$"_s);
    for (const QString &line : lines) {
        const auto m = summary.match(line);
        if (m.hasMatch())
            result.files = m.captured(1).toInt();
    }
    return result;
}

QString backupDoneMessage(const BackupResult &result)
{
    return u"已完成備份："_s + native(result.output) + u"（"_s + QString::number(result.files) +
           u" 個檔案）"_s;
}

package::package(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_output(new QLineEdit(this)), m_sources(new QLineEdit(this)),
      m_start(new QPushButton(caption(u"開始打包"_s, 'G'), this)), m_status(new QLabel(this)),
      m_busy(new QProgressBar(this))
{
    setObjectName(u"package"_s);
    setWindowTitle(u"資料打包視窗"_s);
    setModal(true);

    auto *helpLabel = new QLabel(u"[說明]"_s, this);
    auto *help = new QLabel(u"「打包功能」會將目前資料庫中所有的資料檔全部壓縮成為一個指定的檔名"
                            u"(預設為pack.exe)，這壓縮的檔案可以寄給系統維護公司作定期檢查，"
                            u"另外還有備份的安全概念"_s,
                            this);
    help->setWordWrap(true);
    help->setFrameShape(QFrame::Panel);
    help->setFrameShadow(QFrame::Sunken);
    help->setMargin(6);
    helpLabel->setBuddy(help);
    help->setAccessibleName(u"[說明]"_s);

    auto *outputLabel = new QLabel(u"[輸出檔名]"_s, this);
    m_output->setText(native(QDir(ctx.appDir).filePath(u"data/pack.exe"_s)));
    bindLabel(outputLabel, m_output);
    auto *sourcesLabel = new QLabel(u"[來源目錄與檔案]"_s, this);
    m_sources->setText(native(QDir(ctx.appDir).filePath(u"data/*.*"_s)));
    bindLabel(sourcesLabel, m_sources);
    m_output->setMinimumWidth(m_output->fontMetrics().horizontalAdvance(QString(44, u'0')));
    // A wrapped label is laid out for a width of its own guess; it is given the height its
    // text takes at the width of the boxes under it, so no line is cut off.
    {
        const int margins = 2 * (help->margin() + help->frameWidth()) + 2;
        const QRect text = help->fontMetrics().boundingRect(
            QRect(0, 0, m_output->minimumWidth() - margins, 10000), Qt::TextWordWrap, help->text());
        help->setMinimumHeight(text.height() + margins);
        help->setMinimumWidth(m_output->minimumWidth());
    }

    m_status->setAccessibleName(u"狀態"_s);
    m_busy->setRange(0, 0); // working, for as long as it takes
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(m_status->fontMetrics().height());
    m_busy->hide();

    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &package::start);

    auto *grid = new QGridLayout;
    grid->addWidget(helpLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(help, 0, 1);
    grid->addWidget(outputLabel, 1, 0);
    grid->addWidget(m_output, 1, 1);
    grid->addWidget(sourcesLabel, 2, 0);
    grid->addWidget(m_sources, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_busy);
    bottom->addWidget(m_start);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
}

void package::start()
{
    m_start->setEnabled(false);
    m_busy->show();
    m_status->setText(u"打包中…"_s);
    BackupResult result;
    const bool done = guarded(m_ctx.desktop, [&] {
        const BackupPlan plan = planBackup(m_ctx.appDir, m_output->text(), m_sources->text());
        result = runBackup(plan, [this](int, int, const QString &line) {
            m_status->setText(u"打包中…"_s + line);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    m_busy->hide();
    m_status->clear();
    m_start->setEnabled(true);
    if (!done)
        return;
    m_ctx.desktop.info(backupDoneMessage(result));
    accept();
}

void openpackage(AppContext &ctx)
{
    package screen(ctx, ctx.parent);
    screen.exec();
}

} // namespace dorvane::utilities
