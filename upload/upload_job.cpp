/*
 * Checks the candidates in studata1 and turns them into the up01 and up02 files, as dBASE tables
 * or delimited text. runUpload drives the run: dateRefusal stops it on a malformed date,
 * checkUpload collects the problems, the user decides about them, and generateUpload has writeOne
 * fill the work tables up001 and up002 and put the output in place. Checking and generating both
 * read the code tables and the candidate list for themselves, so the options are what they share.
 * generateUpload tests no date itself, so dateRefusal has to pass them first.
 */
#include "upload/upload_job.h"

#include "common/nationalid.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/filewriter.h"
#include "data/rocdate.h"
#include "data/schema.h"
#include "data/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace dorvane::upload {

namespace {

// Rows between two progress reports. With 4500 rows the loops report at 0, 2000 and 4000, and a
// closing call with the total follows.
constexpr int progressStep = 2000;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// fillHead copies k5 into prf and turns uni into egr: 1 gives "4", any other value "3".
struct Trade
{
    QString k5;
    int uni = 0;
};

// level goes out in the edu field, while name serves the problem list of the check.
struct School
{
    QString level;
    QString name;
};

// The code tables read once, by code, instead of one seek per candidate. Of two rows with the
// same code the first in code order counts, as a seek finds it; a blank code is never found.
struct Lookups
{
    // Both hashes are filled in the constructor and not changed afterwards, which keeps the
    // pointers that trade() and school() hand out valid for as long as the Lookups object lives.
    QHash<QString, Trade> trades;
    QHash<QString, School> schools;

    explicit Lookups(Database &db)
    {
        std::shared_ptr<Table> kind = db.open(u"kind"_s);
        for (int recno : kind->keyRange(u"no"_s, {}, {})) {
            if (kind->isDeleted(recno))
                continue;
            const Row r = kind->rowAt(recno);
            const QString code = r.str(u"k_no");
            // insert would replace an earlier entry, so the contains test is what lets the first
            // row win. Deleted rows were skipped before it and cannot hide a live row with the
            // same code.
            if (!code.isEmpty() && !trades.contains(code))
                trades.insert(code, {r.str(u"k_5"), r.integer(u"uni")});
        }
        std::shared_ptr<Table> schno = db.open(u"schno"_s);
        for (int recno : schno->keyRange(u"no"_s, {}, {})) {
            if (schno->isDeleted(recno))
                continue;
            const Row r = schno->rowAt(recno);
            const QString code = r.str(u"no");
            if (!code.isEmpty() && !schools.contains(code))
                schools.insert(code, {r.str(u"level"), r.str(u"name")});
        }
    }

    // Null stands for an unknown code. fillHead then writes question marks and checkUpload records
    // a problem, so a caller must test the pointer before using it.
    const Trade *trade(const QString &code) const
    {
        auto it = trades.constFind(code);
        return it == trades.constEnd() ? nullptr : &*it;
    }
    const School *school(const QString &code) const
    {
        auto it = schools.constFind(code);
        return it == schools.constEnd() ? nullptr : &*it;
    }
};

// Every candidate in admission-number order, whatever filter a screen left on the table.
QList<int> candidatesByRegno(const Table &studata1)
{
    QList<int> out;
    const QList<int> all = studata1.keyRange(u"regno"_s, {}, {});
    out.reserve(all.size());
    for (int recno : all) {
        // Deleted rows are dropped here, so the size of the list is also the number of rows
        // written and the total the progress counts to.
        if (!studata1.isDeleted(recno))
            out.append(recno);
    }
    return out;
}

// A p_012 of 3 exempts from the written test, 2 from the practical and 4 from both; other values
// exempt from neither. fillHead writes the same three cases as A, B and C.
bool writtenExempt(int p012)
{
    return p012 == 3 || p012 == 4;
}

// Besides the practical result this decides which effective date a licence gets: 2 and 4 take the
// exempt one.
bool practicalExempt(int p012)
{
    return p012 == 2 || p012 == 4;
}

// A folder standing where a file is to go, refused before anything is written, so that no
// other file of the run is replaced before the one that cannot be.
void refuseFolder(const QString &target)
{
    // A path that does not exist yet is no folder, so a first run passes.
    if (QFileInfo(target).isDir())
        FileWriter(target).fail(u"已有同名的資料夾"_s);
}

// A file copied whole into the target's place.
void copyInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(Error::Unreadable, u"無法讀取檔案 "_s + native(source));
    FileWriter out(target);
    for (;;) {
        // An empty chunk means the end of the file or a failed read. The error test after the loop
        // tells the two apart, and it stands before commit so that half a copy does not replace
        // the target.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        out.write(chunk);
    }
    if (in.error() != QFileDevice::NoError)
        throw Error(Error::Unreadable, u"無法讀取檔案 "_s + native(source));
    out.commit();
}

