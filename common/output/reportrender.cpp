// Rendering laid-out pages with QPainter: the print preview, the default printer and PDF files.
// Pages are painted from the sheet's top left corner (full page), so a layout's positions are
// positions on the paper; what a printer cannot reach is the calibration's business.

#include "common/output/report.h"

#include "data/error.h"
#include "data/filewriter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolBar>

#include <map>

#include <qrencode.h>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

QPageSize pageSizeOf(const PageModel &model)
{
    QSizeF size = model.pageSize;
    if (size.width() > size.height())
        size.transpose(); // page sizes are named upright; the orientation turns them
    return QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

QPageLayout::Orientation orientationOf(const PageModel &model)
{
    return model.pageSize.width() > model.pageSize.height() ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait;
}

bool hasBoldWeight(const QString &family)
{
    static std::map<QString, bool> known;
    auto it = known.find(family);
    if (it == known.end()) {
        bool bold = false;
        for (const QString &style : QFontDatabase::styles(family)) {
            if (QFontDatabase::weight(family, style) >= QFont::DemiBold)
                bold = true;
        }
        it = known.emplace(family, bold).first;
    }
    return it->second;
}

void setUp(QPrinter &printer, const PageModel &model)
{
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(model));
    printer.setPageOrientation(orientationOf(model));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintAll(QPagedPaintDevice &device, const PageModel &model, const QString &what)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(Error::WriteFailed, u"無法開始輸出 "_s + what);
    for (int i = 0; i < model.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, model, i);
    }
    painter.end();
}

// The code's dark modules as filled squares (each run of a row as one rectangle), so preview,
// printer and PDF draw the same vector squares.
void paintQr(QPainter &painter, const QRectF &box, const QString &text)
{
    int side = 0;
    const QList<bool> modules = qrModules(text, &side);
    if (side == 0)
        return;
    const double quiet = 2;
    const double m = box.width() / (side + 2 * quiet);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int row = 0; row < side; ++row) {
        int col = 0;
        while (col < side) {
            if (!modules.at(qsizetype(row) * side + col)) {
                ++col;
                continue;
            }
            int end = col;
            while (end < side && modules.at(qsizetype(row) * side + end))
                ++end;
            painter.drawRect(QRectF(box.x() + (quiet + col) * m, box.y() + (quiet + row) * m,
                                    (end - col) * m, m));
            col = end;
        }
    }
    painter.restore();
}

} // namespace

