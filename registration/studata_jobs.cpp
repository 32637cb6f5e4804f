/*
 * Does the candidate screen's record work without touching a widget: questions and messages go
 * through Desktop, data through Table. Edits of a single candidate write to the current row of
 * studata1, while the batch functions walk the rows of select() inside a BulkChange, write by
 * record number, and report once it has ended. The address functions look up zip in both
 * directions. Both spreadsheet entry points share candidateTemplate and fillCandidateSheet; the
 * exporting one must switch to streaming before the rows are filled and finish the workbook before
 * showing it.
 */
#include "registration/studata_jobs.h"

#include "common/bulkchange.h"
#include "common/nationalid.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

// Writes one field of a record with the table's own conversion of the value.
void goBack(Table &t, int recno)
{
    // Zero or less means there was no row to return to, so go() is tried only with a real record
    // number.
    if (recno <= 0 || !t.go(recno))
        t.top();
}

} // namespace

bool checkId(Desktop &desktop, const QString &id)
{
    if (nationalIdSumValid(id))
        return true;
    // The user's answer is the result, so an ID that fails the sum can still be accepted on
    // purpose.
    return desktop.ask(u"身份證字號有錯誤,是不是忽略這樣的錯誤"_s, MsgIcon::Information);
}

void regnoLeft(Table &stu)
{
    const QString regno = stu.str(u"regno");
    // A blank admission number (a candidate not yet numbered) leaves the test type and trade
    // it came with.
    if (regno.isEmpty() || !regno.at(0).isDigit() || regno.at(0).unicode() > u'9')
        return;
    // A number such as 20512345 gives 2 + 1 = 3 here and "05" as the trade. isDigit() also accepts
    // digits of other scripts, full-width ones for example; the bound at 9 in the test above turns
    // them away, so the result stays within 1 to 10.
    stu.setNum(u"p_012", regno.at(0).unicode() - u'0' + 1);
    // mid() returns what there is, so a number of one digit sets an empty trade.
    stu.setStr(u"p_kindno", regno.mid(1, 2));
}

bool checkDivision(Desktop &desktop, const QString &cor)
{
    // The size is tested first because at(0) must not be called on an empty string. Lower-case
    // letters are refused, not converted.
    if (cor.size() == 1 && cor.at(0) >= u'A' && cor.at(0) <= u'L')
        return true;
    desktop.error(u"正確範圍 <A-L>"_s);
    return false;
}

QString placeName(const QString &address)
{
    // The order of this list decides, not the position in the address: in 臺北市大安區 the 區 is used
    // although 市 comes earlier.
    for (const QChar mark : {QChar(u'區'), QChar(u'市'), QChar(u'鎮'), QChar(u'鄉')}) {
        const qsizetype at = address.indexOf(mark);
        if (at < 0)
            continue;
        // Six bytes ending with the mark: three Chinese characters.
        const int end = Big5::width(address.left(at + 1));
        // Positions count Big5 bytes from 1. For 臺北市大安區 the mark ends at byte 12, so bytes 7 to 12
        // give 大安區; for 東區 the end is 4 and max() holds the start at 1, giving just those two
        // characters.
        const int start = std::max(1, end - 5);
        return Big5::mid(address, start, end - start + 1);
    }
    return {};
}