// One record of a work table as a line of the delimited text: text in double quotes without
// its trailing blanks (a quote inside doubled), numbers without their leading blanks, an empty
// number as nothing at all. The record's bytes are Big5 already; neither a blank nor a quote
// can be the second byte of a Big5 character, so trimming and doubling work on the bytes.
void appendLine(QByteArray &line, const Table &row, const QList<FieldDef> &fields)
{
    for (int i = 0; i < int(fields.size()); ++i) {
        if (i > 0)
            line += ',';
        // Record 1 is the row just filled: writeOne passes the table that appendBlank returned and
        // builds the line before asking for the next row.
        const QByteArray raw = row.rawField(1, i);
        if (fields.at(i).type == 'C') {
            QByteArrayView text(raw);
            // A field of nothing but blanks shrinks to nothing and goes out as two quotes.
            while (!text.isEmpty() && text.back() == ' ')
                text.chop(1);
            line += '"';
            // Each turn copies up to and including the next quote, adds a second one and goes on
            // behind it: 5" x 7" becomes 5"" x 7"". What follows the last quote is added after the
            // loop.
            for (qsizetype quote; (quote = text.indexOf('"')) >= 0; text = text.sliced(quote + 1)) {
                line += text.first(quote + 1);
                line += '"';
            }
            line += text;
            line += '"';
        } else {
            line += raw.trimmed();
        }
    }
    line += "\r\n";
}

// The candidate's fields the run reads, resolved once for every row.
struct CandidateFields
{
    explicit CandidateFields(const Table &t)
        : p_kindno(t.ref(u"p_kindno")), p_012(t.ref(u"p_012")), regno(t.ref(u"regno")),
          p_id(t.ref(u"p_id")), p_name(t.ref(u"p_name")), p_bdate(t.ref(u"p_bdate")),
          p_schno(t.ref(u"p_schno")), spc(t.ref(u"spc")), p_cor(t.ref(u"p_cor")),
          p_sco1(t.ref(u"p_sco1")), p_sco2(t.ref(u"p_sco2")), p_licno(t.ref(u"p_licno")),
          p_areano(t.ref(u"p_areano")), p_zip(t.ref(u"p_zip")), p_add(t.ref(u"p_add"))
    {
    }
    FieldRef p_kindno, p_012, regno, p_id, p_name, p_bdate, p_schno, spc, p_cor, p_sco1, p_sco2,
        p_licno, p_areano, p_zip, p_add;
};

// Fields 1 to 18 of a work table, resolved once for every row written.
struct HeadFields
{
    explicit HeadFields(const DbfWriter &t)
        : examkind(t.ref(u"examkind")), opcd(t.ref(u"opcd")), yr(t.ref(u"yr")), stp(t.ref(u"stp")),
          prf(t.ref(u"prf")), egr(t.ref(u"egr")), dstng(t.ref(u"dstng")), aeno(t.ref(u"aeno")),
          idno(t.ref(u"idno")), sex(t.ref(u"sex")), name(t.ref(u"name")), birdte(t.ref(u"birdte")),
          edu(t.ref(u"edu")), edusts(t.ref(u"edusts")), weakid(t.ref(u"weakid")),
          wrexdt(t.ref(u"wrexdt")), apmark(t.ref(u"apmark"))
    {
    }
    FieldRef examkind, opcd, yr, stp, prf, egr, dstng, aeno, idno, sex, name, birdte, edu, edusts,
        weakid, wrexdt, apmark;
};

