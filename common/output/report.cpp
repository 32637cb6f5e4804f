// The banded report and label writer: layout definitions, and laying rows out into pages.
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
//
// A field shows a value of the rows: a table field or a named value that the calling screen
// computes; "pageNo", "pageCount" and "today" (the ROC date) come from the writer itself.
// "{name}" in a fixed text is replaced by that value. A text wider than its box is cut at the
// last whole character that fits, measured in the element's font.

#include "common/output/report.h"

#include "common/fonts.h"
#include "common/settings.h"

#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace dorvane {

QStringList PageModel::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const PageItem &item : pages.at(page).items) {
        if (item.kind == PageItem::Text)
            out.append(item.text);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading definitions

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
        } else if (type == u"field") {
            e.kind = LayoutElement::Field;
            e.name = o.value(u"name"_s).toString().trimmed();
            if (e.name.isEmpty())
                fail(where + u"缺少 name"_s);
            e.optional = o.value(u"optional"_s).toBool();
            e.decimals = int(number(o, u"decimals"_s, -1, where));
            e.width = int(number(o, u"width"_s, 0, where));
            if (e.decimals > 15 || e.width < 0 || e.width > 255)
                fail(where + u"的數字格式不正確"_s);
        } else {
            fail(where + u"的 type 只能是 text、field 或 line"_s);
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

// ---------------------------------------------------------------------------------------------
// Calibration

QString calibrationKey(const QString &layoutName)
{
    return u"s_cal_"_s + layoutName;
}

Calibration calibration(const Settings &settings, const QString &layoutName)
{
    Calibration c;
    const QStringList parts = settings.text(calibrationKey(layoutName)).split(u',');
    if (parts.size() != 3)
        return c;
    bool ok1 = false, ok2 = false, ok3 = false;
    const double dx = parts.at(0).trimmed().toDouble(&ok1);
    const double dy = parts.at(1).trimmed().toDouble(&ok2);
    const double scale = parts.at(2).trimmed().toDouble(&ok3);
    // A value edited by hand into nonsense is ignored rather than printing off the sheet.
    if (ok1 && ok2 && ok3 && std::fabs(dx) <= 100 && std::fabs(dy) <= 100 && scale >= 50 &&
        scale <= 200) {
        c.dx = dx;
        c.dy = dy;
        c.scale = scale;
    }
    return c;
}

void setCalibration(Settings &settings, const QString &layoutName, const Calibration &cal)
{
    const QString text = QString::number(cal.dx, 'f', 1) + u',' + QString::number(cal.dy, 'f', 1) +
                         u',' + QString::number(cal.scale, 'f', 1);
    settings.setValue(calibrationKey(layoutName), text);
}

namespace {

void calibrate(PageModel &model, const Calibration &cal)
{
    if (cal.isIdentity())
        return;
    const double s = cal.scale / 100.0;
    for (Page &page : model.pages) {
        for (PageItem &item : page.items) {
            item.rect = QRectF(item.rect.x() * s + cal.dx, item.rect.y() * s + cal.dy,
                               item.rect.width() * s, item.rect.height() * s);
            item.pointSize *= s;
            item.lineWidth *= s;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring and cutting texts

class TextFitter
{
public:
    // Measured at 720 dots per inch, where hinting no longer changes advances.
    static constexpr double kPixelsPerPoint = 10.0;
    static constexpr double kMmPerPixel = 25.4 / (72.0 * kPixelsPerPoint);

    QString fit(const QString &text, const LayoutFont &font, double widthMm)
    {
        if (text.isEmpty())
            return text;
        Metrics &m = metrics(font);
        const double limit = widthMm / kMmPerPixel + 0.01;
        const QPair<QString, int> key(text, int(std::lround(widthMm * 100)));
        auto cached = m.fits.constFind(key);
        if (cached != m.fits.constEnd())
            return cached.value();
        QString result = text;
        if (m.fm.horizontalAdvance(text) > limit) {
            // The longest leading run of whole characters (graphemes) that fits.
            QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, text);
            qsizetype best = 0;
            for (qsizetype pos = bf.toNextBoundary(); pos > 0; pos = bf.toNextBoundary()) {
                if (m.fm.horizontalAdvance(text.left(pos)) > limit)
                    break;
                best = pos;
            }
            result = text.left(best);
        }
        if (m.fits.size() < 20000)
            m.fits.insert(key, result);
        return result;
    }

private:
    struct Metrics
    {
        explicit Metrics(const QFont &f) : fm(f) {}
        QFontMetricsF fm;
        QHash<QPair<QString, int>, QString> fits; // (text, width in 0.01 mm) -> fitted
    };

    Metrics &metrics(const LayoutFont &font)
    {
        const QString key =
            font.family + u'|' + QString::number(font.pointSize) + u'|' + (font.bold ? u'b' : u'n');
        auto it = m_metrics.find(key);
        if (it == m_metrics.end()) {
            QFont f(font.family);
            f.setPixelSize(std::max(1, int(std::lround(font.pointSize * kPixelsPerPoint))));
            f.setBold(font.bold);
            f.setKerning(false);
            it = m_metrics.emplace(key, Metrics(f)).first;
        }
        return it->second;
    }

    std::map<QString, Metrics> m_metrics;
};

QString numberText(double v, int decimals, int width)
{
    QString s;
    if (decimals >= 0)
        s = Dbf::numberText(v, decimals);
    else if (v == std::floor(v) && std::fabs(v) < 1e15)
        s = QString::number(qint64(v));
    else
        s = QString::number(v, 'g', 15);
    if (width > 0)
        s = s.rightJustified(width, u' ');
    return s;
}

// ---------------------------------------------------------------------------------------------
// Laying out

class Engine
{
public:
    Engine(const Layout &layout, const RowSource &rows) : L(layout), m_rows(rows)
    {
        m_today = RocDate::format(QDate::currentDate());
        m_model = std::make_shared<PageModel>();
        m_model->pageSize = layout.pageSize;
        m_model->landscape = layout.landscape;
    }

    std::shared_ptr<PageModel> run()
    {
        if (L.kind == Layout::Label)
            runLabels();
        else
            runReport();
        // Page counts are known only now.
        m_pageCount = int(m_model->pages.size());
        for (const Pending &p : std::as_const(m_pending)) {
            PageItem &item = m_model->pages[p.page].items[p.item];
            m_pageNo = p.page + 1;
            bool again = false;
            item.text = m_fitter.fit(textOf(*p.element, p.row, &again), p.element->font,
                                     p.element->rect.width());
        }
        return m_model;
    }

private:
    struct Pending
    {
        int page, item;
        const LayoutElement *element;
        int row;
    };

    // --- values -------------------------------------------------------------------------

    QString valueText(const QString &name, int row, const LayoutElement &e, bool *needsCount)
    {
        if (name.compare(u"pageNo"_s, Qt::CaseInsensitive) == 0)
            return QString::number(m_pageNo);
        if (name.compare(u"pageCount"_s, Qt::CaseInsensitive) == 0) {
            if (m_pageCount < 0) {
                *needsCount = true;
                return {};
            }
            return QString::number(m_pageCount);
        }
        if (name.compare(u"today"_s, Qt::CaseInsensitive) == 0)
            return m_today;
        if (row < 0)
            return {};
        const QVariant v = m_rows.value(row, name);
        if (!v.isValid() && e.optional)
            return {};
        if (!v.isValid())
            throw Error(Error::NoSuchField,
                        u"報表定義 "_s + L.file + u" 的欄位 "_s + name + u" 在資料中沒有"_s);
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return numberText(v.toDouble(), e.decimals, e.width);
        case QMetaType::QDate:
            return RocDate::format(v.toDate());
        case QMetaType::Bool:
            return v.toBool() ? u"T"_s : u"F"_s;
        default:
            return v.toString();
        }
    }

    QString textOf(const LayoutElement &e, int row, bool *needsCount)
    {
        if (e.kind == LayoutElement::Field)
            return valueText(e.name, row, e, needsCount);
        if (!e.text.contains(u'{'))
            return e.text;
        QString out;
        qsizetype i = 0;
        while (i < e.text.size()) {
            const qsizetype open = e.text.indexOf(u'{', i);
            const qsizetype close = open < 0 ? -1 : e.text.indexOf(u'}', open);
            if (open < 0 || close < 0) {
                out += QStringView(e.text).mid(i);
                break;
            }
            out += QStringView(e.text).mid(i, open - i);
            out += valueText(e.text.mid(open + 1, close - open - 1).trimmed(), row, e, needsCount);
            i = close + 1;
        }
        return out;
    }

    // --- placing ------------------------------------------------------------------------

    void place(const LayoutBand &band, int row, double x, double y)
    {
        Page &page = m_model->pages.last();
        for (const LayoutElement &e : band.elements) {
            PageItem item;
            if (e.kind == LayoutElement::Line) {
                item.kind = PageItem::Line;
                item.rect = e.rect.translated(x, y);
                item.lineWidth = e.lineWidth;
                page.items.append(item);
                continue;
            }
            bool needsCount = false;
            const QString text = textOf(e, row, &needsCount);
            item.kind = PageItem::Text;
            item.rect = e.rect.translated(x, y);
            item.text = needsCount ? QString() : m_fitter.fit(text, e.font, e.rect.width());
            item.fontFamily = e.font.family;
            item.pointSize = e.font.pointSize;
            item.bold = e.font.bold;
            item.align = e.align;
            if (needsCount)
                m_pending.append({int(m_model->pages.size() - 1), int(page.items.size()), &e, row});
            page.items.append(item);
        }
    }

    double left() const { return L.margins.left(); }
    double bodyBottom() const
    {
        return L.pageSize.height() - L.margins.bottom() -
               (L.pageFooter.present ? L.pageFooter.height : 0);
    }

    // The headers of the outer `repeatLevels` groups are repeated under the page header.
    void startPage(int row, int repeatLevels)
    {
        m_model->pages.append(Page{});
        m_pageNo = int(m_model->pages.size());
        m_y = L.margins.top();
        m_bodyOnPage = false;
        if (m_pageNo == 1 && L.title.present) {
            place(L.title, row, left(), m_y);
            m_y += L.title.height;
        }
        if (L.pageHeader.present) {
            place(L.pageHeader, row, left(), m_y);
            m_y += L.pageHeader.height;
        }
        for (int k = 0; k < repeatLevels && k < L.groups.size(); ++k) {
            const LayoutGroup &g = L.groups.at(k);
            if (g.repeatHeader && g.header.present) {
                place(g.header, row, left(), m_y);
                m_y += g.header.height;
            }
        }
    }

    void endPage(int row)
    {
        if (L.pageFooter.present)
            place(L.pageFooter, row, left(), bodyBottom());
    }

    // A band that does not fit goes to the next page, unless the page holds nothing of the
    // body yet (a band taller than the page would otherwise never be placed). The band belongs
    // to the outer `levels` groups, whose headers head the next page when they repeat.
    void put(const LayoutBand &band, int row, int lastRowOnPage, int levels)
    {
        if (!band.present)
            return;
        if (m_y + band.height > bodyBottom() + 1e-6 && m_bodyOnPage) {
            endPage(lastRowOnPage);
            startPage(row, levels);
        }
        place(band, row, left(), m_y);
        m_y += band.height;
        m_bodyOnPage = true;
    }

    QString groupKey(int level, int row)
    {
        const QVariant v = m_rows.value(row, L.groups.at(level).field);
        if (!v.isValid())
            throw Error(Error::NoSuchField, u"報表定義 "_s + L.file + u" 的群組欄位 "_s +
                                                L.groups.at(level).field + u" 在資料中沒有"_s);
        return v.toString();
    }

    void runReport()
    {
        const int n = m_rows.count();
        const int levels = int(L.groups.size());
        startPage(n > 0 ? 0 : -1, 0);
        QStringList keys(levels);
        for (int r = 0; r < n; ++r) {
            int changed = levels;
            QStringList now(levels);
            for (int k = 0; k < levels; ++k) {
                now[k] = groupKey(k, r);
                if (changed == levels && (r == 0 || now[k] != keys[k]))
                    changed = k;
            }
            if (r > 0) {
                for (int k = levels - 1; k >= changed; --k)
                    put(L.groups.at(k).footer, r - 1, r - 1, k + 1);
            }
            for (int k = changed; k < levels; ++k) {
                const LayoutGroup &g = L.groups.at(k);
                if (g.newPage && m_bodyOnPage) {
                    endPage(r - 1);
                    startPage(r, 0);
                    // Headers of the outer groups that did not change head the new page too.
                    for (int o = 0; o < k; ++o) {
                        if (L.groups.at(o).repeatHeader)
                            put(L.groups.at(o).header, r, r - 1, o);
                    }
                }
                put(g.header, r, r - 1, k);
            }
            keys = now;
            put(L.detail, r, r - 1, levels);
        }
        const int last = n - 1;
        if (n > 0) {
            for (int k = levels - 1; k >= 0; --k)
                put(L.groups.at(k).footer, last, last, k + 1);
        }
        put(L.summary, last, last, 0);
        endPage(last);
    }

    void runLabels()
    {
        const int n = m_rows.count();
        const int perSheet = L.labelsPerSheet();
        for (int r = 0; r < n; ++r) {
            const int slot = r % perSheet;
            if (slot == 0) {
                m_model->pages.append(Page{});
                m_pageNo = int(m_model->pages.size());
            }
            const int col = slot % L.columns;
            const int line = slot / L.columns;
            place(L.label, r, L.margins.left() + col * (L.labelSize.width() + L.gapX),
                  L.margins.top() + line * (L.labelSize.height() + L.gapY));
        }
    }

    const Layout &L;
    const RowSource &m_rows;
    std::shared_ptr<PageModel> m_model;
    TextFitter m_fitter;
    QString m_today;
    QList<Pending> m_pending;
    int m_pageNo = 0;
    int m_pageCount = -1;
    double m_y = 0;
    bool m_bodyOnPage = false;
};

} // namespace

std::shared_ptr<PageModel> layoutPages(const Layout &layout, const RowSource &rows,
                                       const Calibration &cal)
{
    std::shared_ptr<PageModel> model = Engine(layout, rows).run();
    calibrate(*model, cal);
    return model;
}

// ---------------------------------------------------------------------------------------------
// The calibration page

PageModel calibrationPage(const Layout &layout, const Calibration &cal)
{
    PageModel model;
    model.pageSize = layout.pageSize;
    model.landscape = layout.landscape;
    model.pages.append(Page{});
    QList<PageItem> &items = model.pages.last().items;
    const double w = layout.pageSize.width(), h = layout.pageSize.height();
    auto line = [&](double x1, double y1, double x2, double y2, double width = 0.2) {
        PageItem i;
        i.kind = PageItem::Line;
        i.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        i.lineWidth = width;
        items.append(i);
    };
    auto text = [&](const QRectF &r, const QString &t, double size,
                    Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        PageItem i;
        i.rect = r;
        i.text = t;
        i.fontFamily = printFontFamily();
        i.pointSize = size;
        i.align = a;
        items.append(i);
    };
    auto mm = [](double v) { return QString::number(v, 'f', v == std::floor(v) ? 0 : 1); };

    // The frame 10 mm inside the sheet's edges.
    const double f = 10;
    line(f, f, w - f, f, 0.5);
    line(w - f, f, w - f, h - f, 0.5);
    line(w - f, h - f, f, h - f, 0.5);
    line(f, h - f, f, f, 0.5);
    // Crosses 30 mm in from the corners and at the centre, their position beside each.
    const double c = 30, arm = 5;
    const QList<QPointF> crosses = {
        {c, c}, {w - c, c}, {c, h - c}, {w - c, h - c}, {std::round(w / 2), std::round(h / 2)}};
    for (const QPointF &p : crosses) {
        line(p.x() - arm, p.y(), p.x() + arm, p.y());
        line(p.x(), p.y() - arm, p.x(), p.y() + arm);
        // Beside the cross, on the side towards the middle of the sheet, so that it stays on it.
        const bool right = p.x() > w / 2 + 1;
        text(QRectF(right ? p.x() - 41.5 : p.x() + 1.5, p.y() + 1, 40, 5),
             u"("_s + mm(p.x()) + u", "_s + mm(p.y()) + u") mm"_s, 9,
             (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (layout.kind == Layout::Label) {
        for (int slot = 0; slot < layout.labelsPerSheet(); ++slot) {
            const double x = layout.margins.left() +
                             (slot % layout.columns) * (layout.labelSize.width() + layout.gapX);
            const double y = layout.margins.top() +
                             (slot / layout.columns) * (layout.labelSize.height() + layout.gapY);
            const QRectF r(x, y, layout.labelSize.width(), layout.labelSize.height());
            line(r.left(), r.top(), r.right(), r.top(), 0.1);
            line(r.right(), r.top(), r.right(), r.bottom(), 0.1);
            line(r.right(), r.bottom(), r.left(), r.bottom(), 0.1);
            line(r.left(), r.bottom(), r.left(), r.top(), 0.1);
        }
    }
    text(QRectF(c + 10, c + 10, w - 2 * c - 20, 7), u"印表機校正頁："_s + layout.name, 12,
         Qt::AlignHCenter | Qt::AlignVCenter);
    text(QRectF(c + 10, c + 18, w - 2 * c - 20, 6),
         u"左右位移 "_s + QString::number(cal.dx, 'f', 1) + u" mm，上下位移 "_s +
             QString::number(cal.dy, 'f', 1) + u" mm，縮放 "_s +
             QString::number(cal.scale, 'f', 1) + u"%"_s,
         10, Qt::AlignHCenter | Qt::AlignVCenter);
    text(QRectF(c + 10, c + 25, w - 2 * c - 20, 6),
         u"以尺量出各十字的位置，與旁邊的座標比較後調整位移與縮放。"_s, 10,
         Qt::AlignHCenter | Qt::AlignVCenter);
    calibrate(model, cal);
    return model;
}

PageModel calibrationPage(const Layout &layout, const Settings &settings)
{
    return calibrationPage(layout, calibration(settings, layout.name));
}

} // namespace dorvane