QString zipFromAddress(Database &db, const QString &address)
{
    const QString place = placeName(address);
    if (place.isEmpty())
        return {};
    // 台 and 臺 are one character written two ways: the postal areas are spelled 臺, addresses
    // mostly 台 (台東市, 台西鄉, 霧台鄉).
    auto spelledOneWay = [](QString text) { return text.replace(u'台', u'臺'); };
    const QString spelledPlace = spelledOneWay(place);
    // The table is only read through select() and rowAt(), so its current row stays where it was.
    auto zip = db.open(u"zip"_s);
    const FieldRef name = zip->ref(u"zip_name");
    const QList<int> rows = zip->select(
        [&](const Row &r) { return spelledOneWay(r.str(name)).contains(spelledPlace); });
    // The district names repeat between counties (中正區, 大安區, 東區 ...): an area whose whole
    // name is in the address wins, so 臺北市大安區 is not given 臺中市大安區's code. Otherwise
    // the first in name order (equal names keep the table's order).
    const QString spelled = spelledOneWay(address);
    // Zero stands for "nothing found yet", and the first matching row is taken whatever its name.
    int best = 0;
    bool bestWhole = false;
    QByteArray bestKey;
    for (int recno : rows) {
        const Row r = zip->rowAt(recno);
        // Keys are compared as Big5 bytes, which gives the name order of that encoding and not the
        // Unicode order of QString.
        const QByteArray key = Big5::encode(r.padded(name));
        const bool whole = spelled.contains(spelledOneWay(r.str(name)));
        // A whole-name match replaces a partial one even if its key is larger, and a partial one
        // never replaces a whole one. Between two of the same kind the smaller key wins; the
        // strict comparison lets the earlier row stand on a tie.
        if (best == 0 || (whole && !bestWhole) || (whole == bestWhole && key < bestKey)) {
            best = recno;
            bestWhole = whole;
            bestKey = key;
        }
    }
    return best ? zip->rowAt(best).str(u"zip_no") : QString();
}

QString addressFromZip(Database &db, const QString &zipCode)
{
    const QString code = zipCode.trimmed();
    if (code.isEmpty())
        return {};
    auto zip = db.open(u"zip"_s);
    const FieldRef zipNo = zip->ref(u"zip_no");
    // Both sides are trimmed, so padding does not prevent a match. If several rows carry the code,
    // the first one selected supplies the name.
    const QList<int> rows =
        zip->select([&](const Row &r) { return r.str(zipNo).trimmed() == code; });
    return rows.isEmpty() ? QString() : zip->rowAt(rows.first()).str(u"zip_name");
}

void copyFromPrevious(Table &stu, int fromRecno, bool withAddress)
{
    // Nothing is copied without a source row, without a current row to write to, or from a row
    // onto itself.
    if (fromRecno <= 0 || stu.recno() == 0 || fromRecno == stu.recno())
        return;
    // Admission number, name, ID and birth date are not in the list, so the current candidate
    // keeps their own.
    QStringList fields = {u"p_deptno"_s, u"p_grade"_s,    u"p_class"_s, u"p_cor"_s,
                          u"p_schno"_s,  u"p_deptname"_s, u"senior"_s};
    if (withAddress)
        fields << u"p_zip"_s << u"p_add"_s << u"p_tel"_s;
    // The source is read by record number without moving the table, because setValue() writes to
    // whichever row is current.
    const Row from = stu.rowAt(fromRecno);
    for (const QString &f : fields)
        stu.setValue(f, from.value(f));
}

void clearContent(Table &stu, bool withAddress)
{
    for (const QString &f : {u"p_deptno"_s, u"p_class"_s, u"p_cor"_s, u"p_schno"_s})
        stu.setBlank(f);
    // The numeric fields get 0 instead of being blanked like the text fields.
    stu.setNum(u"p_grade", 0);
    stu.setNum(u"senior", 0);
    if (withAddress) {
        for (const QString &f : {u"p_zip"_s, u"p_add"_s, u"p_tel"_s})
            stu.setBlank(f);
    }
}

bool clearAllDeptCodes(Desktop &desktop, Table &stu)
{
    if (!desktop.ask(u"您確定要清除所有的科別代碼?"_s, MsgIcon::Information))
        return false;
    // Declared outside the block because the message needs the count after the BulkChange has been
    // destroyed. The inner block ends the bulk work before the message box waits for the user.
    int count = 0;
    {
        BulkChange bulk(u"清除科別代碼"_s, {&stu});
        const FieldRef field = stu.ref(u"p_deptno");
        for (int recno : stu.select()) {
            // Rows already blank are neither written nor counted, so the message gives the number
            // of codes really removed.
            if (!stu.rowAt(recno).isBlank(field)) {
                stu.setValueAt(recno, field, QString());
                ++count;
            }
        }
        bulk.finish(count);
    }
    desktop.info(u"共清除"_s + rjust(count, 6) + u"筆"_s);
    return true;
}