// Fields 19 to 44 of up002.
struct ResultFields
{
    explicit ResultFields(const DbfWriter &t)
        : opexdt(t.ref(u"opexdt")), wrsc(t.ref(u"wrsc")), wrpass(t.ref(u"wrpass")),
          oppass(t.ref(u"oppass")), techdyn(t.ref(u"techdyn")), crditno(t.ref(u"crditno")),
          zoneno(t.ref(u"zoneno")), viliddate(t.ref(u"viliddate")), czip(t.ref(u"czip")),
          cadr(t.ref(u"cadr")), fzip(t.ref(u"fzip")), fadr(t.ref(u"fadr"))
    {
    }
    FieldRef opexdt, wrsc, wrpass, oppass, techdyn, crditno, zoneno, viliddate, czip, cadr, fzip,
        fadr;
};

// The values every row of one run shares.
struct RunValues
{
    QString opcd;
    QString batch;
    QString year;
    // The four dates are already in the form sevenDate gives, so the fill functions copy them as
    // they are.
    QString written;
    QString practical;
    QString effective;
    QString exemptEffective;
};

// Fields 1 to 18, common to both work tables.
void fillHead(Table &out, const HeadFields &o, const Row &c, const CandidateFields &f,
              const RunValues &run, const Lookups &lookups, bool up01)
{
    out.setStr(o.examkind, u"3"_s);
    out.setStr(o.opcd, run.opcd);
    out.setStr(o.yr, run.year);
    out.setStr(o.stp, run.batch);
    const Trade *trade = lookups.trade(c.str(f.p_kindno));
    // An unknown trade does not drop the row. It goes out with question marks in prf and egr, the
    // case checkUpload counts as TradeMissing.
    out.setStr(o.prf, trade ? trade->k5 : u"?????"_s);
    out.setStr(o.egr, !trade ? u"?"_s : trade->uni == 1 ? u"4"_s : u"3"_s);
    // Any other p_012 leaves dstng blank, as appendBlank made it.
    switch (c.integer(f.p_012)) {
    case 2:
        out.setStr(o.dstng, u"B"_s);
        break;
    case 3:
        out.setStr(o.dstng, u"A"_s);
        break;
    case 4:
        out.setStr(o.dstng, u"C"_s);
        break;
    default:
        break;
    }
    out.setStr(o.aeno, c.str(f.regno));
    const QString id = c.str(f.p_id);
    out.setStr(o.idno, id);
    // The sex is the second character of the id: one that begins with F2 gives 2. An id shorter
    // than two characters gives an empty text.
    out.setStr(o.sex, id.mid(1, 1));
    out.setStr(o.name, c.str(f.p_name));
    // A missing birth date gives an empty text here and goes out as 0; checkUpload counts it as
    // BirthDateBlank.
    const QString born = RocDate::seven(c.date(f.p_bdate));
    out.setStr(o.birdte, born.isEmpty() ? u"0"_s : born);
    const School *school = lookups.school(c.str(f.p_schno));
    out.setStr(o.edu, school ? school->level : u"??"_s);
    out.setStr(o.edusts, u"3"_s);
    // 0 is the candidate without a special status, as an empty field is.
    if (const int spc = c.integer(f.spc); spc != 0)
        out.setStr(o.weakid, QString::number(spc));
    out.setStr(o.wrexdt, run.written);
    // In up002 apmark stays blank whatever p_cor holds.
    if (up01) {
        // The import turns a numeric division 4 into D (實技); older rows may still hold the 4.
        const QString cor = c.str(f.p_cor);
        if (cor == u"D"_s || cor == u"4"_s)
            out.setStr(o.apmark, u"Y"_s);
    }
}

