/*
 * Builds the re-check sheets and hands them to the desktop as a preview. fillRsco picks the
 * candidates from studata1, looks up their rows in the year's card file, checks the values to be
 * kept against the fields of rsco, and then empties and refills that table. Along with each row it
 * appends a sheet that is not stored: names, the answer key and the marks from comparePart.
 * rscoValues later finds a sheet by the record number of the row being printed, so rows and sheets
 * must stay in step. printRsco runs the two in that order.
 */
#include "scores/rsco_job.h"

#include "common/forms/tablemodel.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/rowmatch.h"
#include "data/table.h"
#include "scores/regnoindex.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// The answer field of a trade holds the parts one after the other, so part 1 is cut from offset 0
// and part 2 from offset 50.
constexpr int partLength = 50; // answers of one part of the card
// Must stay a single QChar: comparePart replaces one blank with it, and a longer mark would shift
// the positions after it.
const QString differsMark = u"▲"_s;
const QString notPrinted = u"沒有列印覆查成績單"_s;

// The form in which paths appear in messages; the tables themselves are opened with the
// unconverted path.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A card value as rsco keeps it, checked before anything is written.
struct CardValues
{
    QString ans[2];
    // An empty optional is a blank field of the card, kept apart from 0 so that the field in rsco
    // is left blank too.
    std::optional<double> sbj[2], ms[2], sco;
};

// The fields of the card file the sheet reads, in the order rsco has them.
struct CardReader
{
    // Both tables are borrowed and must outlive the reader, and the field references below belong
    // to them.
    const Table &card;
    const Table &rsco;
    QString file;
    FieldRef no;
    FieldRef ans[2];
    FieldRef sbj[2], ms[2], sco;

    CardReader(const Table &cardFile, const Table &rscoTable)
        : card(cardFile), rsco(rscoTable), file(shown(cardFile.path()))
    {
        // The missing fields are gathered first, so that one message names them all instead of
        // stopping at the first.
        QStringList missing;
        for (const QString &name :
             {u"no"_s, u"ans1"_s, u"ans2"_s, u"sbj1"_s, u"sbj2"_s, u"ms1"_s, u"ms2"_s, u"sco"_s})
            if (!card.hasField(name))
                missing << name;
        if (!missing.isEmpty())
            throw Error(Error::NoSuchField, u"讀卡成績檔 "_s + file + u" 缺少欄位："_s +
                                                missing.join(u"、"_s) + u"，"_s + notPrinted +
                                                u"。"_s);
        no = card.ref(u"no");
        // A number loses the leading 0 of the full-test numbers: such a file fits nobody.
        if (no.type() != 'C')
            throw Error(Error::BadValue, u"讀卡成績檔 "_s + file + u" 的 no 欄位不是文字欄位，"_s +
                                             notPrinted + u"。"_s);
        for (int p = 0; p < 2; ++p) {
            const QString n = QString::number(p + 1);
            ans[p] = card.ref(QString(u"ans"_s + n));
            sbj[p] = card.ref(QString(u"sbj"_s + n));
            ms[p] = card.ref(QString(u"ms"_s + n));
        }
        sco = card.ref(u"sco");
    }

    // Raised while the values are being read, which fillRsco finishes before it empties rsco. As
    // it does not return, callers need no branch after it.
    [[noreturn]] void refuse(int recno, const FieldRef &f, const QString &value,
                             const QString &why) const
    {
        throw Error(Error::BadValue, u"讀卡成績檔 "_s + file + u" 第 "_s + QString::number(recno) +
                                         u" 筆的 "_s + f.name() + u" 欄位「"_s + value + u"」"_s +
                                         why + u"，"_s + notPrinted + u"。"_s);
    }

    // Reads an answer field as text and refuses it when the field of the same name in rsco is too
    // narrow, instead of cutting answers off.
    QString text(int recno, const FieldRef &f) const
    {
        const Row row = card.rowAt(recno);
        const QString value = f.type() == 'C' ? row.str(f) : row.value(f).toString();
        const FieldDef &into = rsco.field(f.name());
        // The width is measured as Big5, where a Chinese character takes two bytes, and not by the
        // length of the QString.
        if (Big5::width(value) > into.width)
            refuse(recno, f, value,
                   u"超出覆查成績檔 rsco 的 "_s + into.name + u" 欄位 C("_s +
                       QString::number(into.width) + u")"_s);
        return value;
    }