bool clearAllMarks(Desktop &desktop, Table &stu)
{
    if (!desktop.ask(u"您確定要消除所有記號"_s, MsgIcon::Information, u"消除記號視窗"_s))
        return false;
    // Remembered before the loop, since clearing marks can take rows out of a filter on that
    // field.
    const int current = stu.recno();
    int count = 0;
    {
        BulkChange bulk(u"消除記號"_s, {&stu});
        const FieldRef field = stu.ref(u"mark");
        for (int recno : stu.select()) {
            if (!stu.rowAt(recno).isBlank(field)) {
                stu.setValueAt(recno, field, QString());
                ++count;
            }
        }
        bulk.finish(count);
    }
    desktop.info(u"所有記號已清除"_s);
    // Under the mark filter the remembered row is no longer shown; the first row is then.
    goBack(stu, current);
    return true;
}

void tidyTelephones(Desktop &desktop, Table &stu)
{
    int count = 0;
    {
        BulkChange bulk(u"電話整理"_s, {&stu});
        const FieldRef field = stu.ref(u"p_tel");
        for (int recno : stu.select()) {
            const QString tel = stu.rowAt(recno).str(field);
            QString tidy = tel;
            // "(02)2345-6789" becomes "0223456789". Only these three characters go; blanks and
            // other signs stay.
            tidy.remove(u'(').remove(u')').remove(u'-');
            if (tidy != tel) {
                stu.setValueAt(recno, field, tidy);
                ++count;
            }
        }
        bulk.finish(count);
    }
    stu.top();
    desktop.info(u"處理完畢!"_s);
}

void removeNameBlanks(Desktop &desktop, Table &stu)
{
    int count = 0;
    {
        BulkChange bulk(u"消除姓名空白"_s, {&stu});
        const FieldRef field = stu.ref(u"p_name");
        for (int recno : stu.select()) {
            // The comparison below is made against the trimmed name, so padding alone does not
            // count as a change. "王 小明" is stored as "王小明" and counted; "王小明" followed by blanks
            // is left alone.
            const QString trimmed = stu.rowAt(recno).str(field).trimmed();
            QString packed = trimmed;
            packed.remove(u' ');
            if (packed != trimmed) {
                stu.setValueAt(recno, field, packed);
                ++count;
            }
        }
        bulk.finish(count);
    }
    stu.top();
    desktop.info(u"共消除"_s + rjust(count, 6) + u"筆資料的空白鍵"_s);
}