// Fields 19 to 44 of up002.
void fillResults(Table &out, const ResultFields &o, const Row &c, const CandidateFields &f,
                 const RunValues &run)
{
    const int p012 = c.integer(f.p_012);
    out.setStr(o.opexdt, run.practical);
    // A blank score leaves wrsc blank instead of writing a number the candidate does not have.
    const bool noWritten = c.isBlank(f.p_sco1);
    const double written = c.num(f.p_sco1);
    if (!noWritten)
        out.setNum(o.wrsc, written);
    // The order of the tests matters. The exemption comes first and gives 0 whatever the score; a
    // negative score must be caught before the pass mark, or it would count as a plain fail. So -1
    // gives 3, 60 gives 1 and 59.5 gives 2.
    QString wrpass;
    if (writtenExempt(p012))
        wrpass = u"0"_s;
    else if (written < 0)
        wrpass = u"3"_s;
    else if (written >= 60)
        wrpass = u"1"_s;
    else
        wrpass = u"2"_s;
    out.setStr(o.wrpass, wrpass);

    // The question mark stays when the result is blank or outside 1 to 3, the same rows
    // checkUpload counts as PracticalResultMissing. An exempt candidate gets 0 even when a result
    // is stored.
    QString oppass = u"?"_s;
    if (practicalExempt(p012)) {
        oppass = u"0"_s;
    } else if (!c.isBlank(f.p_sco2)) {
        switch (c.integer(f.p_sco2)) {
        case 1:
            oppass = u"1"_s;
            break;
        case 2:
            oppass = u"2"_s;
            break;
        case 3:
            oppass = u"3"_s;
            break;
        default:
            break;
        }
    }
    out.setStr(o.oppass, oppass);

    const QString licno = c.str(f.p_licno);
    // The trimmed copy only answers whether there is a number. The cut below works on licno as it
    // was read, because leading blanks count as positions.
    const bool numbered = !licno.trimmed().isEmpty();
    out.setStr(o.techdyn, numbered ? u"1"_s : u"2"_s);
    if (numbered) {
        out.setStr(o.crditno, Big5::mid(licno, 4, 6));
        out.setStr(o.zoneno, Big5::mid(c.str(f.p_areano), 3, 6));
        // checkUpload makes the same choice when it decides which of the two effective dates the
        // run needs, so the two must change together.
        out.setStr(o.viliddate, practicalExempt(p012) ? run.exemptEffective : run.effective);
    }
    const QString zip = c.str(f.p_zip);
    const QString address = c.str(f.p_add);
    out.setStr(o.czip, zip);
    out.setStr(o.cadr, address);
    out.setStr(o.fzip, zip);
    out.setStr(o.fadr, address);
}

// One output file with the work table it is made from. results switches fillResults on, and its
// opposite tells fillHead that the row is for up01.
struct Target
{
    QString work;   // up001 / up002
    QString output; // up01 / up02
    bool results = false;
};

// Fills one work table from the candidates and writes its output file.
void writeOne(Database &db, const Target &target, const QList<int> &candidates,
              const Table &studata1, const RunValues &run, const Lookups &lookups,
              UploadFormat format, const Progress &progress)
{
    const TableDef *def = findTableDef(target.work);
    const QString workPath = db.pathOf(target.work);
    const QString textPath = QDir(db.dataDir()).filePath(target.output + u".txt"_s);
    const QString dbfPath = db.pathOf(target.output);

    DbfWriter work(workPath, *def);
    std::unique_ptr<FileWriter> text;
    // Looks at the one path this format will write. It stands before the loop and work.commit(),
    // so a folder in the way ends the run while this target's work table of the last run is still
    // in place.
    refuseFolder(format == UploadFormat::Text ? textPath : dbfPath);
    // From here on a null text means the dBASE format.
    if (format == UploadFormat::Text)
        text = std::make_unique<FileWriter>(textPath);

    const CandidateFields in(studata1);
    const HeadFields head(work);
    std::optional<ResultFields> results;
    // These fields belong to up002, so they are not looked up when up001 is being filled.
    if (target.results)
        results.emplace(work);

    const int total = int(candidates.size());
    // The lines go out a megabyte at a time.
    QByteArray lines;
    for (int i = 0; i < total; ++i) {
        if (progress && i % progressStep == 0)
            progress(i, total, u"產生 "_s + target.output);
        const Row c = studata1.rowAt(candidates.at(i));
        Table &out = work.appendBlank();
        fillHead(out, head, c, in, run, lookups, !target.results);
        if (results)
            fillResults(out, *results, c, in, run);
        if (text) {
            // Built after both fills, from the work row itself, so the text carries the same field
            // contents as the table.
            appendLine(lines, out, def->fields);
            if (lines.size() >= (1 << 20)) {
                text->write(lines);
                lines.clear();
            }
        }
    }
    // The work table must be in place first, since copyInto reads it from workPath. If the output
    // then fails, the work table is already new while the output file is still the old one.
    work.commit();
    if (text) {
        // The rest that stayed under a megabyte. Without candidates lines is empty here and the
        // commit still follows.
        text->write(lines);
        text->commit();
    } else {
        copyInto(workPath, dbfPath);
        Dbf::removeCpg(dbfPath);
    }
    if (progress)
        progress(total, total, {});
}

