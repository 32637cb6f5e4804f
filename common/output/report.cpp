// The banded report and label writer: laying rows out into pages. Layout definitions are read
// in reportlayout.cpp (their format is described there), the calibration is applied in
// calibration.cpp, pages are painted in reportrender.cpp, and tables become rows in
// reporttable.cpp.

#include "common/output/report_p.h"

#include "common/fonts.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace dorvane {

using reporting::calibrate;

// Lists the texts in the order they were placed, empty ones included, but not QR contents. Pages
// count from 0; a page outside the model gives an empty list.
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

namespace {

// ---------------------------------------------------------------------------------------------
// Measuring and cutting texts

class TextFitter
{
public:
    // Measured at 720 dots per inch, where hinting no longer changes advances.
    static constexpr double kPixelsPerPoint = 10.0;
    // 25.4 / 720 is about 0.0353 mm, so a field 50 mm wide holds about 1417 pixels.
    static constexpr double kMmPerPixel = 25.4 / (72.0 * kPixelsPerPoint);

    // Cuts a text to the field's width; it neither wraps nor shrinks it. The result is empty when
    // not even the first character fits.
    QString fit(const QString &text, const LayoutFont &font, double widthMm)
    {
        if (text.isEmpty())
            return text;
        Metrics &m = metrics(font);
        // The small slack keeps rounding from cutting a text exactly as wide as its field.
        const double limit = widthMm / kMmPerPixel + 0.01;
        const QPair<QString, int> key(text, int(std::lround(widthMm * 100)));
        auto cached = m.fits.constFind(key);
        if (cached != m.fits.constEnd())
            return cached.value();
        QString result = text;
        if (m.fm.horizontalAdvance(text) > limit) {
            // The longest leading run of whole characters (graphemes) that fits.
            QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, text);
            // Stays 0 when the first grapheme is already too wide. Cutting at grapheme boundaries
            // keeps surrogate pairs and combining marks whole.
            qsizetype best = 0;
            for (qsizetype pos = bf.toNextBoundary(); pos > 0; pos = bf.toNextBoundary()) {
                if (m.fm.horizontalAdvance(text.left(pos)) > limit)
                    break;
                best = pos;
            }
            result = text.left(best);
        }
        // The limit bounds the memory per font; later texts are still fitted, only not remembered.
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

    // One entry per family, size and weight. References into a std::map survive later insertions,
    // so the returned one stays valid when other fonts are added.
    Metrics &metrics(const LayoutFont &font)
    {
        const QString key =
            font.family + u'|' + QString::number(font.pointSize) + u'|' + (font.bold ? u'b' : u'n');
        auto it = m_metrics.find(key);
        if (it == m_metrics.end()) {
            QFont f(font.family);
            // Ten pixels per point make 12 pt 120 pixels. The lower bound of 1 is there because a
            // pixel size must be greater than 0.
            f.setPixelSize(std::max(1, int(std::lround(font.pointSize * kPixelsPerPoint))));
            f.setBold(font.bold);
            f.setKerning(false);
            it = m_metrics.emplace(key, Metrics(f)).first;
        }
        return it->second;
    }

    std::map<QString, Metrics> m_metrics;
};

// Negative decimals mean automatic: 12.0 becomes "12", other values get up to 15 significant
// digits. The 1e15 bound keeps the cast to qint64 in range. Width only pads on the left (12 at
// width 5 gets three blanks) and never cuts a longer number.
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
    // Layout and rows are held by reference and must outlive the engine. The date is taken once,
    // so a run across midnight prints the same date throughout.
    Engine(const Layout &layout, const RowSource &rows) : L(layout), m_rows(rows)
    {
        m_today = RocDate::format(QDate::currentDate());
        m_model = std::make_shared<PageModel>();
        m_model->pageSize = layout.pageSize;
        m_model->landscape = layout.landscape;
    }

    // Works in two passes: the first places all bands and queues the texts that need the page
    // count, the second fills those in once the pages are counted.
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
            // valueText reads m_pageNo, so it must be set back to the item's own page: the whole
            // text, such as "{pageNo}/{pageCount}", is built anew.
            m_pageNo = p.page + 1;
            bool again = false;
            item.text = m_fitter.fit(textOf(*p.element, p.row, &again), p.element->font,
                                     p.element->rect.width());
        }
        return m_model;
    }