    // Gives a blank field as an empty optional and otherwise the value as rsco will hold it, from
    // a numeric or a text field of the card. A field of another type is refused.
    std::optional<double> number(int recno, const FieldRef &f) const
    {
        const Row row = card.rowAt(recno);
        std::optional<double> v;
        if (f.type() == 'N' || f.type() == 'F') {
            // Asked before the value is read, so that characters that are no number are reported
            // with their text and not taken for a blank or a figure.
            const QString bad = unreadableText(card, recno, f.index());
            if (!bad.isEmpty())
                refuse(recno, f, bad, u"不是數字"_s);
            const QVariant value = row.value(f);
            if (value.isValid() && !value.isNull())
                v = value.toDouble();
        } else if (f.type() == 'C') {
            // A number kept as text, as some readers write it.
            const QString t = row.str(f).trimmed();
            if (!t.isEmpty()) {
                bool ok = false;
                const double d = t.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    refuse(recno, f, t, u"不是數字"_s);
                v = d;
            }
        } else {
            refuse(recno, f, row.value(f).toString(), u"不是數字"_s);
        }
        if (!v)
            return v;
        const FieldDef &into = rsco.field(f.name());
        // The text is made with the decimals of the target field, because that is what has to fit.
        // For a field N(3), 100 gives three characters and passes, while 1000 gives four and is
        // refused; a sign or a decimal point takes up width as well.
        const QString stored = Dbf::numberText(*v, into.decimals);
        if (stored.size() > into.width) {
            const QString form = into.decimals > 0
                                     ? u"N(%1,%2)"_s.arg(into.width).arg(into.decimals)
                                     : u"N(%1)"_s.arg(into.width);
            // The message shows the value with the card's own decimals, so that it can be found in
            // that file.
            refuse(recno, f, Dbf::numberText(*v, f.decimals()),
                   u"超出覆查成績檔 rsco 的 "_s + into.name + u" 欄位 "_s + form);
        }
        // Converted back from the checked text, so the value written is the one whose width was
        // tested, with the rounding already done.
        return stored.toDouble();
    }

    // Reads one card row completely or throws; the caller never gets half of the values.
    CardValues read(int recno) const
    {
        CardValues c;
        for (int p = 0; p < 2; ++p) {
            c.ans[p] = text(recno, ans[p]);
            c.sbj[p] = number(recno, sbj[p]);
            c.ms[p] = number(recno, ms[p]);
        }
        c.sco = number(recno, sco);
        return c;
    }
};

// The answer key by trade code: the first row of each trade, as a seek in its tag finds it.
QHash<QString, QString> readAnswerKey(const Table &answer)
{
    const QString file = shown(answer.path());
    QStringList missing;
    for (const QString &name : {u"kind"_s, u"ans"_s})
        if (!answer.hasField(name))
            missing << name;
    if (!missing.isEmpty())
        throw Error(Error::NoSuchField, u"標準答案檔 "_s + file + u" 缺少欄位："_s +
                                            missing.join(u"、"_s) + u"，"_s + notPrinted + u"。"_s);
    const FieldRef kind = answer.ref(u"kind");
    const FieldRef ans = answer.ref(u"ans");
    // Both must be text: the trade code is compared as characters and the answers are picked out
    // by position.
    for (const FieldRef &f : {kind, ans})
        if (f.type() != 'C')
            throw Error(Error::BadValue, u"標準答案檔 "_s + file + u" 的 "_s + f.name() +
                                             u" 欄位不是文字欄位，"_s + notPrinted + u"。"_s);
    QHash<QString, QString> keys;
    for (int recno : answer.select()) {
        const Row row = answer.rowAt(recno);
        const QString code = row.str(kind).trimmed();
        // Later rows of a trade are passed over. The answers are taken padded, because blanks in
        // them count as positions.
        if (!keys.contains(code))
            keys.insert(code, row.padded(ans));
    }
    return keys;
}