// The kinds of problem the check tells, in this order.
enum Kind {
    // The values index labels, counts and ofScreen, so kindLabels must list its texts in this
    // order and a new kind needs an entry in both, before KindCount. The first four must stay
    // together: checkUpload marks them as boxes of the screen by running from the first to the
    // fourth.
    WrittenDateBlank,
    PracticalDateBlank,
    EffectiveDateBlank,
    ExemptEffectiveDateBlank,
    RegnoBlank,
    TradeMissing,
    SchoolMissing,
    IdBlank,
    IdWrong,
    NameTooWide,
    BirthDateBlank,
    WrittenScoreMissing,
    PracticalResultMissing,
    KindCount
};

// The width is put into the text, so the message names the limit the check used: 12 would read
// "姓名超過 12 個位元組".
QStringList kindLabels(int nameWidth)
{
    return {
        u"學科測驗日期空白"_s,
        u"術科測驗日期空白"_s,
        u"發證生效日期空白"_s,
        u"發證生效日期(免術)空白"_s,
        u"准考證號碼空白"_s,
        u"職種代碼不在職種代碼表中"_s,
        u"學校代碼不在校名代碼表中"_s,
        u"身份證字號空白"_s,
        u"身份證字號錯誤"_s,
        u"姓名超過 "_s + QString::number(nameWidth) + u" 個位元組"_s,
        u"出生日期空白"_s,
        u"學科成績未輸入"_s,
        u"術科成績未輸入"_s,
    };
}

// A blank code is shown as a word because the add helper of checkUpload leaves the brackets out
// when the detail is empty.
QString codeShown(const QString &code)
{
    return code.trimmed().isEmpty() ? u"空白"_s : code;
}

} // namespace

// An empty text counts as blank too, since the loop finds nothing to object to. A box holding "  /
// /  " is blank, while "92/  /  " is not and goes on to the date parser.
bool blankDate(const QString &typed)
{
    for (QChar c : typed) {
        if (c != u' ' && c != u'/')
            return false;
    }
    return true;
}

// A blank date gives seven characters, not an empty text, so an empty result is left to mean a bad
// date. dateRefusal relies on that difference.
QString sevenDate(const QString &typed)
{
    if (blankDate(typed))
        return u"0      "_s;
    const QDate date = RocDate::parse(typed);
    return date.isValid() ? RocDate::seven(date) : QString();
}

// 5 gives 005 and 113 stays as it is; a longer number is not cut.
QString yearText(int year)
{
    return QString::number(year).rightJustified(3, u'0');
}

QString dateRefusal(const UploadOptions &o)
{
    // Only dates a ticked file carries are listed, so a bad text in a box the run does not use
    // stops nothing. The written date is in both files, the other three in up02.
    QList<QPair<QString, QString>> dates;
    if (o.registration || o.results)
        dates.append({u"學科測驗日期"_s, o.writtenDate});
    if (o.results) {
        dates.append({u"術科測驗日期"_s, o.practicalDate});
        dates.append({u"發證生效日期"_s, o.effectiveDate});
        dates.append({u"發證生效日期(免術)"_s, o.exemptEffectiveDate});
    }
    for (const auto &[label, text] : std::as_const(dates)) {
        if (sevenDate(text).isEmpty())
            return label + u"「"_s + text.trimmed() + u"」日期格式錯誤，請先更正。"_s;
    }
    return {};
}

