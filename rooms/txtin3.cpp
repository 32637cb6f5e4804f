#include "rooms/txtin3.h"

#include "common/context.h"
#include "common/seam/desktop.h"
#include "rooms/roomplan.h"

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

txtin3::txtin3(AppContext &ctx, Table &claord, QWidget *parent)
    : RoomFileScreen(
          ctx, claord, parent,
          u"「轉入EXCEL檔」作業會將指定的EXCEL資料檔內的內容，轉入目前的考場考生配當表"_s, true)
{
    setObjectName(u"txtin3"_s);
}

QString txtin3::askFile()
{
    // Spreadsheets saved by today's programs are .xlsx; the older .xls is read as well.
    return m_ctx.desktop.openFile(u"EXCEL檔"_s, u"EXCEL檔 (*.xls *.xlsx)"_s, m_ctx.appDir,
                                  u"開啟"_s);
}

QList<RoomLine> txtin3::read(const QString &path)
{
    return readRoomSheet(path);
}

void opentxtin3(AppContext &ctx, Table &claord, QWidget *parent)
{
    txtin3 screen(ctx, claord, parent);
    screen.exec();
}

} // namespace dorvane::rooms
