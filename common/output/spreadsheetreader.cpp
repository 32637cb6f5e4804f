// Reading spreadsheets that arrive from outside (room plans) and, in the tests, the workbooks
// this program writes. .xlsx is a zip of XML parts read with libzip and QXmlStreamReader;
// .xls (BIFF5/BIFF8) is read with freexl. The file's first bytes, not its name, say which.

#include "common/output/spreadsheetreader.h"
#include "common/output/workbook.h"

#include "data/error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane {

// Row and column count from 1, as in a cell reference: text(1, 2) is cell B1. Anything outside the
// stored cells gives an empty string, which callers cannot tell from an empty cell; that matters
// because squared() has dropped the empty rows and columns at the end.
QString XlsxSheet::text(int row, int col) const
{
    if (row < 1 || row > cells.size())
        return {};
    const QStringList &r = cells.at(row - 1);
    return col >= 1 && col <= r.size() ? r.at(col - 1) : QString();
}

namespace {

// The largest sheet of the .xlsx format.
constexpr int maxRows = 1048576;
// Column XFD: 24 * 676 + 6 * 26 + 4 = 16384.
constexpr int maxColumns = 16384;

[[noreturn]] void damaged(const QString &path, const QString &why)
{
    throw Error(Error::Malformed,
                u"無法讀取試算表 "_s + path + u"：檔案已損壞（"_s + why + u"）"_s);
}

// Whole numbers as the spreadsheet shows them: 12, not 12.0; others with up to 15 digits.
QString numberText(double v)
{
    // The bound keeps the cast to qint64 in range and the digits exact; infinities and NaN fail
    // isfinite() and take the other branch. 12.0 gives "12", 0.30000000000000004 gives "0.3", and
    // 1e15 itself already gives "1e+15".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// Pads the rows to one width and drops empty rows and columns at the end.
QList<QStringList> squared(QList<QStringList> rows)
{
    // Only rows at the end are dropped. An empty row in the middle stays, so that a row's position
    // still equals its number in the sheet.
    while (!rows.isEmpty()) {
        bool empty = true;
        for (const QString &s : rows.last()) {
            if (!s.isEmpty()) {
                empty = false;
                break;
            }
        }
        if (!empty)
            break;
        rows.removeLast();
    }
    qsizetype width = 0;
    // Each row is cut back first, so the width is that of the last column filled in some row:
    // {"a", "", ""} and {"", "b", ""} give 2, and both rows end up with two cells.
    for (QStringList &r : rows) {
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
        width = std::max(width, r.size());
    }
    for (QStringList &r : rows) {
        while (r.size() < width)
            r.append(QString());
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// .xlsx

class XlsxFile
{
public:
    // After construction the parts are located and the sheet list is complete, but no cell, shared
    // string or style has been read; sheet() does that on demand.
    explicit XlsxFile(const QString &path) : m_path(path)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!m_zip)
            damaged(path, u"不是有效的 zip 壓縮檔"_s);
        // A constructor that throws runs no destructor: the archive is let go of here.
        try {
            locateParts();
        } catch (...) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throw;
        }
    }
    ~XlsxFile()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    // The object owns the archive handle; a copy would discard it a second time.
    XlsxFile(const XlsxFile &) = delete;
    XlsxFile &operator=(const XlsxFile &) = delete;

    QStringList sheetNames() const
    {
        QStringList names;
        for (const auto &s : m_sheets)
            names.append(s.first);
        return names;
    }

    // An empty name takes the first sheet of the workbook; otherwise names are compared without
    // regard to case and the first match wins. A missing sheet is reported as Missing, a workbook
    // without sheets as damaged.
    XlsxSheet sheet(const QString &name)
    {
        int index = -1;
        for (int i = 0; i < m_sheets.size(); ++i) {
            if (name.isEmpty() || m_sheets.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            if (name.isEmpty())
                damaged(m_path, u"沒有任何工作表"_s);
            throw Error(Error::Missing, u"試算表 "_s + m_path + u" 沒有工作表 "_s + name);
        }
        // Both must come before readSheet, whose cells hold only indexes into these lists. Each is
        // read once per file, so asking for a second sheet does not append the entries again.
        readSharedStrings();
        readStyles();
        XlsxSheet out;
        out.name = m_sheets.at(index).first;
        // Keyed by the sheet's position in the workbook, which is also its position in m_sheets; a
        // sheet without print titles gets an empty string.
        out.printTitles = m_printTitles.value(index);
        readSheet(m_sheets.at(index).second, &out);
        return out;
    }

private:
    bool has(const QString &part) const
    {
        return zip_name_locate(m_zip, part.toUtf8().constData(), 0) >= 0;
    }

    // Returns the whole unpacked part. A part that is absent counts as damage, so callers ask
    // has() first where the part is optional.
    QByteArray part(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0)
            damaged(m_path, u"缺少 "_s + name);
        zip_file_t *f = zip_fopen(m_zip, n.constData(), 0);
        if (!f)
            damaged(m_path, u"無法解開 "_s + name);
        QByteArray data;
        data.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        // Closed before the result is judged, because damaged() throws and would leave the part
        // open.
        zip_fclose(f);
        // A short read is a failure too; otherwise the rest of the buffer would go to the XML
        // reader as if it were content.
        if (got < 0 || zip_uint64_t(got) != st.size)
            damaged(m_path, u"無法解開 "_s + name);
        return data;
    }

    // Part names in relationships are relative to the folder of the part that names them.
    static QString resolve(const QString &from, const QString &target)
    {
        // A leading slash means the package root: "/xl/styles.xml" becomes "xl/styles.xml", the
        // form zip entries are named in.
        if (target.startsWith(u'/'))
            return target.mid(1);
        QStringList parts = from.split(u'/');
        // Drops the file name and keeps its folder: from "xl/workbook.xml",
        // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../a.xml" gives "a.xml".
        // For the package's own relationships the source is empty; split() still returns one empty
        // string, so there is something to remove.
        parts.removeLast();
        for (const QString &p : target.split(u'/')) {
            if (p == u"..") {
                // A ".." that would climb above the root is ignored.
                if (!parts.isEmpty())
                    parts.removeLast();
            } else if (p != u"." && !p.isEmpty()) {
                parts.append(p);
            }
        }
        return parts.join(u'/');
    }

    static QString relsOf(const QString &part)
    {
        // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a folder lastIndexOf()
        // returns -1, and slash + 1 = 0 puts "_rels/" in front of the whole name.
        const int slash = int(part.lastIndexOf(u'/'));
        return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
    }

    // Id -> (type, target part)
    QHash<QString, QPair<QString, QString>> relationships(const QString &ofPart) const
    {
        QHash<QString, QPair<QString, QString>> rels;
        const QString relsPart = ofPart.isEmpty() ? u"_rels/.rels"_s : relsOf(ofPart);
        // No relationships part is not an error: the result is empty and locateParts falls back to
        // the usual part names.
        if (!has(relsPart))
            return rels;
        QXmlStreamReader xml(part(relsPart));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                const auto a = xml.attributes();
                rels.insert(a.value(u"Id"_s).toString(),
                            {a.value(u"Type"_s).toString(),
                             resolve(ofPart, a.value(u"Target"_s).toString())});
            }
        }
        if (xml.hasError())
            damaged(m_path, relsPart + u"："_s + xml.errorString());
        return rels;
    }

    // Follows the package from its root: the root relationships name the workbook, the workbook's
    // relationships name strings, styles and sheets, and the workbook itself lists the sheets in
    // order. The order of steps matters, since each one needs the part name found before it.
    void locateParts()
    {
        m_workbook = u"xl/workbook.xml"_s;
        for (const auto &rel : relationships({})) {
            // Only the end of the type is compared, as the part before it differs between the
            // strict and transitional forms of the format.
            if (rel.first.endsWith(u"/officeDocument"))
                m_workbook = rel.second;
        }
        const auto rels = relationships(m_workbook);
        for (const auto &rel : rels) {
            if (rel.first.endsWith(u"/sharedStrings"))
                m_sharedPart = rel.second;
            else if (rel.first.endsWith(u"/styles"))
                m_stylesPart = rel.second;
        }
        QXmlStreamReader xml(part(m_workbook));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") {
                const auto a = xml.attributes();
                QString id;
                for (const auto &attr : a) {
                    if (attr.name() == u"id") // r:id, whatever the prefix
                        id = attr.value().toString();
                }
                // An id that is not found gives an empty pair, which leads to the numbered default
                // name below.
                const auto rel = rels.value(id);
                QString target = rel.second;
                if (target.isEmpty()) // no relationships part: the usual place
                    target = u"xl/worksheets/sheet%1.xml"_s.arg(m_sheets.size() + 1);
                // Appended in workbook order; localSheetId in the defined names counts by this
                // order from 0.
                m_sheets.append({a.value(u"name"_s).toString(), target});
            } else if (xml.isStartElement() && xml.name() == u"definedName" &&
                       xml.attributes().value(u"name"_s) == u"_xlnm.Print_Titles") {
                const int sheet = xml.attributes().value(u"localSheetId"_s).toInt();
                const QString ref = xml.readElementText();
                // Keeps what follows the last "!": "Plan!$1:$2" gives "$1:$2", and
                // "Plan!$A:$A,Plan!$1:$2" also gives "$1:$2", the column part being dropped.
                // Without a "!" lastIndexOf() is -1 and the whole text stays.
                m_printTitles.insert(sheet, ref.mid(ref.lastIndexOf(u'!') + 1));
            }
        }
        if (xml.hasError())
            damaged(m_path, m_workbook + u"："_s + xml.errorString());
    }

    // The text of an <si> or <is>: its <t>, or its rich-text runs' <t> together; phonetic
    // readings (<rPh>) are not part of the text.
    static QString richText(QXmlStreamReader &xml, QStringView end)
    {
        // Called with the reader on the opening element and leaves it on the closing one, so the
        // caller's loop carries on behind it. Runs "Room " and "12" give "Room 12". On an XML
        // error it returns what it has; the callers check hasError() after their own loops.
        QString text;
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"rPh")
                    ++phonetic;
                else if (xml.name() == u"t" && phonetic == 0)
                    text += xml.readElementText();
            } else if (xml.isEndElement()) {
                if (xml.name() == u"rPh")
                    --phonetic;
                else if (xml.name() == end)
                    break;
            }
        }
        return text;
    }

    void readSharedStrings()
    {
        if (m_sharedRead)
            return;
        // Set before the early return as well, so a workbook without strings is not searched
        // again.
        m_sharedRead = true;
        if (m_sharedPart.isEmpty()) {
            // A workbook may hold no shared strings at all; only a cell that then refers to one is
            // an error, raised in readSheet.
            if (!has(u"xl/sharedStrings.xml"_s))
                return;
            m_sharedPart = u"xl/sharedStrings.xml"_s;
        }
        QXmlStreamReader xml(part(m_sharedPart));
        while (!xml.atEnd()) {
            xml.readNext();
            // Every si adds an entry, even an empty one, because cells refer to strings by
            // position.
            if (xml.isStartElement() && xml.name() == u"si")
                m_shared.append(richText(xml, u"si"));
        }
        if (xml.hasError())
            damaged(m_path, m_sharedPart + u"："_s + xml.errorString());
    }

    void readStyles()
    {
        if (m_stylesRead)
            return;
        m_stylesRead = true;
        // Styles are optional: without them m_xfTop and m_xfNumFmt stay empty and readSheet
        // records neither borders nor number formats.
        if (m_stylesPart.isEmpty() || !has(m_stylesPart))
            return;
        QXmlStreamReader xml(part(m_stylesPart));
        // Top borders by borderId. Each xf is resolved as it is read, which relies on the format's
        // fixed order: numFmts and borders stand before cellXfs in the styles part.
        QList<bool> borderTop;
        // The formats the file defines; the built-in ones a writer uses without defining them.
        QMap<int, QString> numFmts = {{1, u"0"_s},        {2, u"0.00"_s}, {3, u"#,##0"_s},
                                      {4, u"#,##0.00"_s}, {9, u"0%"_s},   {10, u"0.00%"_s},
                                      {49, u"@"_s}};
        // The same element names occur elsewhere in the part: xf also in cellStyleXfs, border and
        // numFmt also in dxfs. Counting those would shift the indexes the cells use.
        bool inNumFmts = false, inBorders = false, inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto n = xml.name();
                if (n == u"numFmts")
                    inNumFmts = true;
                else if (n == u"borders")
                    inBorders = true;
                else if (n == u"cellXfs")
                    inCellXfs = true;
                else if (inNumFmts && n == u"numFmt")
                    numFmts.insert(xml.attributes().value(u"numFmtId"_s).toInt(),
                                   xml.attributes().value(u"formatCode"_s).toString());
                else if (inBorders && n == u"border")
                    borderTop.append(false);
                else if (inBorders && n == u"top" && !borderTop.isEmpty())
                    borderTop.last() = !xml.attributes().value(u"style"_s).isEmpty() &&
                                       xml.attributes().value(u"style"_s) != u"none";
                else if (inCellXfs && n == u"xf") {
                    // A missing borderId reads as 0, the first border; a number outside the list
                    // means no top border.
                    const int b = xml.attributes().value(u"borderId"_s).toInt();
                    m_xfTop.append(b >= 0 && b < borderTop.size() && borderTop.at(b));
                    // An id not in the table gives an empty string, which readSheet does not
                    // record. Both lists grow by one for each xf and must stay in step.
                    m_xfNumFmt.append(numFmts.value(xml.attributes().value(u"numFmtId"_s).toInt()));
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"numFmts")
                    inNumFmts = false;
                else if (xml.name() == u"borders")
                    inBorders = false;
                else if (xml.name() == u"cellXfs")
                    inCellXfs = false;
            }
        }
        if (xml.hasError())
            damaged(m_path, m_stylesPart + u"："_s + xml.errorString());
    }

    // "AB12" -> row 12, column 28; false when it is no cell reference or one outside the
    // largest sheet a spreadsheet program makes (XFD1048576): the rows are built up to the
    // cell, so a damaged reference must not ask for millions of them.
    static bool cellRef(QStringView ref, int *row, int *col)
    {
        // Letters are digits in base 26 with A as 1: "AB" is 1 * 26 + 2 = 28. At most three are
        // taken, so c cannot overflow; in "ABCD1" the rest "D1" is then no number and the
        // reference is refused.
        int c = 0, i = 0;
        while (i < ref.size() && i < 3) {
            const char16_t ch = QChar::toUpper(ref.at(i).unicode());
            if (ch < u'A' || ch > u'Z')
                break;
            c = c * 26 + (ch - u'A' + 1);
            ++i;
        }
        bool ok = false;
        const int r = ref.mid(i).toInt(&ok);
        // "XFE1" fails with column 16385, "12" for having no letters and "A0" for its row. The
        // outputs are untouched on failure.
        if (i == 0 || !ok || r < 1 || r > maxRows || c > maxColumns)
            return false;
        *row = r;
        *col = c;
        return true;
    }

    // One forward pass over the sheet. rowNo and colNo remember the last position, since rows and
    // cells may leave out their own; sheet() must have loaded strings and styles before.
    void readSheet(const QString &partName, XlsxSheet *out)
    {
        QXmlStreamReader xml(part(partName));
        QList<QStringList> rows;
        int rowNo = 0, colNo = 0;
        // Grows the grid just far enough for the cell: C2 into an empty grid makes an empty first
        // row and a second row of three. A cell that occurs twice keeps the later text.
        auto put = [&](int r, int c, const QString &text) {
            while (rows.size() < r)
                rows.append(QStringList());
            QStringList &row = rows[r - 1];
            while (row.size() < c)
                row.append(QString());
            row[c - 1] = text;
        };
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto n = xml.name();
            if (n == u"row") {
                const int r = xml.attributes().value(u"r"_s).toInt();
                // Without a usable r attribute the row follows the previous one: after row 4 comes
                // 5.
                rowNo = r > 0 ? r : rowNo + 1;
                if (rowNo > maxRows)
                    damaged(m_path, partName + u" 的列號 "_s + QString::number(rowNo));
                colNo = 0;
                // Only heights set by hand are recorded; a row sized automatically has no entry.
                if (xml.attributes().value(u"customHeight"_s) == u"1")
                    out->rowHeights.insert(rowNo, xml.attributes().value(u"ht"_s).toDouble());
            } else if (n == u"pageSetup") {
                out->landscape = xml.attributes().value(u"orientation"_s) == u"landscape";
                out->paper = xml.attributes().value(u"paperSize"_s).toInt();
            } else if (n == u"oddHeader") {
                out->header = xml.readElementText();
            } else if (n == u"col") {
                // One col element covers columns min to max. A stored width of 10.7109375 gives
                // (74.9765625 - 5) / 7, rounded to 10; a width of 0 would come out negative and is
                // raised to 0.
                const auto a = xml.attributes();
                const int first = a.value(u"min"_s).toInt(), last = a.value(u"max"_s).toInt();
                // The file holds the width with the cell padding (5 pixels of a 7-pixel digit);
                // the spreadsheet shows it without.
                const double w = std::max(
                    0.0, std::round((a.value(u"width"_s).toDouble() * 7 - 5) / 7 * 100) / 100);
                // The second condition bounds the loop when a damaged max is huge.
                for (int c = first; c <= last && c - first < 16384; ++c)
                    out->columnWidths.insert(c, w);
            } else if (n == u"c") {
                const auto a = xml.attributes();
                // Assume the next cell in the current row; an r attribute overrides both row and
                // column.
                int r = rowNo, c = colNo + 1;
                if (a.hasAttribute(u"r"_s) && !cellRef(a.value(u"r"_s), &r, &c))
                    damaged(m_path, partName + u" 的儲存格位置 "_s + a.value(u"r"_s).toString());
                // Happens only for a cell without a position that stands before the first row,
                // while rowNo is still 0.
                if (r < 1)
                    r = 1;
                rowNo = r;
                colNo = c;
                const QString type = a.value(u"t"_s).toString();
                // A cell without s has style 0, so it takes the border and format of the first xf.
                const int style = a.value(u"s"_s).toInt();
                if (style >= 0 && style < m_xfTop.size() && m_xfTop.at(style))
                    out->topBorders.insert({r, c});
                if (style >= 0 && style < m_xfNumFmt.size() && !m_xfNumFmt.at(style).isEmpty())
                    out->numberFormats.insert({r, c}, m_xfNumFmt.at(style));
                QString value, inlineText, formula;
                bool hasInline = false;
                // Reads on to the closing c. The text is worked out only afterwards, since it
                // depends on the type together with the value or inline text found on the way.
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement()) {
                        if (xml.name() == u"v") {
                            value = xml.readElementText();
                        } else if (xml.name() == u"f") {
                            formula = xml.readElementText();
                        } else if (xml.name() == u"is") {
                            inlineText = richText(xml, u"is");
                            hasInline = true;
                        }
                    } else if (xml.isEndElement() && xml.name() == u"c") {
                        break;
                    }
                }
                // The text still comes from the stored result; nothing is calculated. A cell that
                // only points to a shared formula has an empty f and gets no entry here.
                if (!formula.isEmpty())
                    out->formulas.insert({r, c}, u"="_s + formula);
                QString text;
                if (type == u"s") {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    // An empty or non-numeric index also ends here: a wrong string must not pass
                    // as a blank cell.
                    if (!ok || i < 0 || i >= m_shared.size())
                        damaged(m_path, u"共用字串編號 "_s + value + u" 不存在"_s);
                    text = m_shared.at(i);
                } else if (type == u"inlineStr" || hasInline) {
                    text = inlineText;
                } else if (type == u"b") {
                    text = value.trimmed() == u"1" ? u"TRUE"_s : u"FALSE"_s;
                } else if (type == u"str" || type == u"e") {
                    // The text result of a formula, or an error such as #DIV/0!, is kept as
                    // written, even if it looks like a number.
                    text = value;
                } else if (!value.isEmpty()) {
                    // The number format is not applied, so a date held as a number comes out as
                    // its serial number; out->numberFormats tells what it was shown as. A value
                    // that is no number stays as text.
                    bool ok = false;
                    const double v = value.toDouble(&ok);
                    text = ok ? numberText(v) : value;
                }
                put(r, c, text);
            }
        }
        // Checked before the cells are handed over, so a part cut off halfway throws instead of
        // passing for a shorter sheet.
        if (xml.hasError())
            damaged(m_path, partName + u"："_s + xml.errorString());
        out->cells = squared(std::move(rows));
    }

    QString m_path;
    zip_t *m_zip = nullptr;
    // m_sharedPart and m_stylesPart stay empty when the workbook's relationships do not name them.
    QString m_workbook, m_sharedPart, m_stylesPart;
    QList<QPair<QString, QString>> m_sheets; // name, part
    QMap<int, QString> m_printTitles;        // sheet index -> "$1:$2"
    QStringList m_shared;
    // Indexed by a cell's s attribute, like m_xfNumFmt.
    QList<bool> m_xfTop;
    QList<QString> m_xfNumFmt; // empty: General
    bool m_sharedRead = false, m_stylesRead = false;
};

