// Workbooks are kept in memory while a report fills them and written once, as .xlsx, by
// libxlsxwriter.
//
// Spreadsheet templates. A template "passstat.xlt" is the file passstat.xlt.json in the
// application folder, a JSON object:
//
//   {
//     "font": { "name": "新細明體", "size": 12 },          default font of every cell
//     "sheets": [                                          in order; names "Sheet1", "Sheet2", ...
//       {
//         "name": "Sheet1",
//         "columns": [ { "first": 1, "last": 3, "width": 12 }, { "col": 4, "width": 30 } ],
//         "rows":    [ { "row": 1, "height": 24 } ],       height in points
//         "cells":   [ { "row": 1, "col": 1, "text": "標題", "bold": true, "size": 16,
//                        "merge": "A1:F1", "align": "center" },
//                      { "row": 3, "col": 2, "number": 0 } ],
//         "columnFormulas": [ { "col": 6, "fromRow": 4,     relative R1C1, written into every
//                               "formula": "=IF(RC[-3]=0,\"\",RC[-1]/RC[-3])",     row filled
//                               "numFormat": "0.0" } ],    optional: how its values show
//         "page": {
//           "orientation": "landscape",                    or "portrait" (the default)
//           "paper": "A4",                                 A3, A4, A5, B4, B5, letter, legal
//           "margins": { "left": 15, "right": 15, "top": 20, "bottom": 20 },   millimetres
//           "header": "&C第 &P 頁", "footer": "&R&D",     the spreadsheet's own header codes
//           "repeatRows": [ 1, 3 ]                         rows printed on top of every page
//         }
//       }
//     ]
//   }
//
// Rows and columns count from 1 as the callers do. Only "sheets" is required; a sheet without a
// name is called "Sheet" and its place. Cell values written by a report replace the fixed cell
// of the template at the same place but keep its font and alignment. The first sheet is the
// model of the sheets a report asks for beyond the template's. A column formula goes into each
// row from "fromRow" down that the report wrote a value into, a cell of its own there excepted;
// its "numFormat" (a spreadsheet number format, "0.0" shows a rounded 73 as 73.0) goes with it,
// over the look of a cell the row has in that column (a total row's border).

#include "common/output/workbook_p.h"

#include "data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace dorvane {

using namespace workbook;

bool workbook::validSheetName(const QString &name)
{
    static const QRegularExpression bad(u"[\\[\\]:*?/\\\\]"_s);
    return !name.isEmpty() && name.size() <= 31 && !name.contains(bad) && !name.startsWith(u'\'') &&
           !name.endsWith(u'\'');
}

namespace {

[[noreturn]] void malformed(const QString &path, const QString &why)
{
    throw Error(Error::Malformed, u"試算表範本 "_s + path + u" 格式錯誤："_s + why);
}

int paperCode(const QString &name)
{
    static const std::map<QString, int> codes = {
        {u"letter"_s, 1}, {u"legal"_s, 5}, {u"a3"_s, 8},  {u"a4"_s, 9},
        {u"a5"_s, 11},    {u"b4"_s, 12},   {u"b5"_s, 13},
    };
    const auto it = codes.find(name.trimmed().toLower());
    return it == codes.end() ? -1 : it->second;
}

int alignCode(const QString &name)
{
    if (name == u"left")
        return 1;
    if (name == u"center")
        return 2;
    if (name == u"right")
        return 3;
    return name.isEmpty() ? 0 : -1;
}

// Rows and columns beyond the largest sheet are refused here, naming the template, rather
// than when the workbook is written (or built column by column up to a mistyped number).
int positiveInt(const QJsonObject &o, const char *key, const QString &path, const QString &where,
                int max)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (!v.isDouble() || v.toDouble() < 1 || v.toDouble() != std::floor(v.toDouble()))
        malformed(path, where + u"的 "_s + QLatin1StringView(key) + u" 不是正整數"_s);
    if (v.toDouble() > max)
        malformed(path, where + u"的 "_s + QLatin1StringView(key) + u" 超出工作表範圍"_s);
    return v.toInt();
}

} // namespace

namespace {

// A path the user picked: "x.xlt" stands for "x.xlt.json" when only that is there.
QString templatePath(const QString &path)
{
    if (path.endsWith(u".xlt"_s, Qt::CaseInsensitive) && !QFileInfo::exists(path) &&
        QFileInfo::exists(path + u".json"_s))
        return path + u".json"_s;
    return path;
}

// "passstat.xlt.json" -> "passstat", the template's name in messages and file names.
QString templateBase(const QString &path)
{
    QString base = QFileInfo(path).fileName();
    if (base.endsWith(u".json"_s, Qt::CaseInsensitive))
        base.chop(5);
    if (base.endsWith(u".xlt"_s, Qt::CaseInsensitive))
        base.chop(4);
    return base;
}

} // namespace

