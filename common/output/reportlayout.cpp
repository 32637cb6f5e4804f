// Reading the layout definitions of the report and label writer.
//
// Layout definitions are JSON files in the form folder of the application folder, named after
// the definition (form/sit.json). All lengths are millimetres, positions from the top left of
// the band (reports) or of the label (labels).
//
//   {
//     "kind": "report",                              or "label"
//     "page": { "size": "A4",                        A3 A4 A5 B4 B5 letter, or [width, height]
//               "orientation": "portrait",           or "landscape"
//               "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
//     "font": { "family": "print", "size": 10, "bold": false },   default of every element;
//                                       "print" is the Ming face, "screen" the sans face
//     "bands": {                        each band: { "height": 8, "elements": [ ... ] }
//       "title": ...,                   top of the first page
//       "pageHeader": ...,              top of every page (below the title on the first)
//       "detail": ...,                  once per row
//       "pageFooter": ...,              bottom of every page
//       "summary": ...                  after the last row
//     },
//     "groups": [                       outermost first; a group starts where its field changes
//       { "field": "p_schno", "newPage": false, "repeatHeader": false,
//         "header": { band }, "footer": { band } }
//     ],
//     "label": { "width": 64, "height": 34, "columns": 3, "rows": 8,   labels fill a sheet's
//                "gapX": 2, "gapY": 0,                                 columns, then its rows
//                "elements": [ ... ] }
//   }
//
// Elements:
//   { "type": "text",  "x": 0, "y": 0, "w": 40, "h": 6, "text": "第 {pageNo} 頁",
//     "font": { "size": 12, "bold": true }, "align": "center", "valign": "center" }
//   { "type": "field", "x": 0, "y": 0, "w": 20, "h": 6, "name": "p_sco1",
//     "decimals": 1, "width": 5, "optional": false }   optional: a name the rows lack prints
//                                                       nothing (otherwise it is an error)
//   { "type": "line",  "x1": 0, "y1": 6, "x2": 190, "y2": 6, "lineWidth": 0.3 }
//   { "type": "qr",    "x": 0, "y": 0, "w": 14, "h": 14, "name": "regno" }   the value as a QR
//                                       code, as large a square as the box holds
//
// A field shows a value of the rows: a table field or a named value that the calling screen
// computes; "pageNo", "pageCount" and "today" (the ROC date) come from the writer itself.
// "{name}" in a fixed text is replaced by that value. A text wider than its box is cut at the
// last whole character that fits, measured in the element's font.

#include "common/output/report.h"

#include "common/fonts.h"
#include "data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

class Parser
{
public:
    Parser(const QString &file) : m_file(file) {}

    [[noreturn]] void fail(const QString &why) const
    {
        throw Error(Error::Malformed, u"報表定義 "_s + m_file + u" 格式錯誤："_s + why);
    }

