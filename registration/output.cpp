#include "registration/output.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/output/exporttarget.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/schema.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

// Code-to-name lookups done once per code: an export of many candidates meets the same few
// schools, departments and trades over and over.
class NameCache
{
public:
    explicit NameCache(Database &db) : m_db(db) {}

    QString school(const QString &code) { return lookup(m_schools, code, &fdschByCode); }
    QString dept(const QString &code) { return lookup(m_depts, code, &fddeptByCode); }
    QString kind(const QString &code) { return lookup(m_kinds, code, &fdkindByCode); }

private:
    using Fn = QString (*)(Database &, const QString &);
    static QString fdschByCode(Database &db, const QString &c) { return fdsch(db, c); }
    static QString fddeptByCode(Database &db, const QString &c) { return fddept(db, c); }
    static QString fdkindByCode(Database &db, const QString &c) { return fdkind(db, c); }

    QString lookup(QHash<QString, QString> &cache, const QString &code, Fn fn)
    {
        auto it = cache.constFind(code);
        if (it != cache.constEnd())
            return *it;
        const QString name = fn(m_db, code).trimmed();
        cache.insert(code, name);
        return name;
    }

    Database &m_db;
    QHash<QString, QString> m_schools, m_depts, m_kinds;
};

void setText(Table &t, QStringView field, const QString &text)
{
    const FieldDef &def = t.field(field);
    if (def.type == 'N')
        t.setNum(field, text.trimmed().toDouble());
    else
        t.setStr(field, text);
}

void setCount(Table &t, QStringView field, double value)
{
    const FieldDef &def = t.field(field);
    if (def.type == 'N')
        t.setNum(field, value);
    else
        t.setStr(field, QString::number(value, 'f', 0).rightJustified(def.width, u' '));
}

} // namespace

QString outputPath(const QString &name, OutputFormat format)
{
    return name + (format == OutputFormat::Excel ? u".xlsx"_s : u".dbf"_s);
}

QString homepageWritten(const QString &regno, double sco1)
{
    if (regno.startsWith(u'2'))
        return u"免學科"_s;
    if (sco1 < 0)
        return u"缺考"_s;
    if (sco1 != std::floor(sco1))
        return Dbf::numberText(sco1, 1).rightJustified(4, u' ');
    return QString::number(sco1, 'f', 0).rightJustified(3, u' ');
}

QString homepagePractical(const QString &regno, int sco2)
{
    if (regno.startsWith(u'1'))
        return u"免術科"_s;
    const QString name = practicalResultName(sco2);
    return name.isEmpty() ? u"尚未測驗"_s : name;
}

QString homepageJudgement(int sco)
{
    if (sco == 3)
        return u"缺考"_s;
    const QString name = judgementName(sco);
    return name.isEmpty() ? u"尚未評定"_s : name;
}

QString homepageYear(const QDate &birth)
{
    if (!birth.isValid())
        return {};
    return QString::number(RocDate::rocYear(birth)).rightJustified(2, u'0');
}

QString homepageMonth(const QDate &birth)
{
    return birth.isValid() ? QString::number(birth.month()).rightJustified(2, u'0') : QString();
}

QString homepageDay(const QDate &birth)
{
    return birth.isValid() ? QString::number(birth.day()).rightJustified(2, u'0') : QString();
}

QString exportCandidateFile(Database &db, Desktop &desktop, Table &studata1,
                            const OutputOptions &options, const Progress &progress)
{
    // The whole table goes out, whatever a screen had filtered.
    studata1.clearFilter();
    const int candidates = studata1.count();
    const QString name = options.name.trimmed();
    if (name.isEmpty())
        return {};

    studata1.setOrder(u"regno"_s);
    const QString path = outputPath(name, options.format);
    if (options.format != OutputFormat::Excel)
        refuseDatabaseTable(db, path);
    int count = candidates;
    switch (options.format) {
    case OutputFormat::Dbf:
        studata1.copyToDbf(path);
        break;
    case OutputFormat::Excel:
        saveTableWorkbook(studata1, path);
        break;
    case OutputFormat::Homepage: {
        const TableDef *def = findTableDef(u"homepage"_s);
        if (!def)
            throw Error(Error::Other, u"找不到 homepage 資料表的結構"_s);
        NameCache names(db);
        int done = 0;
        count = 0;
        // The table layer writes the copy beside the target and renames it into place, so a
        // failure never leaves a half-written file under the published name.
        studata1.copyToDbf(path, *def, [&](const Row &c, Table &h) {
            const QString regno = c.str(u"regno");
            const QDate birth = c.date(u"p_bdate");
            h.setStr(u"regno", regno);
            h.setStr(u"p_name", c.str(u"p_name"));
            h.setStr(u"p_id", c.str(u"p_id"));
            setText(h, u"p_yy", homepageYear(birth));
            setText(h, u"p_mm", homepageMonth(birth));
            setText(h, u"p_dd", homepageDay(birth));
            // A blank department code is no code at all: the name typed in stands for it, as
            // in every other class text of the program.
            const QString deptNo = c.str(u"p_deptno");
            const QString dept =
                deptNo.trimmed().isEmpty() ? c.str(u"p_deptname").trimmed() : names.dept(deptNo);
            h.setStr(u"p_schname", names.school(c.str(u"p_schno")) + dept +
                                       NTCONVERT1(c.num(u"p_grade")) + c.str(u"p_class").trimmed());
            h.setStr(u"p_kindname", names.kind(c.str(u"p_kindno")));
            h.setStr(u"p_sco1", homepageWritten(regno, c.num(u"p_sco1")));
            h.setStr(u"p_sco2", homepagePractical(regno, c.integer(u"p_sco2")));
            h.setStr(u"p_sco", homepageJudgement(c.integer(u"p_sco")));
            h.setStr(u"clano", c.str(u"clano"));
            setCount(h, u"setno", c.num(u"setno"));
            ++count;
            if (progress && ++done % 2000 == 0)
                progress(done, candidates, {});
        });
        break;
    }
    }
    if (progress)
        progress(candidates, candidates, {});
    if (options.format == OutputFormat::Excel)
        desktop.showWorkbook(path);
    desktop.info(u"共轉出"_s + rjust(count, 5) + u"筆資料"_s);
    if (options.clearAfter && desktop.ask(u"確定要清除主檔"_s)) {
        // Every candidate gone at once: the step keeps a copy to go back to, as every bulk step.
        BulkChange bulk(u"清除主檔"_s, {&studata1});
        studata1.zap();
        bulk.finish(candidates);
    }
    return path;
}