Workbook Workbook::fromTemplate(const QString &appDir, const QString &templateName)
{
    QString base = templateName.trimmed();
    if (base.endsWith(u".xlt"_s, Qt::CaseInsensitive))
        base.chop(4);
    Workbook wb = fromTemplateFile(QDir(appDir).filePath(base + u".xlt.json"_s));
    wb.d->templateName = base;
    return wb;
}

Workbook Workbook::fromTemplateFile(const QString &picked)
{
    const QString path = templatePath(picked);
    const QString base = templateBase(path);
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw Error(Error::Missing, u"找不到試算表範本 "_s + path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Unreadable,
                    u"無法讀取試算表範本 "_s + path + u"："_s + file.errorString());
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
    if (perr.error != QJsonParseError::NoError)
        malformed(path, perr.errorString() + u"（位置 %1）"_s.arg(perr.offset));
    if (!doc.isObject())
        malformed(path, u"內容不是 JSON 物件"_s);
    const QJsonObject root = doc.object();
    const QJsonArray sheets = root.value(u"sheets"_s).toArray();
    if (sheets.isEmpty())
        malformed(path, u"沒有任何工作表（sheets）"_s);

    Workbook wb;
    Impl &d = *wb.d;
    d.sheets.clear();
    d.templateName = base;
    const QJsonObject font = root.value(u"font"_s).toObject();
    if (font.contains(u"name"_s))
        d.fontName = font.value(u"name"_s).toString();
    if (font.contains(u"size"_s)) {
        d.fontSize = font.value(u"size"_s).toDouble();
        if (d.fontSize <= 0)
            malformed(path, u"預設字型大小不正確"_s);
    }

    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject so = sheets.at(s).toObject();
        const QString where = u"第 %1 個工作表"_s.arg(s + 1);
        if (!sheets.at(s).isObject())
            malformed(path, where + u"不是 JSON 物件"_s);
        Sheet sheet;
        sheet.name = so.value(u"name"_s).toString(u"Sheet%1"_s.arg(s + 1));
        if (!validSheetName(sheet.name))
            malformed(path, u"工作表名稱「"_s + sheet.name +
                                u"」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s);
        for (const Sheet &other : d.sheets) {
            if (other.name.compare(sheet.name, Qt::CaseInsensitive) == 0)
                malformed(path, u"工作表名稱 "_s + sheet.name + u" 重複"_s);
        }
        for (const QJsonValue &cv : so.value(u"columns"_s).toArray()) {
            const QJsonObject c = cv.toObject();
            const QString cw = where + u"的欄寬"_s;
            int first, last;
            if (c.contains(u"col"_s)) {
                first = last = positiveInt(c, "col", path, cw, kMaxCols);
            } else {
                first = positiveInt(c, "first", path, cw, kMaxCols);
                last = positiveInt(c, "last", path, cw, kMaxCols);
            }
            const double w = c.value(u"width"_s).toDouble(-1);
            if (w < 0 || w > 255 || last < first)
                malformed(path, cw + u"不正確"_s);
            for (int col = first; col <= last; ++col)
                sheet.widths[col] = w;
        }
        for (const QJsonValue &rv : so.value(u"rows"_s).toArray()) {
            const QJsonObject r = rv.toObject();
            const int row = positiveInt(r, "row", path, where + u"的列高"_s, kMaxRows);
            const double h = r.value(u"height"_s).toDouble(-1);
            if (h < 0)
                malformed(path, where + u"的列高不正確"_s);
            sheet.heights[row] = h;
        }
        const QJsonArray cells = so.value(u"cells"_s).toArray();
        for (int i = 0; i < cells.size(); ++i) {
            const QJsonObject c = cells.at(i).toObject();
            const QString cw = where + u"的第 %1 個儲存格"_s.arg(i + 1);
            const int row = positiveInt(c, "row", path, cw, kMaxRows);
            const int col = positiveInt(c, "col", path, cw, kMaxCols);
            CellStyle style;
            style.bold = c.value(u"bold"_s).toBool();
            style.size = c.value(u"size"_s).toDouble(0);
            style.align = alignCode(c.value(u"align"_s).toString());
            if (style.align < 0)
                malformed(path, cw + u"的對齊方式不正確"_s);
            Cell &cell = sheet.at(row, col);
            cell.style = d.styleIndex(style);
            if (c.contains(u"text"_s)) {
                const QString text = c.value(u"text"_s).toString();
                if (text.size() > 32767)
                    malformed(path, cw + u"的文字超過 32767 字"_s);
                sheet.setText(cell, Cell::Text, text);
            } else if (c.contains(u"number"_s)) {
                if (!c.value(u"number"_s).isDouble())
                    malformed(path, cw + u"的數值不正確"_s);
                sheet.setNumber(cell, c.value(u"number"_s).toDouble());
            }
            if (c.contains(u"merge"_s)) {
                Merge m;
                if (!parseA1Range(c.value(u"merge"_s).toString(), &m))
                    malformed(path, cw + u"的合併範圍不正確"_s);
                sheet.merges.append(m);
            }
        }
        const QJsonArray formulas = so.value(u"columnFormulas"_s).toArray();
        for (int i = 0; i < formulas.size(); ++i) {
            const QJsonObject f = formulas.at(i).toObject();
            const QString fw = where + u"的第 %1 個欄公式"_s.arg(i + 1);
            ColumnFormula cf;
            cf.col = positiveInt(f, "col", path, fw, kMaxCols);
            cf.fromRow = positiveInt(f, "fromRow", path, fw, kMaxRows);
            cf.formula = f.value(u"formula"_s).toString().trimmed();
            if (f.contains(u"numFormat"_s)) {
                const QJsonValue nf = f.value(u"numFormat"_s);
                if (!nf.isString())
                    malformed(path, fw + u"的 numFormat 不是文字"_s);
                cf.numFormat = nf.toString();
                if (cf.numFormat.trimmed().isEmpty())
                    malformed(path, fw + u"的 numFormat 是空的"_s);
                // The writer keeps no more of a format than this; a longer one would be cut.
                if (cf.numFormat.toUtf8().size() > 127)
                    malformed(path, fw + u"的 numFormat 超過 127 個位元組"_s);
            }
            for (const ColumnFormula &other : std::as_const(sheet.columnFormulas)) {
                if (other.col == cf.col)
                    malformed(path, fw + u"的欄與前面的重複"_s);
            }
            // Read here, in its first row, so that a mistyped formula names the template and
            // not a report's cell long after.
            QString problem;
            try {
                problem = formulaProblem(r1c1ToA1(cf.formula, cf.fromRow, cf.col));
            } catch (const Error &e) {
                problem = e.message();
            }
            if (!problem.isEmpty())
                malformed(path, fw + u" "_s + cf.formula + u" 不正確："_s + problem);
            sheet.columnFormulas.append(cf);
        }
        const QJsonObject page = so.value(u"page"_s).toObject();
        const QString orientation = page.value(u"orientation"_s).toString(u"portrait"_s);
        if (orientation != u"portrait" && orientation != u"landscape")
            malformed(path, where + u"的列印方向不正確"_s);
        sheet.page.landscape = orientation == u"landscape";
        if (page.contains(u"paper"_s)) {
            sheet.page.paper = paperCode(page.value(u"paper"_s).toString());
            if (sheet.page.paper < 0)
                malformed(path, where + u"的紙張大小不正確"_s);
        }
        const QJsonObject margins = page.value(u"margins"_s).toObject();
        sheet.page.left = margins.value(u"left"_s).toDouble(-1);
        sheet.page.right = margins.value(u"right"_s).toDouble(-1);
        sheet.page.top = margins.value(u"top"_s).toDouble(-1);
        sheet.page.bottom = margins.value(u"bottom"_s).toDouble(-1);
        sheet.page.header = page.value(u"header"_s).toString();
        sheet.page.footer = page.value(u"footer"_s).toString();
        const QJsonArray repeat = page.value(u"repeatRows"_s).toArray();
        if (!repeat.isEmpty()) {
            sheet.page.repeatFirst = repeat.at(0).toInt();
            sheet.page.repeatLast = repeat.size() > 1 ? repeat.at(1).toInt() : repeat.at(0).toInt();
            if (sheet.page.repeatFirst < 1 || sheet.page.repeatLast < sheet.page.repeatFirst)
                malformed(path, where + u"的標題列範圍不正確"_s);
        }
        d.sheets.push_back(std::move(sheet));
    }
    d.model = d.sheets.front();
    return wb;
}

} // namespace dorvane