    double number(const QJsonObject &o, const QString &key, double fallback, const QString &where,
                  bool required = false) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required)
                fail(where + u"缺少 "_s + key);
            return fallback;
        }
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            fail(where + u"的 "_s + key + u" 不是數字"_s);
        return v.toDouble();
    }

    LayoutFont font(const QJsonValue &v, const LayoutFont &base, const QString &where) const
    {
        LayoutFont f = base;
        if (v.isUndefined())
            return f;
        if (!v.isObject())
            fail(where + u"的 font 不是物件"_s);
        const QJsonObject o = v.toObject();
        if (o.contains(u"family"_s))
            f.family = resolveFontFamily(o.value(u"family"_s).toString());
        f.pointSize = number(o, u"size"_s, f.pointSize, where + u"的字型"_s);
        if (f.pointSize <= 0 || f.pointSize > 400)
            fail(where + u"的字型大小不正確"_s);
        if (o.contains(u"bold"_s))
            f.bold = o.value(u"bold"_s).toBool();
        return f;
    }

    Qt::Alignment align(const QJsonObject &o, const QString &where) const
    {
        Qt::Alignment a;
        const QString h = o.value(u"align"_s).toString(u"left"_s);
        if (h == u"left")
            a = Qt::AlignLeft;
        else if (h == u"center")
            a = Qt::AlignHCenter;
        else if (h == u"right")
            a = Qt::AlignRight;
        else
            fail(where + u"的 align 只能是 left、center 或 right"_s);
        const QString v = o.value(u"valign"_s).toString(u"center"_s);
        if (v == u"top")
            a |= Qt::AlignTop;
        else if (v == u"center")
            a |= Qt::AlignVCenter;
        else if (v == u"bottom")
            a |= Qt::AlignBottom;
        else
            fail(where + u"的 valign 只能是 top、center 或 bottom"_s);
        return a;
    }

    LayoutElement element(const QJsonValue &v, const LayoutFont &base, const QString &where) const
    {
        if (!v.isObject())
            fail(where + u"不是物件"_s);
        const QJsonObject o = v.toObject();
        LayoutElement e;
        const QString type = o.value(u"type"_s).toString();
        if (type == u"line") {
            e.kind = LayoutElement::Line;
            // One call after the other, so that the first missing key is the one named.
            if (o.contains(u"x1"_s)) {
                const double x1 = number(o, u"x1"_s, 0, where, true);
                const double y1 = number(o, u"y1"_s, 0, where, true);
                const double x2 = number(o, u"x2"_s, 0, where, true);
                const double y2 = number(o, u"y2"_s, 0, where, true);
                e.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
            } else {
                const double x = number(o, u"x"_s, 0, where, true);
                const double y = number(o, u"y"_s, 0, where, true);
                const double w = number(o, u"w"_s, 0, where);
                const double h = number(o, u"h"_s, 0, where);
                e.rect = QRectF(x, y, w, h);
            }
            e.lineWidth = number(o, u"lineWidth"_s, 0.2, where);
            if (e.lineWidth <= 0)
                fail(where + u"的 lineWidth 必須大於 0"_s);
            return e;
        }
        if (type == u"text") {
            e.kind = LayoutElement::Text;
            if (!o.value(u"text"_s).isString())
                fail(where + u"缺少 text"_s);
            e.text = o.value(u"text"_s).toString();
        } else if (type == u"field" || type == u"qr") {
            e.kind = type == u"qr" ? LayoutElement::Qr : LayoutElement::Field;
            e.name = o.value(u"name"_s).toString().trimmed();
            if (e.name.isEmpty())
                fail(where + u"缺少 name"_s);
            e.optional = o.value(u"optional"_s).toBool();
            e.decimals = int(number(o, u"decimals"_s, -1, where));
            e.width = int(number(o, u"width"_s, 0, where));
            if (e.decimals > 15 || e.width < 0 || e.width > 255)
                fail(where + u"的數字格式不正確"_s);
        } else {
            fail(where + u"的 type 只能是 text、field、qr 或 line"_s);
        }
        const double x = number(o, u"x"_s, 0, where, true);
        const double y = number(o, u"y"_s, 0, where, true);
        const double w = number(o, u"w"_s, 0, where, true);
        const double h = number(o, u"h"_s, 0, where, true);
        e.rect = QRectF(x, y, w, h);
        if (e.rect.width() <= 0 || e.rect.height() <= 0)
            fail(where + u"的 w 與 h 必須大於 0"_s);
        e.font = font(o.value(u"font"_s), base, where);
        e.align = align(o, where);
        return e;
    }

    QList<LayoutElement> elements(const QJsonValue &v, const LayoutFont &base,
                                  const QString &where) const
    {
        QList<LayoutElement> out;
        if (v.isUndefined())
            return out;
        if (!v.isArray())
            fail(where + u"的 elements 不是陣列"_s);
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i)
            out.append(element(a.at(i), base, where + u"的第 %1 個元素"_s.arg(i + 1)));
        return out;
    }

    LayoutBand band(const QJsonValue &v, const LayoutFont &base, const QString &where) const
    {
        LayoutBand b;
        if (v.isUndefined() || v.isNull())
            return b;
        if (!v.isObject())
            fail(where + u"不是物件"_s);
        const QJsonObject o = v.toObject();
        b.present = true;
        b.height = number(o, u"height"_s, 0, where, true);
        if (b.height < 0)
            fail(where + u"的 height 不可為負"_s);
        b.elements = elements(o.value(u"elements"_s), base, where);
        return b;
    }

    QSizeF paper(const QJsonValue &v) const
    {
        if (v.isUndefined())
            return {210, 297};
        if (v.isArray()) {
            const QJsonArray a = v.toArray();
            if (a.size() == 2 && a.at(0).toDouble() > 0 && a.at(1).toDouble() > 0)
                return {a.at(0).toDouble(), a.at(1).toDouble()};
            fail(u"page 的 size 必須是 [寬, 高]"_s);
        }
        static const std::map<QString, QSizeF> sizes = {
            {u"a3"_s, {297, 420}},        {u"a4"_s, {210, 297}}, {u"a5"_s, {148, 210}},
            {u"b4"_s, {257, 364}},        {u"b5"_s, {182, 257}}, {u"letter"_s, {215.9, 279.4}},
            {u"legal"_s, {215.9, 355.6}},
        };
        const auto it = sizes.find(v.toString().trimmed().toLower());
        if (it == sizes.end())
            fail(u"不認得的紙張大小 "_s + v.toString());
        return it->second;
    }

    Layout layout(const QByteArray &json, const QString &name) const
    {
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
        if (perr.error != QJsonParseError::NoError)
            fail(perr.errorString() + u"（位置 %1）"_s.arg(perr.offset));
        if (!doc.isObject())
            fail(u"內容不是 JSON 物件"_s);
        const QJsonObject root = doc.object();
        Layout l;
        l.name = name;
        l.file = m_file;
        const QString kind = root.value(u"kind"_s).toString();
        if (kind == u"report")
            l.kind = Layout::Report;
        else if (kind == u"label")
            l.kind = Layout::Label;
        else
            fail(u"kind 只能是 report 或 label"_s);

        const QJsonObject page = root.value(u"page"_s).toObject();
        QSizeF size = paper(page.value(u"size"_s));
        const QString orientation = page.value(u"orientation"_s).toString(u"portrait"_s);
        if (orientation == u"landscape") {
            l.landscape = true;
            if (size.width() < size.height())
                size.transpose();
        } else if (orientation != u"portrait") {
            fail(u"orientation 只能是 portrait 或 landscape"_s);
        }
        l.pageSize = size;
        const QJsonObject m = page.value(u"margins"_s).toObject();
        const QString mw = u"page 的 margins"_s;
        l.margins = QMarginsF(number(m, u"left"_s, 10, mw), number(m, u"top"_s, 10, mw),
                              number(m, u"right"_s, 10, mw), number(m, u"bottom"_s, 10, mw));
        if (l.margins.left() < 0 || l.margins.top() < 0 || l.margins.right() < 0 ||
            l.margins.bottom() < 0 || l.margins.left() + l.margins.right() >= size.width() ||
            l.margins.top() + l.margins.bottom() >= size.height())
            fail(u"page 的 margins 不正確"_s);

        LayoutFont base;
        base.family = printFontFamily();
        base.pointSize = 10;
        base = font(root.value(u"font"_s), base, u"預設"_s);

        if (l.kind == Layout::Report) {
            const QJsonObject bands = root.value(u"bands"_s).toObject();
            l.title = band(bands.value(u"title"_s), base, u"title"_s);
            l.pageHeader = band(bands.value(u"pageHeader"_s), base, u"pageHeader"_s);
            l.detail = band(bands.value(u"detail"_s), base, u"detail"_s);
            l.pageFooter = band(bands.value(u"pageFooter"_s), base, u"pageFooter"_s);
            l.summary = band(bands.value(u"summary"_s), base, u"summary"_s);
            const QJsonArray groups = root.value(u"groups"_s).toArray();
            for (int i = 0; i < groups.size(); ++i) {
                const QString where = u"第 %1 層群組"_s.arg(i + 1);
                const QJsonObject g = groups.at(i).toObject();
                LayoutGroup group;
                group.field = g.value(u"field"_s).toString().trimmed();
                if (group.field.isEmpty())
                    fail(where + u"缺少 field"_s);
                group.newPage = g.value(u"newPage"_s).toBool();
                group.repeatHeader = g.value(u"repeatHeader"_s).toBool();
                group.header = band(g.value(u"header"_s), base, where + u"的 header"_s);
                group.footer = band(g.value(u"footer"_s), base, where + u"的 footer"_s);
                l.groups.append(group);
            }
            const double body = size.height() - l.margins.top() - l.margins.bottom();
            if (l.detail.present && l.detail.height <= 0)
                fail(u"detail 的 height 必須大於 0"_s);
            if (l.pageHeader.height + l.pageFooter.height + l.title.height + l.detail.height >
                body + 0.01)
                fail(u"title、pageHeader、detail 與 pageFooter 的高度合計超過紙張可印範圍"_s);
        } else {
            const QJsonValue lv = root.value(u"label"_s);
            if (!lv.isObject())
                fail(u"缺少 label"_s);
            const QJsonObject lo = lv.toObject();
            const QString where = u"label"_s;
            l.labelSize = QSizeF(number(lo, u"width"_s, 0, where, true),
                                 number(lo, u"height"_s, 0, where, true));
            l.columns = int(number(lo, u"columns"_s, 1, where));
            l.rows = int(number(lo, u"rows"_s, 1, where));
            l.gapX = number(lo, u"gapX"_s, 0, where);
            l.gapY = number(lo, u"gapY"_s, 0, where);
            if (l.labelSize.width() <= 0 || l.labelSize.height() <= 0 || l.columns < 1 ||
                l.rows < 1 || l.gapX < 0 || l.gapY < 0)
                fail(u"label 的大小、欄列數或間距不正確"_s);
            const double w =
                l.margins.left() + l.columns * l.labelSize.width() + (l.columns - 1) * l.gapX;
            const double h =
                l.margins.top() + l.rows * l.labelSize.height() + (l.rows - 1) * l.gapY;
            if (w > size.width() + 0.01 || h > size.height() + 0.01)
                fail(u"標籤的欄列排不進紙張"_s);
            l.label.present = true;
            l.label.height = l.labelSize.height();
            l.label.elements = elements(lo.value(u"elements"_s), base, where);
        }
        return l;
    }

private:
    QString m_file;
};

} // namespace

Layout parseLayout(const QByteArray &json, const QString &name, const QString &file)
{
    return Parser(file).layout(json, name);
}

Layout loadLayout(const QString &appDir, const QString &name)
{
    const QString relative = u"form/"_s + name + u".json"_s;
    QDir form(QDir(appDir).filePath(u"form"_s));
    QString path = form.filePath(name + u".json"_s);
    if (!QFileInfo::exists(path)) {
        // Definitions come from installations where names were not told apart by case.
        const QStringList entries = form.entryList({u"*.json"_s}, QDir::Files);
        for (const QString &e : entries) {
            if (e.compare(name + u".json"_s, Qt::CaseInsensitive) == 0)
                path = form.filePath(e);
        }
    }
    QFile file(path);
    if (!file.exists())
        throw Error(Error::Missing, u"找不到報表定義 "_s + relative);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Unreadable,
                    u"無法讀取報表定義 "_s + relative + u"："_s + file.errorString());
    return parseLayout(file.readAll(), name, relative);
}

} // namespace dorvane