// ---------------------------------------------------------------------------------------------
// .xls

QList<QStringList> readXls(const QString &path)
{
    const void *handle = nullptr;
    int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    // freexl answers some files it cannot convert (a BIFF5 file marked with a Unicode code
    // page) with success and no handle.
    if (rc != FREEXL_OK || !handle) {
        if (handle)
            freexl_close(handle);
        damaged(path, u"不是可讀的 Excel 97-2003 或 5.0 試算表，代碼 %1"_s.arg(rc));
    }
    // Closes the handle on every way out from here, including the throws below.
    struct Closer
    {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{handle};

    // Asked before any cell is read, so a protected file is reported as unreadable for its
    // password and not as damaged.
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw Error(Error::Unreadable, u"無法讀取試算表 "_s + path + u"：檔案設有密碼"_s);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        damaged(path, u"沒有任何工作表"_s);
    // Only the first sheet is read; the calls below refer to the sheet selected here.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        damaged(path, u"無法選取第一個工作表"_s);
    unsigned int rowCount = 0;
    unsigned short colCount = 0;
    if (freexl_worksheet_dimensions(handle, &rowCount, &colCount) != FREEXL_OK)
        damaged(path, u"無法讀取工作表大小"_s);

    QList<QStringList> rows;
    rows.reserve(rowCount);
    for (unsigned int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(colCount);
        for (unsigned short c = 0; c < colCount; ++c) {
            FreeXL_CellValue v;
            // freexl counts from 0; the message adds 1 so that it names the row and column as the
            // spreadsheet does.
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                damaged(path, u"第 %1 列第 %2 欄無法讀取"_s.arg(r + 1).arg(c + 1));
            switch (v.type) {
            case FREEXL_CELL_INT:
                row.append(QString::number(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                // Through numberText, so 12.0 reads "12" just as in an .xlsx.
                row.append(numberText(v.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // freexl hands dates and times over as text, whereas in an .xlsx a date held as a
            // number stays a number.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row.append(QString::fromUtf8(v.value.text_value));
                break;
            // Empty and unknown cells still take a place, or the cells after them would move one
            // column to the left.
            default:
                row.append(QString());
            }
        }
        rows.append(row);
    }
    return squared(std::move(rows));
}

enum class Kind { Xlsx, Xls, Unknown };

Kind sniff(const QString &path)
{
    QFile f(path);
    // Kept apart from the open below, so the caller can tell a missing file from one that cannot
    // be opened.
    if (!f.exists())
        throw Error(Error::Missing, u"找不到試算表 "_s + path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(Error::Unreadable, u"無法讀取試算表 "_s + path + u"："_s + f.errorString());
    const QByteArray head = f.read(8);
    // Any zip that starts this way passes; whether it holds a workbook shows only when XlsxFile
    // looks for its parts.
    if (head.startsWith("PK\x03\x04"))
        return Kind::Xlsx;
    // All eight bytes must match, so a shorter file is Unknown.
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return Kind::Xls;
    // A bare BIFF stream (Excel 2.x-4.x worksheets) begins with a BOF record.
    return Kind::Unknown;
}

[[noreturn]] void notASpreadsheet(const QString &path)
{
    throw Error(Error::Malformed,
                u"無法讀取試算表 "_s + path + u"：不是 Excel 試算表（.xlsx 或 .xls）"_s);
}

} // namespace

// Names come in workbook order. Only the workbook and relationship parts are read, so damage
// inside a sheet does not show here.
QStringList xlsxSheetNames(const QString &path)
{
    if (sniff(path) != Kind::Xlsx)
        notASpreadsheet(path);
    return XlsxFile(path).sheetNames();
}

XlsxSheet readXlsxSheet(const QString &path, const QString &sheetName)
{
    if (sniff(path) != Kind::Xlsx)
        notASpreadsheet(path);
    XlsxFile file(path);
    return file.sheet(sheetName);
}

QList<QStringList> readSpreadsheet(const QString &path)
{
    // For an .xlsx readXlsxSheet looks at the first bytes once more. Either way the caller gets
    // rows of equal width without empty rows or columns at the end; borders, formats and sizes are
    // left behind.
    switch (sniff(path)) {
    case Kind::Xlsx:
        return readXlsxSheet(path).cells;
    case Kind::Xls:
        return readXls(path);
    // Leaves the switch for notASpreadsheet, which never returns; hence no return statement at the
    // end.
    case Kind::Unknown:
        break;
    }
    notASpreadsheet(path);
}

} // namespace dorvane
