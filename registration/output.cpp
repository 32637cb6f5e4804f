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

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Values worked out from a few raw bytes of a record, by those bytes: an export of many
// candidates meets the same few schools, trades, grades and scores over and over, and each is
// worked out once. A lookup hashes the record's own bytes and copies nothing.
template <class Value> class BytesCache
{
public:
    template <class Make> const Value &get(QByteArrayView key, Make make)
    {
        const QByteArray probe = QByteArray::fromRawData(key.data(), key.size());
        auto it = m_map.constFind(probe);
        if (it == m_map.constEnd())
            it = m_map.insert(QByteArray(key.data(), key.size()), make());
        return *it;
    }

private:
    QHash<QByteArray, Value> m_map;
};

// The text a table's field reads as, into a field of another file: the source's bytes as they
// are when both are Big5 (decoding and encoding again changes only a character with two codes,
// which recode() changes too), else through the text. A character that cannot be written
// throws as setStr() throws.
void copyText(RecordBytes &out, const FieldRef &to, const Row &row, const FieldRef &from, bool big5)
{
    if (big5) {
        QByteArrayView b = row.bytes(from);
        while (!b.isEmpty() && (b.back() == ' ' || b.back() == '\0'))
            b.chop(1);
        char buffer[512];
        const qsizetype n = Big5::recode(b, buffer);
        if (n >= 0) {
            out.setBig5(to, QByteArrayView(buffer, n));
            return;
        }
    }
    out.setStr(to, row.str(from));
}

// A text into a field of the file: a text field takes its Big5 bytes (encoded once per key), a
// number field the number the text spells.
template <class Make>
void putText(RecordBytes &out, const FieldRef &to, BytesCache<QByteArray> &cache,
             QByteArrayView key, Make text)
{
    if (to.type() == 'N')
        out.setNum(to, text().trimmed().toDouble());
    else
        out.setBig5(to, cache.get(key, [&] { return Big5::encode(text()); }));
}

// The candidate's fields the HOMEPAGE file is made from, and the file's own, looked up once.
struct HomepageFields
{
    HomepageFields(const Table &c, const DbfWriter &h)
        : regno(c.ref(u"regno")), p_name(c.ref(u"p_name")), p_id(c.ref(u"p_id")),
          p_bdate(c.ref(u"p_bdate")), p_schno(c.ref(u"p_schno")), p_deptno(c.ref(u"p_deptno")),
          p_deptname(c.ref(u"p_deptname")), p_grade(c.ref(u"p_grade")), p_class(c.ref(u"p_class")),
          p_kindno(c.ref(u"p_kindno")), p_sco1(c.ref(u"p_sco1")), p_sco2(c.ref(u"p_sco2")),
          p_sco(c.ref(u"p_sco")), clano(c.ref(u"clano")), setno(c.ref(u"setno")),
          h_regno(h.ref(u"regno")), h_name(h.ref(u"p_name")), h_id(h.ref(u"p_id")),
          h_yy(h.ref(u"p_yy")), h_mm(h.ref(u"p_mm")), h_dd(h.ref(u"p_dd")),
          h_schname(h.ref(u"p_schname")), h_kindname(h.ref(u"p_kindname")),
          h_sco1(h.ref(u"p_sco1")), h_sco2(h.ref(u"p_sco2")), h_sco(h.ref(u"p_sco")),
          h_clano(h.ref(u"clano")), h_setno(h.ref(u"setno"))
    {
    }
    FieldRef regno, p_name, p_id, p_bdate, p_schno, p_deptno, p_deptname, p_grade, p_class,
        p_kindno, p_sco1, p_sco2, p_sco, clano, setno;
    FieldRef h_regno, h_name, h_id, h_yy, h_mm, h_dd, h_schname, h_kindname, h_sco1, h_sco2, h_sco,
        h_clano, h_setno;
};