// The candidates chosen, in stored order: with a mark every one of that mark, otherwise those
// from the first number to the last. Rows a screen's filter hides are chosen as well, deleted
// ones never.
QList<int> chooseCandidates(const Table &stu, const RscoOptions &o)
{
    QList<int> recnos;
    // A mark takes precedence: the numbers given beside it are not looked at. This walk goes by
    // record number and so is already in stored order.
    if (!o.mark.isEmpty()) {
        const RowMatch hasMark = RowMatch(stu).equals(stu.ref(u"mark"), o.mark);
        for (int r = 1; r <= stu.recordCount(); ++r)
            if (!stu.isDeleted(r) && hasMark(stu.rowAt(r)))
                recnos << r;
        return recnos;
    }
    // An empty first number chooses nobody: a range from it would take the candidates that
    // have no number yet.
    const int width = stu.field(u"regno").width;
    const QByteArray from = regnoKey(o.first, width);
    if (from.isEmpty())
        return {};
    // An empty last number makes the range a single number. A range whose first number is above
    // its last chooses nobody, and fillRsco reports that as an empty selection.
    const QByteArray to = o.last.trimmed().isEmpty() ? from : regnoKey(o.last, width);
    if (to.isEmpty() || from > to)
        return {};
    recnos = stu.keyRange(u"regno"_s, from, to);
    // The range comes by number, while the sheets are wanted in stored order, so the record
    // numbers are sorted.
    std::sort(recnos.begin(), recnos.end());
    return recnos;
}

// Loads a code table into a hash, so that a sheet needs no search of its own. When a code occurs
// twice the first name stands.
QHash<QString, QString> namesOf(Database &db, const QString &table, const QString &code,
                                const QString &name)
{
    QHash<QString, QString> out;
    for (const CodeName &c : codeNames(db, table, code, name))
        if (!out.contains(c.code))
            out.insert(c.code, c.name.trimmed());
    return out;
}

// Compares one part position by position. With key "A CD" and card "ABCE", positions 1 and 3
// agree, 2 is skipped and 4 is marked, so same is 2. An answer left blank on the card counts as
// differing where the key has one.
RscoPart comparePart(const QString &card, const QString &key, bool found)
{
    RscoPart part;
    // Set before the early return, so a candidate without a card row still gets the key on the
    // sheet; same stays at -1 there.
    part.key = key;
    if (!found || key.trimmed().isEmpty())
        return part;
    // Padded or cut to exactly 50 characters, which keeps the indexing below within the text even
    // when the card's answers are shorter.
    const QString answers = card.leftJustified(partLength, u' ', true);
    part.same = 0;
    part.differs = QString(partLength, u' ');
    // The key may be shorter than a part, so its own length bounds the loop as well; positions
    // beyond it are neither counted nor marked.
    for (int i = 0; i < partLength && i < key.size(); ++i) {
        // A blank in the key is no question: nothing to agree with or differ from.
        if (key.at(i) == u' ')
            continue;
        if (answers.at(i) == key.at(i))
            ++part.same;
        else
            part.differs.replace(i, 1, differsMark);
    }
    return part;
}

// A position beyond the end gives an empty text, as a stored answer or a key may be shorter than
// the 50 cells of the layout.
QString charAt(const QString &text, int i)
{
    return i < text.size() ? QString(text.at(i)) : QString();
}

// Keeps a blank field from being printed as 0, which would read as a real score.
QString numberOrBlank(const Row &row, const QString &field, int decimals)
{
    if (row.isBlank(field))
        return {};
    return Dbf::numberText(row.num(field), decimals);
}

} // namespace

QString yearlyCardName(int academicYear)
{
    // Padding only ever lengthens: year 5 gives card05, and 115 keeps its three digits.
    return u"card"_s + QString::number(academicYear).rightJustified(2, u'0');
}

QString yearlyCardPath(const Database &db, int academicYear)
{
    return shown(db.pathOf(yearlyCardName(academicYear)));
}

QString nobodyChosenText()
{
    return u"沒有符合條件的考生資料"_s;
}

QString missingFileText(const QString &path)
{
    return u"您一定弄錯了，沒有"_s + path + u"這個檔案"_s;
}