QList<bool> qrModules(const QString &text, int *side)
{
    *side = 0;
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        throw Error(Error::BadValue, u"無法把「"_s + text + u"」做成 QR 碼"_s);
    QList<bool> modules(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0;
    *side = code->width;
    QRcode_free(code);
    return modules;
}

void paintPage(QPainter &painter, const PageModel &model, int page)
{
    if (page < 0 || page >= model.pages.size())
        return;
    // Positions are converted to device pixels rather than scaling the painter, so that fonts
    // keep their point sizes on every device.
    const double sx = painter.device()->logicalDpiX() / 25.4;
    const double sy = painter.device()->logicalDpiY() / 25.4;
    auto px = [&](const QRectF &r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    struct Face
    {
        QFont font;
        double emboldenPx = 0; // second stroke offset for a face without a bold weight
    };
    std::map<std::tuple<QString, double, bool>, Face> fonts;
    painter.setPen(QPen(Qt::black));
    for (const PageItem &item : model.pages.at(page).items) {
        if (item.kind == PageItem::Line) {
            painter.setPen(
                QPen(Qt::black, std::max(1.0, item.lineWidth * sx), Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(item.rect.left() * sx, item.rect.top() * sy),
                             QPointF(item.rect.right() * sx, item.rect.bottom() * sy));
            continue;
        }
        if (item.text.isEmpty())
            continue;
        if (item.kind == PageItem::Qr) {
            paintQr(painter, px(item.rect), item.text);
            continue;
        }
        const auto key = std::make_tuple(item.fontFamily, item.pointSize, item.bold);
        auto it = fonts.find(key);
        if (it == fonts.end()) {
            QFont f(item.fontFamily);
            f.setPointSizeF(item.pointSize);
            f.setBold(item.bold);
            f.setKerning(false);
            Face face{QFont(f, painter.device())};
            // The Ming print face has one weight only, and a PDF does not carry a synthesised
            // bold; such text is drawn a second time a hair to the right, which prints bold and
            // still extracts as one text.
            if (item.bold && !hasBoldWeight(item.fontFamily))
                face.emboldenPx = item.pointSize * 0.045 / 72.0 * painter.device()->logicalDpiX();
            it = fonts.emplace(key, face).first;
        }
        painter.setFont(it->second.font);
        painter.setPen(QPen(Qt::black));
        const int flags = int(item.align) | Qt::TextSingleLine | Qt::TextDontClip;
        const QRectF r = px(item.rect);
        painter.drawText(r, flags, item.text);
        if (it->second.emboldenPx > 0)
            painter.drawText(r.translated(it->second.emboldenPx, 0), flags, item.text);
    }
}

void writePdf(const QString &path, const PageModel &pages, const QString &title)
{
    FileWriter file(path, u"PDF 檔"_s);
    {
        QPdfWriter pdf(file.temporaryPath());
        pdf.setTitle(title);
        pdf.setCreator(u"dorvane"_s);
        pdf.setResolution(1200);
        pdf.setPageSize(pageSizeOf(pages));
        pdf.setPageOrientation(orientationOf(pages));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        paintAll(pdf, pages, u"PDF 檔 "_s + path);
    }
    // A painter that could not begin leaves nothing worth putting in the file's place.
    if (QFileInfo(file.temporaryPath()).size() == 0)
        file.fail(u"無法建立檔案"_s);
    file.commit();
}

void presentReport(QWidget *parent, const QString &layoutName, const PageModel &pages,
                   ReportDest dest, const QString &pdfPath)
{
    switch (dest) {
    case ReportDest::Pdf:
        if (pdfPath.isEmpty())
            throw Error(Error::Other, u"沒有指定 PDF 檔的名稱"_s);
        writePdf(pdfPath, pages, layoutName);
        return;
    case ReportDest::Printer: {
        if (pages.pages.isEmpty())
            return; // an empty run: no blank sheet of label stock comes out
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw Error(Error::Other, u"找不到預設印表機，請先在系統中設定印表機。"_s);
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(layoutName);
        setUp(printer, pages);
        paintAll(printer, pages, u"印表機 "_s + info.printerName());
        return;
    }
    case ReportDest::Preview:
        break;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(layoutName);
    setUp(printer, pages);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"預覽列印 - "_s + layoutName);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&pages](QPrinter *p) {
        setUp(*p, pages);
        QPainter painter(p);
        for (int i = 0; i < pages.pages.size(); ++i) {
            if (i > 0)
                p->newPage();
            paintPage(painter, pages, i);
        }
    });
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(u"PDF"_s);
        pdf->setObjectName(u"pdfAction"_s);
        pdf->setToolTip(u"存成 PDF 檔"_s);
        const QString offered =
            pdfPath.isEmpty() ? QDir::home().filePath(layoutName + u".pdf"_s) : pdfPath;
        QObject::connect(pdf, &QAction::triggered, &dialog, [&dialog, &pages, layoutName, offered] {
            QString file = QFileDialog::getSaveFileName(&dialog, u"存成 PDF 檔"_s, offered,
                                                        u"PDF 檔 (*.pdf)"_s);
            if (file.isEmpty())
                return;
            if (!file.endsWith(u".pdf"_s, Qt::CaseInsensitive))
                file += u".pdf"_s;
            try {
                writePdf(file, pages, layoutName);
            } catch (const Error &e) {
                QMessageBox::critical(&dialog, u"訊息視窗"_s, e.message());
            }
        });
    }
    // The dialog's own size leaves most of the tool bar, print and "PDF" included, behind
    // its overflow arrow; open it large enough to show the page and every button.
    if (const QScreen *screen = dialog.screen()) {
        const QRect room = screen->availableGeometry();
        const QToolBar *bar = dialog.findChild<QToolBar *>();
        const int wanted = std::max(room.width() * 3 / 4, bar ? bar->sizeHint().width() + 24 : 0);
        dialog.resize(std::min(wanted, room.width()), room.height() * 9 / 10);
    }
    dialog.exec();
}

} // namespace dorvane