// Writes the HOMEPAGE file, one record per candidate in the table's order, straight into the
// file's buffer. Returns the rows written.
int writeHomepage(Database &db, const Table &studata1, const QString &path, const TableDef &def,
                  int candidates, const Progress &progress)
{
    // Written beside the target and renamed into place, so a failure never leaves a
    // half-written file under the published name.
    DbfWriter out(path, def);
    const HomepageFields f(studata1, out);
    const bool big5 = studata1.codePage() == "windows-950";
    NameCache names(db);
    BytesCache<QByteArray> years, months, days, schools, depts, deptNames, grades, classes, kinds,
        written, practical, judgements, setnos;
    BytesCache<bool> noDept;
    QByteArray schname;
    schname.reserve(256);
    char key[16];
    // A score's words depend on the admission number's test type (its first character).
    const auto scoreKey = [&key](char type, QByteArrayView score) {
        const qsizetype n = std::min<qsizetype>(score.size(), sizeof key - 1);
        key[0] = type;
        if (n > 0)
            std::memcpy(key + 1, score.data(), size_t(n));
        return QByteArrayView(key, n + 1);
    };

    int count = 0;
    for (int recno : studata1.select()) {
        RecordBytes &h = out.appendRecord();
        const Row c = studata1.rowAt(recno);
        copyText(h, f.h_regno, c, f.regno, big5);
        copyText(h, f.h_name, c, f.p_name, big5);
        copyText(h, f.h_id, c, f.p_id, big5);
        const QByteArrayView birth = c.bytes(f.p_bdate);
        putText(h, f.h_yy, years, birth, [&] { return homepageYear(c.date(f.p_bdate)); });
        putText(h, f.h_mm, months, birth, [&] { return homepageMonth(c.date(f.p_bdate)); });
        putText(h, f.h_dd, days, birth, [&] { return homepageDay(c.date(f.p_bdate)); });

        // School, department, grade in words and class, encoded part by part (Big5 text
        // encodes piece by piece as it does whole) and cut to the field as a whole.
        const auto encoded = [](const QString &text) { return Big5::encode(text); };
        schname.resize(0);
        schname += schools.get(c.bytes(f.p_schno),
                               [&] { return encoded(names.school(c.str(f.p_schno))); });
        // A blank department code is no code at all: the name typed in stands for it, as in
        // every other class text of the program.
        if (noDept.get(c.bytes(f.p_deptno), [&] { return c.str(f.p_deptno).trimmed().isEmpty(); }))
            schname += deptNames.get(c.bytes(f.p_deptname),
                                     [&] { return encoded(c.str(f.p_deptname).trimmed()); });
        else
            schname += depts.get(c.bytes(f.p_deptno),
                                 [&] { return encoded(names.dept(c.str(f.p_deptno))); });
        schname +=
            grades.get(c.bytes(f.p_grade), [&] { return encoded(NTCONVERT1(c.num(f.p_grade))); });
        schname +=
            classes.get(c.bytes(f.p_class), [&] { return encoded(c.str(f.p_class).trimmed()); });
        h.setBig5(f.h_schname, schname);
        putText(h, f.h_kindname, kinds, c.bytes(f.p_kindno),
                [&] { return names.kind(c.str(f.p_kindno)); });

        const QByteArrayView regno = c.bytes(f.regno);
        const char type = regno.isEmpty() ? ' ' : regno.front();
        putText(h, f.h_sco1, written, scoreKey(type, c.bytes(f.p_sco1)),
                [&] { return homepageWritten(c.str(f.regno), c.num(f.p_sco1)); });
        putText(h, f.h_sco2, practical, scoreKey(type, c.bytes(f.p_sco2)),
                [&] { return homepagePractical(c.str(f.regno), c.integer(f.p_sco2)); });
        putText(h, f.h_sco, judgements, c.bytes(f.p_sco),
                [&] { return homepageJudgement(c.integer(f.p_sco)); });
        copyText(h, f.h_clano, c, f.clano, big5);
        if (f.h_setno.type() == 'N')
            h.setNum(f.h_setno, c.num(f.setno));
        else
            putText(h, f.h_setno, setnos, c.bytes(f.setno), [&] {
                return QString::number(c.num(f.setno), 'f', 0)
                    .rightJustified(f.h_setno.width(), u' ');
            });
        ++count;
        if (progress && count % 2000 == 0)
            progress(count, candidates, {});
    }
    out.commit();
    return count;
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
        count = writeHomepage(db, studata1, path, *def, candidates, progress);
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