// The order of the steps matters: whatever can refuse the print comes first, and zap comes only
// when the candidates, the key and the card values are in memory. A new check belongs before zap,
// or a refusal would cost the rows of the last print.
RscoPrint fillRsco(Database &db, const RscoOptions &o)
{
    const QString cardName = yearlyCardName(o.academicYear);
    if (!db.exists(cardName))
        throw Error(Error::Missing, missingFileText(shown(db.pathOf(cardName))));
    if (!db.exists(u"answer"_s))
        throw Error(Error::Missing, missingFileText(shown(db.pathOf(u"answer"_s))));

    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    const Table &stu = *studata1;
    const QList<int> chosen = chooseCandidates(stu, o);
    if (chosen.isEmpty())
        throw Error(Error::Other, nobodyChosenText());

    // Read afresh each time, not through the database's shared copy: a file copied in while
    // the program runs is the one printed.
    const QHash<QString, QString> keys = readAnswerKey(*Database::openFile(db.pathOf(u"answer"_s)));
    const std::unique_ptr<Table> card = Database::openFile(db.pathOf(cardName));
    // Held from here to the end of the print; a screen holding it refuses the print.
    std::shared_ptr<Table> rsco = db.openExclusive(u"rsco"_s);
    const CardReader reader(*card, *rsco);

    // The candidates' numbers as the card file holds them; the file is walked once.
    const FieldRef regno = stu.ref(u"regno");
    const FieldRef school = stu.ref(u"p_schno");
    // A list for each number, since several of the chosen candidates may carry the same one; they
    // then share the card row.
    QHash<QByteArray, QList<int>> wanted; // number -> places in `chosen`
    for (int i = 0; i < chosen.size(); ++i) {
        const QString number = stu.rowAt(chosen.at(i)).str(regno);
        if (number.trimmed().isEmpty() || !Big5::canEncode(number))
            continue; // a candidate not numbered yet has no card row
        wanted[Big5::encode(number)].append(i);
    }
    // Runs parallel to `chosen`. Record numbers start at 1, so 0 can stand for "no card row".
    QList<int> cardRow(chosen.size(), 0);
    // Counts distinct numbers, not candidates, and lets the walk stop as soon as the last one is
    // found.
    int left = int(wanted.size());
    for (int recno : card->select()) {
        if (left == 0)
            break;
        const QByteArrayView no = card->rowAt(recno).bytes(reader.no).trimmed();
        if (no.isEmpty())
            continue;
        const auto it = wanted.constFind(no.toByteArray());
        // The first card row of a number wins. Looking at the first place is enough, because the
        // places of a number are filled together; without this test a repeated row would also
        // lower `left` twice.
        if (it == wanted.constEnd() || cardRow.at(it->first()) != 0)
            continue;
        for (int i : *it)
            cardRow[i] = recno;
        --left;
    }
    // Only rows that belong to a chosen candidate are read, so a bad value elsewhere in the card
    // file does not stop the print.
    QList<std::optional<CardValues>> values(chosen.size());
    for (int i = 0; i < chosen.size(); ++i)
        if (cardRow.at(i))
            values[i] = reader.read(cardRow.at(i));

    const QHash<QString, QString> trades = namesOf(db, u"kind"_s, u"k_no"_s, u"k_name"_s);
    const QHash<QString, QString> schools = namesOf(db, u"schno"_s, u"no"_s, u"name"_s);

    RscoPrint print;
    print.rsco = rsco;
    print.cutShort = card->truncationNote();
    Table &out = *rsco;
    // From here the rows of the last print are gone. Emptying the table also makes record i + 1
    // belong to sheet i, which rscoValues relies on.
    out.zap();
    struct Copied
    {
        FieldRef from, to;
    };
    QList<Copied> copied;
    for (const QString &name : {u"regno"_s, u"p_name"_s, u"p_id"_s, u"p_bdate"_s, u"p_schno"_s,
                                u"p_deptname"_s, u"p_grade"_s, u"p_class"_s})
        copied.append({stu.ref(name), out.ref(name)});
    const FieldRef ans[2] = {out.ref(u"ans1"), out.ref(u"ans2")};
    const FieldRef sbj[2] = {out.ref(u"sbj1"), out.ref(u"sbj2")};
    const FieldRef ms[2] = {out.ref(u"ms1"), out.ref(u"ms2")};
    const FieldRef sco = out.ref(u"sco");
    // Without a value the field is left as appendBlank made it, so a blank on the card stays a
    // blank in rsco.
    auto setNumber = [&out](const FieldRef &f, const std::optional<double> &v) {
        if (v)
            out.setNum(f, *v);
    };
    print.sheets.reserve(chosen.size());
    {
        // The inner block ends the batch before the print is returned and its rows are read.
        WriteBatch batch(out);
        for (int i = 0; i < chosen.size(); ++i) {
            const Row candidate = stu.rowAt(chosen.at(i));
            out.appendBlank();
            for (const Copied &c : copied)
                out.setValue(c.to, candidate.value(c.from));
            RscoSheet sheet;
            const QString number = candidate.str(regno);
            // The trade code is the second and third character of the number: in "0123456" it is
            // "12". The answer key is looked up by the same two characters.
            sheet.trade = trades.value(number.mid(1, 2), notFoundName());
            sheet.school = schools.value(candidate.str(school), notFoundName());
            sheet.found = values.at(i).has_value();
            const QString key = keys.value(number.mid(1, 2));
            CardValues c;
            if (sheet.found) {
                c = *values.at(i);
                ++print.found;
                for (int p = 0; p < 2; ++p) {
                    out.setStr(ans[p], c.ans[p]);
                    setNumber(sbj[p], c.sbj[p]);
                    setNumber(ms[p], c.ms[p]);
                }
                setNumber(sco, c.sco);
            }
            // Done without a card row too: c is then empty and found is false, so comparePart
            // passes on the key alone.
            for (int p = 0; p < 2; ++p)
                sheet.parts[p] =
                    comparePart(c.ans[p], key.mid(p * partLength, partLength), sheet.found);
            print.sheets.append(sheet);
        }
    }
    return print;
}