namespace {

// The sheet's rows, into a workbook held whole or streaming into its file.
void fillCandidateSheet(Workbook &wb, Database &db, const CandidateSheetOptions &options, int &done,
                        int &total)
{
    // done and total are the caller's variables, so the caller can still report the final figures
    // after this function returns. The progress callback may be empty.
    auto status = [&](const QString &text) {
        if (options.progress)
            options.progress(done, total, text);
    };

    auto stu = db.open(u"studata1"_s);
    // The row must be noted before the order changes and top() moves the table.
    const int current = stu->recno();
    stu->setOrder(u"excelprn"_s);
    struct Restore
    {
        // The destructor puts the table back on every way out, an exception included. The regno
        // order is set first, then the row is looked for, with the first row as fallback.
        Table &t;
        int recno;
        ~Restore()
        {
            t.setOrder(u"regno"_s);
            if (recno <= 0 || !t.go(recno))
                t.top();
        }
    } restore{*stu, current};
    stu->top();

    // The code tables are small and the names repeat on every row.
    QHash<QString, QString> schools, kinds;
    // Each distinct code is looked up once. An empty name is cached too, so an unknown code does
    // not search its table again for every candidate.
    auto cached = [](QHash<QString, QString> &cache, const QString &code, auto lookup) {
        auto it = cache.constFind(code);
        if (it != cache.constEnd())
            return *it;
        const QString name = lookup(code).trimmed();
        cache.insert(code, name);
        return name;
    };

    // Empty values stay empty cells.
    auto cellText = [&wb](int row, int col, const QString &text) {
        if (!text.isEmpty())
            wb.setText(row, col, text);
    };
    const QList<int> rows = stu->select();
    total = int(rows.size());
    // At least 1, because the row count is divided by it below and an option of 0 would divide by
    // zero.
    const int every = std::max(1, options.statusEvery);
    int line = 2;
    for (int recno : rows) {
        const Row r = stu->rowAt(recno);
        const QString regno = r.str(u"regno");
        cellText(line, 1, regno);
        cellText(line, 2, r.str(u"p_name").trimmed());
        cellText(line, 3, r.str(u"p_id"));
        const QDate bdate = r.date(u"p_bdate");
        if (bdate.isValid())
            cellText(line, 4, RocDate::format(bdate));
        cellText(line, 5, r.str(u"p_zip").trimmed());
        cellText(line, 6, r.str(u"p_add").trimmed());
        cellText(line, 7, r.str(u"p_tel").trimmed());
        cellText(line, 8, cached(schools, r.padded(u"p_schno"), [&db](const QString &c) {
                     return fdsch(db, c);
                 }));
        cellText(line, 9, Fd_Cor(r.str(u"p_cor")));
        if (r.integer(u"senior") == 1)
            cellText(line, 10, u"高"_s);
        cellText(line, 11, classText(db, r));
        cellText(line, 12, cached(kinds, r.padded(u"p_kindno"), [&db](const QString &c) {
                     return fdkind(db, c);
                 }));
        // The sheet names the three types that sit a test; both exempt is "????" here.
        const int type = r.integer(u"p_012");
        cellText(line, 13, type >= 1 && type <= 3 ? testTypeName(type) : u"????"_s);
        // Numbers starting with 2 leave column 14 empty, and those starting with 1 leave column 15
        // empty; any other number fills both where there is a value. A negative p_sco1 is written
        // as 缺考, while 0 is a real score and is written as a number.
        if (!regno.startsWith(u'2')) {
            const double sco1 = r.num(u"p_sco1");
            if (sco1 < 0)
                cellText(line, 14, u"缺考"_s);
            else
                wb.setNumber(line, 14, sco1);
        }
        if (!regno.startsWith(u'1')) {
            switch (r.integer(u"p_sco2")) {
            case 1:
                cellText(line, 15, u"通過"_s);
                break;
            case 2:
                cellText(line, 15, u"不通過"_s);
                break;
            case 3:
                cellText(line, 15, u"缺考"_s);
                break;
            // Any other value, 0 included, leaves the cell empty.
            default:
                break;
            }
        }
        if (const QString judged = judgementName(r.integer(u"p_sco")); !judged.isEmpty())
            cellText(line, 16, judged);
        cellText(line, 17, r.str(u"p_licno").trimmed());
        cellText(line, 18, Fd_Spc(r.integer(u"spc")));
        ++line;
        // line already points at the next sheet row: after the first candidate it is 3, so done is
        // 1.
        done = line - 2;
        if (done % every == 0)
            status(u"第 "_s + QString::number(line) + u" 筆資料處理中 .."_s);
    }
    wb.autoFit(1, 14);
}

Workbook candidateTemplate(const QString &appDir)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"mirva1.xlt"_s);
    const QString sheet = u"丙級檢定考生資料檔"_s;
    // The sheet is renamed first because it is then selected by its new name.
    wb.renameSheet(u"Sheet1"_s, sheet);
    wb.selectSheet(sheet);
    return wb;
}

} // namespace

Workbook candidateWorkbook(Database &db, const QString &appDir,
                           const CandidateSheetOptions &options)
{
    int done = 0, total = 0;
    if (options.progress)
        options.progress(done, total, u"開啟 EXCEL..."_s);
    Workbook wb = candidateTemplate(appDir);
    fillCandidateSheet(wb, db, options, done, total);
    // The empty text clears the status line, with the final counts passed along.
    if (options.progress)
        options.progress(done, total, QString());
    return wb;
}

QString exportCandidateSheet(Database &db, Desktop &desktop, const QString &appDir,
                             const CandidateSheetOptions &options)
{
    int done = 0, total = 0;
    if (options.progress)
        options.progress(done, total, u"開啟 EXCEL..."_s);
    // A sheet of every candidate need not be held whole: its rows go to the file as they come.
    Workbook wb = candidateTemplate(appDir);
    // Has to come before the first row is written, otherwise the rows would be collected in
    // memory.
    wb.streamToOutput(appDir);
    fillCandidateSheet(wb, db, options, done, total);
    // Completes the file and gives its path; only then can the desktop show it.
    const QString path = wb.finish();
    if (options.progress)
        options.progress(done, total, QString());
    desktop.showWorkbook(path);
    return path;
}

} // namespace dorvane::registration
