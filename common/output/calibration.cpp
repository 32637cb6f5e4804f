// This installation's placement of a layout on its printer and stock, and the page that
// measures it.

#include "common/output/report_p.h"

#include "common/fonts.h"
#include "common/settings.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane {

// Reading and writing both build the key here, so a value is found again only under the same
// layout name, and layouts of one name share one entry.
QString calibrationKey(const QString &layoutName)
{
    return u"s_cal_"_s + layoutName;
}

// Reads the stored "dx,dy,scale", so "1.5,-2.0,98.0" gives shifts of 1.5 and -2 mm and a scale of
// 98 %. The result is all or nothing: one bad part leaves all three values at their defaults.
Calibration calibration(const Settings &settings, const QString &layoutName)
{
    Calibration c;
    // An empty text splits into one empty part, so it fails the count of three and yields the
    // defaults.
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

// Rounds to one decimal (98.26 is kept as 98.3). QString::number writes a point whatever the
// locale, so the comma stays free as the separator. Only the settings object changes here; writing
// it out is left to the caller.
void setCalibration(Settings &settings, const QString &layoutName, const Calibration &cal)
{
    const QString text = QString::number(cal.dx, 'f', 1) + u',' + QString::number(cal.dy, 'f', 1) +
                         u',' + QString::number(cal.scale, 'f', 1);
    settings.setValue(calibrationKey(layoutName), text);
}

// Scales from the sheet's upper left corner first and shifts afterwards, so the shifts are
// millimetres on paper whatever the scale: at 98 % with dx 2, x = 100 becomes 98 + 2 = 100. It
// works in place, so a second call would apply the values twice.
void reporting::calibrate(PageModel &model, const Calibration &cal)
{
    if (cal.isIdentity())
        return;
    const double s = cal.scale / 100.0;
    for (Page &page : model.pages) {
        for (PageItem &item : page.items) {
            item.rect = QRectF(item.rect.x() * s + cal.dx, item.rect.y() * s + cal.dy,
                               item.rect.width() * s, item.rect.height() * s);
            // Text size and line width shrink or grow with the rectangles; otherwise texts already
            // cut to their fields would no longer fit them.
            item.pointSize *= s;
            item.lineWidth *= s;
        }
    }
}

using reporting::calibrate;

PageModel calibrationPage(const Layout &layout, const Calibration &cal)
{
    PageModel model;
    model.pageSize = layout.pageSize;
    model.landscape = layout.landscape;
    model.pages.append(Page{});
    // The lambdas append through this reference, so no page may be added to the model after it is
    // taken.
    QList<PageItem> &items = model.pages.last().items;
    const double w = layout.pageSize.width(), h = layout.pageSize.height();
    auto line = [&](double x1, double y1, double x2, double y2, double width = 0.2) {
        PageItem i;
        i.kind = PageItem::Line;
        // The two corners are the line's ends, so width or height may be zero or negative, as for
        // the frame's bottom edge, drawn from right to left.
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
    // The centre is rounded to whole millimetres to match a ruler: a 210 x 297 sheet has it at
    // (105, 149).
    const QList<QPointF> crosses = {
        {c, c}, {w - c, c}, {c, h - c}, {w - c, h - c}, {std::round(w / 2), std::round(h / 2)}};
    for (const QPointF &p : crosses) {
        line(p.x() - arm, p.y(), p.x() + arm, p.y());
        line(p.x(), p.y() - arm, p.x(), p.y() + arm);
        // Beside the cross, on the side towards the middle of the sheet, so that it stays on it.
        const bool right = p.x() > w / 2 + 1;
        // The box is 40 mm wide and stays 1.5 mm clear of the cross, hence 41.5 on the right: for
        // x = 180 it runs from 138.5 to 178.5.
        text(QRectF(right ? p.x() - 41.5 : p.x() + 1.5, p.y() + 1, 40, 5),
             u"("_s + mm(p.x()) + u", "_s + mm(p.y()) + u") mm"_s, 9,
             (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // Label stock also gets its label outlines, placed by the same formula as the real labels:
    // with 3 columns, slot 4 is the second label of the second row.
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
    // Comes last, so the marks move as a real layout would while the printed coordinates stay
    // nominal. A ruler then shows what error remains.
    calibrate(model, cal);
    return model;
}

PageModel calibrationPage(const Layout &layout, const Settings &settings)
{
    return calibrationPage(layout, calibration(settings, layout.name));
}

} // namespace dorvane