output::output(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    m_studata1 = m_ctx.db.openExclusive(u"studata1"_s);

    setWindowTitle(u"輸出報名資料檔視窗"_s);
    setObjectName(u"output"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(u"[輸出檔名]"_s);
    m_name = new QLineEdit(m_ctx.path(u"DATA1"_s));
    m_name->setToolTip(u"來源檔案路徑名稱"_s);
    m_name->setAccessibleName(u"[輸出檔名]"_s);
    m_name->setMinimumWidth(380);
    nameLabel->setBuddy(m_name);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow);

    auto *middle = new QHBoxLayout;
    auto *formats = new QGroupBox;
    auto *formatLayout = new QVBoxLayout(formats);
    m_dbf = new QRadioButton(u"資料庫格式"_s);
    m_excel = new QRadioButton(u"MS-EXCEL"_s);
    m_homepage = new QRadioButton(u"HOMEPAGE"_s);
    auto *group = new QButtonGroup(this);
    for (QRadioButton *r : {m_dbf, m_excel, m_homepage}) {
        group->addButton(r);
        formatLayout->addWidget(r);
    }
    m_dbf->setChecked(true);
    middle->addWidget(formats);
    auto *right = new QVBoxLayout;
    m_clear = new QCheckBox(u"轉出後清除"_s);
    right->addWidget(m_clear);
    auto *explain =
        new QLabel(u"本功能會依<輸出檔名>設定的檔案名稱，將目前的考生基本資料(含成績)檔"
                   u"資料轉出至指定的檔中，而這個輸出檔是可以指定輸出的格式(DBF 或 XLS)"_s);
    explain->setTextFormat(Qt::PlainText);
    explain->setWordWrap(true);
    explain->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    right->addWidget(explain, 1);
    middle->addLayout(right, 1);
    layout->addLayout(middle);

    m_status = new QLabel;
    m_status->setAccessibleName(u"狀態"_s);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(u"開始轉出(&T)"_s);
    m_start->setToolTip(u"開始執行合併檔案"_s);
    m_view = new QPushButton(u"檢視內容(&L)"_s);
    m_view->setToolTip(u"流覽來源檔案內容"_s);
    m_exit = new QPushButton(u"結束作業(&X)"_s);
    m_exit->setToolTip(u"結束目前工作回到建檔工作"_s);
    for (QPushButton *b : {m_start, m_view, m_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, &output::start);
    connect(m_view, &QPushButton::clicked, this, &output::view);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
}

output::~output() = default;

OutputOptions output::options() const
{
    OutputOptions o;
    // A bare name, as DATA2, is a file of the application folder, not of whatever folder the
    // program was started from.
    o.name = m_name->text().trimmed();
    if (!o.name.isEmpty())
        o.name = QDir(m_ctx.appDir).absoluteFilePath(o.name);
    o.format = m_excel->isChecked()      ? OutputFormat::Excel
               : m_homepage->isChecked() ? OutputFormat::Homepage
                                         : OutputFormat::Dbf;
    o.clearAfter = m_clear->isChecked();
    return o;
}

void output::start()
{
    guarded(m_ctx.desktop, [this] {
        exportCandidateFile(m_ctx.db, m_ctx.desktop, *m_studata1, options(),
                            [this](int done, int, const QString &) {
                                m_status->setText(u"第 "_s + QString::number(done) +
                                                  u" 筆資料處理中 .."_s);
                                m_status->repaint();
                            });
    });
    m_status->clear();
}

void output::view()
{
    guarded(m_ctx.desktop, [this] {
        QString path = m_name->text().trimmed();
        if (path.isEmpty())
            return;
        path = QDir(m_ctx.appDir).absoluteFilePath(path);
        if (!path.endsWith(u".dbf"_s, Qt::CaseInsensitive))
            path += u".dbf"_s;
        std::unique_ptr<Table> table = openOutsideTable(m_ctx.desktop, path);
        m_ctx.desktop.browse(*table, path);
    });
}

void output::done(int result)
{
    m_studata1.reset();
    QDialog::done(result);
}

void openoutput(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        output screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::registration
