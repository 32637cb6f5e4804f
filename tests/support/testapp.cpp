#include "tests/support/testapp.h"

#include "data/database.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace dorvane {

TestApp::TestApp(Options options) : m_options(options)
{
    appDir = QDir(m_tmp.path()).filePath(u"dorvane"_s);
    start();
}

TestApp::~TestApp()
{
    closeModeless();
    m_ctx.reset();
    m_session.reset();
}

void TestApp::start()
{
    StartOptions opts;
    if (!m_options.templates)
        opts.templatesDir.clear();
    opts.fillZip = m_options.fillZip;
    m_session = startSession(appDir, opts);
    m_ctx = std::make_unique<AppContext>(
        AppContext{*m_session->db, desktop, m_session->settings, appDir, nullptr, {}});
    m_ctx->showModeless = [this](QWidget *screen) {
        screen->setAttribute(Qt::WA_DeleteOnClose);
        modeless.append(screen);
        screen->show();
    };
}

Database &TestApp::db() const
{
    return *m_session->db;
}

Settings &TestApp::settings() const
{
    return m_session->settings;
}

QString TestApp::path(const QString &relative) const
{
    return QDir(appDir).filePath(relative);
}

void TestApp::closeModeless()
{
    for (const QPointer<QWidget> &w : std::as_const(modeless))
        delete w.data();
    modeless.clear();
}

void TestApp::restart()
{
    closeModeless();
    m_ctx.reset();
    m_session.reset();
    start();
}

} // namespace dorvane