UploadCheck checkUpload(Database &db, const UploadOptions &o, const Progress &progress)
{
    // The limit comes from the definition of up001, so the check follows a change of the schema.
    int nameWidth = 0;
    for (const FieldDef &f : findTableDef(u"up001"_s)->fields) {
        if (f.name == u"name"_s)
            nameWidth = f.width;
    }
    UploadCheck check;
    check.labels = kindLabels(nameWidth);
    // The lists get their full length before the early return, so checkSummary can index every
    // kind even when no file is ticked.
    check.counts = QList<int>(KindCount, 0);
    check.ofScreen = QList<bool>(KindCount, false);
    for (int k = WrittenDateBlank; k <= ExemptEffectiveDateBlank; ++k)
        check.ofScreen[k] = true;
    if (!o.registration && !o.results)
        return check;

    const Lookups lookups(db);
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    const QList<int> candidates = candidatesByRegno(*studata1);
    const int total = int(candidates.size());
    // Candidate problems wait here because the boxes must come first in the result, and whether an
    // effective date is needed is known only after the last candidate.
    QList<UploadProblem> rows;
    bool needsEffective = false;
    bool needsExemptEffective = false;
    const CandidateFields f(*studata1);
    for (int i = 0; i < total; ++i) {
        if (progress && i % progressStep == 0)
            progress(i, total, u"檢查資料"_s);
        const Row c = studata1->rowAt(candidates.at(i));
        const QString kindno = c.str(f.p_kindno);
        const QString schoolCode = c.str(f.p_schno);
        const School *school = lookups.school(schoolCode);
        // Keeps the count and the list in step. One candidate may add several rows: a blank
        // admission number together with an unknown school gives two.
        auto add = [&](Kind kind, const QString &detail = {}) {
            ++check.counts[kind];
            rows.append({kind, c.str(f.regno), c.str(f.p_name),
                         school ? school->name : notFoundName(),
                         detail.isEmpty() ? check.labels.at(kind)
                                          : check.labels.at(kind) + u"（"_s + detail + u"）"_s});
        };
        if (c.str(f.regno).trimmed().isEmpty())
            add(RegnoBlank);
        if (!lookups.trade(kindno))
            add(TradeMissing, codeShown(kindno));
        if (!school)
            add(SchoolMissing, codeShown(schoolCode));
        // Trimmed first, so an id of blanks counts as blank and not as wrong; a candidate gets at
        // most one of the two.
        const QString id = c.str(f.p_id).trimmed();
        if (id.isEmpty())
            add(IdBlank);
        else if (!nationalIdWellFormed(id))
            add(IdWrong, id);
        // Measured in Big5 bytes, not characters: a name of three Chinese characters takes 6.
        if (Big5::width(c.str(f.p_name)) > nameWidth)
            add(NameTooWide);
        if (!c.date(f.p_bdate).isValid())
            add(BirthDateBlank);
        if (o.results) {
            const int p012 = c.integer(f.p_012);
            // A score of 0 is what a candidate without one carries; a real 0 is rare enough to
            // be looked at.
            if (!writtenExempt(p012) && (c.isBlank(f.p_sco1) || c.num(f.p_sco1) == 0))
                add(WrittenScoreMissing);
            const int sco2 = c.integer(f.p_sco2);
            if (!practicalExempt(p012) && (c.isBlank(f.p_sco2) || sco2 < 1 || sco2 > 3))
                add(PracticalResultMissing);
            // The conditional yields one of the two flags itself, which is then set. A run in
            // which no candidate has a licence number therefore raises no problem about a blank
            // effective date.
            if (!c.str(f.p_licno).trimmed().isEmpty())
                (practicalExempt(p012) ? needsExemptEffective : needsEffective) = true;
        }
    }
    if (progress)
        progress(total, total, {});

    // The count is set to 1 and the row has no candidate, because the problem belongs to a box and
    // not to a record.
    auto screen = [&](Kind kind) {
        check.counts[kind] = 1;
        check.problems.append({kind, {}, {}, {}, check.labels.at(kind)});
    };
    // Needs no test of the options: with neither file ticked the function has returned already,
    // and both files carry this date.
    if (blankDate(o.writtenDate))
        screen(WrittenDateBlank);
    if (o.results && blankDate(o.practicalDate))
        screen(PracticalDateBlank);
    if (needsEffective && blankDate(o.effectiveDate))
        screen(EffectiveDateBlank);
    if (needsExemptEffective && blankDate(o.exemptEffectiveDate))
        screen(ExemptEffectiveDateBlank);
    check.problems.append(rows);
    return check;
}

QString checkSummary(const UploadCheck &check)
{
    QString text = u"上傳資料檔有下列問題，產生的檔案可能被退件或含有問號："_s;
    for (int k = 0; k < int(check.labels.size()); ++k) {
        if (check.counts.at(k) == 0)
            continue;
        text += u'\n';
        // A box of the screen gets its label alone, since its count could only be 1.
        if (check.ofScreen.at(k))
            text += check.labels.at(k);
        else
            text += check.labels.at(k) + u"："_s + rjust(check.counts.at(k), 6) + u"筆"_s;
    }
    return text;
}