// The returned function holds its own copy of the sheets and texts, so it does not depend on
// `print` or `o` staying alive. A name it does not know gives an empty value.
NamedValues rscoValues(const RscoPrint &print, const RscoOptions &o)
{
    const QString yearText = NTCONVERT1(o.year);
    const QString area = areaName(o.area);
    return [sheets = print.sheets, yearText, area](const QString &name,
                                                   const Row &row) -> QVariant {
        // Sheets are found by record number, whatever order the rows are asked for in; a row
        // without a sheet prints nothing.
        const int index = row.recno() - 1;
        if (index < 0 || index >= sheets.size())
            return {};
        const RscoSheet &s = sheets.at(index);
        // One answer a cell, so that card and key line up whatever the face: ans1_01 is the
        // card's first answer of part 1, key1_01 the key's, diff1_01 its mark.
        const qsizetype under = name.indexOf(u'_');
        // The digit before the underscore is the part, the two after it the position from 1.
        // "key2_50" gives what "key", part 1 and pos 49. Other names of this shape, such as
        // position 00 or 51, end in the empty value below.
        if (under >= 2 && name.size() == under + 3) {
            const QStringView what = QStringView(name).left(under - 1);
            const int part = name.at(under - 1).unicode() - u'1';
            bool ok = false;
            const int pos = QStringView(name).mid(under + 1).toInt(&ok) - 1;
            if (ok && part >= 0 && part < 2 && pos >= 0 && pos < partLength) {
                const RscoPart &p = s.parts.at(part);
                if (what == u"ans")
                    return charAt(row.str(part == 0 ? u"ans1" : u"ans2"), pos).trimmed();
                if (what == u"key")
                    return charAt(p.key, pos).trimmed();
                if (what == u"diff")
                    return charAt(p.differs, pos).trimmed();
            }
            return {};
        }
        if (name == u"yearText")
            return yearText;
        if (name == u"areaName")
            return area;
        if (name == u"trade")
            return s.trade;
        if (name == u"school")
            return s.school;
        if (name == u"bdate")
            return RocDate::format(row.date(u"p_bdate"));
        if (name == u"classText")
            return QString(row.str(u"p_deptname").trimmed() + NTCONVERT1(row.num(u"p_grade")) +
                           row.str(u"p_class"));
        if (name == u"score") {
            const QString text = numberOrBlank(row, u"sco"_s, 1);
            // A sco of -1 stands for an absent candidate, so the number is followed by the note
            // 缺考.
            return !text.isEmpty() && row.num(u"sco") == -1 ? QString(text + u"（缺考）"_s) : text;
        }
        if (name == u"cardNote")
            return s.found ? QString() : u"讀卡成績檔中沒有這位考生的資料"_s;
        if (name == u"same1" || name == u"same2") {
            // Index 4 is the digit after "same". A count of -1 prints nothing, while 0 is printed,
            // being a real result of a comparison.
            const RscoPart &p = s.parts.at(name.at(4).unicode() - u'1');
            return p.same < 0 ? QString()
                              : QString(u"與標準答案相同 "_s + QString::number(p.same) + u" 題"_s);
        }
        if (name == u"sbj1" || name == u"sbj2" || name == u"ms1" || name == u"ms2")
            return numberOrBlank(row, name, 0);
        return {};
    };
}

void printRsco(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
               const RscoOptions &options)
{
    // Kept in a local until printReport returns, because the report reads the rows of the table it
    // holds.
    const RscoPrint print = fillRsco(db, options);
    if (!print.cutShort.isEmpty())
        desktop.message(print.cutShort, MsgIcon::Warning);
    printReport(desktop, appDir, settings, u"rsco"_s, *print.rsco, rscoValues(print, options),
                ReportDest::Preview);
}

} // namespace dorvane::scores