private:
    // Page and item are kept as indexes because the lists may move their contents as they grow;
    // the element belongs to the layout, which stays put.
    struct Pending
    {
        int page, item;
        const LayoutElement *element;
        int row;
    };

    // --- values -------------------------------------------------------------------------

    QString valueText(const QString &name, int row, const LayoutElement &e, bool *needsCount)
    {
        // The three built-in names are tested before the row, so a data field of the same name is
        // not reached.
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
        // Row -1 stands for a report without rows: its fields print empty instead of raising the
        // error below.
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
        if (e.kind == LayoutElement::Field || e.kind == LayoutElement::Qr)
            return valueText(e.name, row, e, needsCount);
        if (!e.text.contains(u'{'))
            return e.text;
        // Replaces each {name} by its value, so "Page {pageNo}" on page 3 gives "Page 3". Inserted
        // values are not searched for braces again, and an opening brace without a closing one is
        // copied as it stands.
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
        // Items go on the last page, so a page must have been started; x and y are the band's
        // upper left corner on the sheet.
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
            if (e.kind == LayoutElement::Qr) {
                // The code is a square of the shorter side at the element's upper left corner: 30
                // x 20 mm gives 20 x 20. Its text is not fitted, since cutting it would change
                // what the code says.
                const double side = std::min(e.rect.width(), e.rect.height());
                item.kind = PageItem::Qr;
                item.rect = QRectF(e.rect.x() + x, e.rect.y() + y, side, side);
                item.text = text.trimmed();
                page.items.append(item);
                continue;
            }
            item.kind = PageItem::Text;
            item.rect = e.rect.translated(x, y);
            item.text = needsCount ? QString() : m_fitter.fit(text, e.font, e.rect.width());
            item.fontFamily = e.font.family;
            item.pointSize = e.font.pointSize;
            item.bold = e.font.bold;
            item.align = e.align;
            // Must come before the append, as the current list size is the index this item is
            // about to get.
            if (needsCount)
                m_pending.append({int(m_model->pages.size() - 1), int(page.items.size()), &e, row});
            page.items.append(item);
        }
    }

    double left() const { return L.margins.left(); }
    double bodyBottom() const
    {
        // On a 297 mm sheet with a 10 mm margin and an 8 mm footer the body ends at 279, which is
        // also where endPage places the footer.
        return L.pageSize.height() - L.margins.bottom() -
               (L.pageFooter.present ? L.pageFooter.height : 0);
    }

    // The headers of the outer `repeatLevels` groups are repeated under the page header.
    void startPage(int row, int repeatLevels)
    {
        m_model->pages.append(Page{});
        m_pageNo = int(m_model->pages.size());
        m_y = L.margins.top();
        // Title, page header and repeated group headers do not count as body, so put() places a
        // band below them even when it is too tall for the page.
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

    // The footer takes its values from the row passed in, the last one on the page, while
    // startPage uses the row that opens the page.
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
        // The tolerance absorbs rounding in the summed heights. With the body ending at 279, a 12
        // mm band at 270 would reach 282 and moves to the next page.
        if (m_y + band.height > bodyBottom() + 1e-6 && m_bodyOnPage) {
            endPage(lastRowOnPage);
            startPage(row, levels);
        }
        place(band, row, left(), m_y);
        m_y += band.height;
        m_bodyOnPage = true;
    }

    // Keys are compared as text. Unlike an optional element, a missing group field is always an
    // error.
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
        // A page is started even without rows, so an empty report still has its title and page
        // header.
        startPage(n > 0 ? 0 : -1, 0);
        QStringList keys(levels);
        for (int r = 0; r < n; ++r) {
            // Becomes the outermost level whose key differs from the previous row, or stays at
            // levels when none does. Going from (A, 1) to (B, 1) gives 0, so the inner group
            // closes and reopens too although its own key is the same.
            int changed = levels;
            QStringList now(levels);
            for (int k = 0; k < levels; ++k) {
                now[k] = groupKey(k, r);
                if (changed == levels && (r == 0 || now[k] != keys[k]))
                    changed = k;
            }
            if (r > 0) {
                // Groups close from the innermost outwards, with the previous row, because the
                // footer's values belong to the group that just ended.
                for (int k = levels - 1; k >= changed; --k)
                    put(L.groups.at(k).footer, r - 1, r - 1, k + 1);
            }
            for (int k = changed; k < levels; ++k) {
                const LayoutGroup &g = L.groups.at(k);
                // The test for body content keeps the first group from leaving an empty page
                // before it.
                if (g.newPage && m_bodyOnPage) {
                    endPage(r - 1);
                    // No repeated headers are requested here, since the loop below places them
                    // itself.
                    startPage(r, 0);
                    // Headers of the outer groups that did not change head the new page too.
                    for (int o = 0; o < k; ++o) {
                        if (L.groups.at(o).repeatHeader)
                            put(L.groups.at(o).header, r, r - 1, o);
                    }
                }
                // Passing k leaves this group out of the repeated headers; if the band moves to a
                // new page, its header would otherwise appear twice.
                put(g.header, r, r - 1, k);
            }
            keys = now;
            put(L.detail, r, r - 1, levels);
        }
        // Is -1 without rows; the summary and page footer are still placed, with empty field
        // values.
        const int last = n - 1;
        if (n > 0) {
            // No later row closes the groups still open at the end, so all footers are placed
            // here, innermost first.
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
            // Labels fill the sheet row by row. With 3 columns and 24 labels per sheet, row 29
            // gets slot 5 on the second sheet, the third label of the second line. Without rows no
            // page is made.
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
    // Counts from 1 and follows the page being filled, or in the second pass the page of the
    // pending item.
    int m_pageNo = 0;
    // -1 means not known yet, which makes valueText report that the count is needed.
    int m_pageCount = -1;
    // Top of the next band, in millimetres from the sheet's upper edge.
    double m_y = 0;
    bool m_bodyOnPage = false;
};

} // namespace

std::shared_ptr<PageModel> layoutPages(const Layout &layout, const RowSource &rows,
                                       const Calibration &cal)
{
    std::shared_ptr<PageModel> model = Engine(layout, rows).run();
    // Applied after the layout is complete, so page breaks and text cuts do not depend on the
    // printer's calibration.
    calibrate(*model, cal);
    return model;
}

} // namespace dorvane