Workbook checkWorkbook(const QString &appDir, const UploadCheck &check)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"upload_check.xlt"_s);
    // Row 1 is left as the template has it; three problems fill rows 2 to 4.
    int row = 2;
    for (const UploadProblem &p : check.problems) {
        wb.setText(row, 1, p.regno);
        wb.setText(row, 2, p.name);
        wb.setText(row, 3, p.school);
        wb.setText(row, 4, p.text);
        ++row;
    }
    return wb;
}

void generateUpload(Database &db, Desktop &desktop, const UploadOptions &o,
                    const Progress &progress)
{
    if (!o.registration && !o.results)
        return;
    // Files replaced from under a table somebody holds would leave that table writing over
    // them; a table nobody holds is only forgotten, to be read afresh next time.
    for (const QString &name : {u"up001"_s, u"up002"_s, u"up01"_s, u"up02"_s})
        db.close(name);

    RunValues run;
    run.opcd = o.opcd;
    run.batch = o.batch;
    run.year = yearText(o.year);
    run.written = sevenDate(o.writtenDate);
    run.practical = sevenDate(o.practicalDate);
    run.effective = sevenDate(o.effectiveDate);
    run.exemptEffective = sevenDate(o.exemptEffectiveDate);

    const Lookups lookups(db);
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    const QList<int> candidates = candidatesByRegno(*studata1);
    // Used in the messages alone; writeOne builds the real paths.
    const QString ext = o.format == UploadFormat::Text ? u"TXT"_s : u"DBF"_s;

    const Target up01{u"up001"_s, u"up01"_s, false};
    const Target up02{u"up002"_s, u"up02"_s, true};
    // Both work tables start empty; only the ticked ones are filled.
    if (!o.registration) {
        // Committing a writer without rows empties the work table, so candidates of an earlier run
        // do not stay in it. The output file up01 of that run is not touched.
        DbfWriter empty(db.pathOf(up01.work), *findTableDef(up01.work));
        empty.commit();
    }
    if (!o.results) {
        DbfWriter empty(db.pathOf(up02.work), *findTableDef(up02.work));
        empty.commit();
    }
    if (o.registration) {
        writeOne(db, up01, candidates, *studata1, run, lookups, o.format, progress);
        desktop.info(u"已在..\\data\\中產生[up01."_s + ext + u"]"_s);
    }
    // Each target is committed on its own, so an Error here leaves the up01 just made in place and
    // its message already shown.
    if (o.results) {
        writeOne(db, up02, candidates, *studata1, run, lookups, o.format, progress);
        desktop.info(u"已在..\\data\\中產生[up02."_s + ext + u"]"_s);
    }
}

bool runUpload(Database &db, Desktop &desktop, const QString &appDir, const UploadOptions &o,
               const Progress &progress)
{
    if (!o.registration && !o.results)
        return false;
    const QString refused = dateRefusal(o);
    if (!refused.isEmpty())
        throw Error(Error::BadValue, refused);

    const UploadCheck check = checkUpload(db, o, progress);
    // A check without problems goes straight to generating, with no question asked.
    if (!check.clean()) {
        const QString text = checkSummary(check);
        const QString list = u"列出問題"_s;
        const QString anyway = u"仍要產生"_s;
        QStringList buttons = {list, anyway, u"取消"_s};
        for (;;) {
            const int pressed = desktop.choose(text, buttons, MsgIcon::Question);
            // The answer is compared by its text, because the positions shift once the list button
            // is gone: 0 is first "列出問題" and later "仍要產生". A negative result becomes an empty
            // text, matches neither and so counts as cancelling.
            const QString answer = pressed >= 0 ? buttons.at(pressed) : QString();
            if (answer == list) {
                desktop.showWorkbook(checkWorkbook(appDir, check).saveToOutput(appDir));
                // The list is offered once; the question then comes back with the two buttons that
                // are left, on the same check result.
                buttons.removeAll(list);
                continue;
            }
            // Cancelling returns before generateUpload has closed a table or written a file.
            if (answer != anyway)
                return false;
            break;
        }
    }
    generateUpload(db, desktop, o, progress);
    return true;
}

} // namespace dorvane::upload
