/*
 * Supplies the text-file side of RoomFileScreen: the explanation for the user, the file dialog,
 * and the reading of a path through readRoomText.
 */
#include "rooms/txtin2.h"

#include "common/context.h"
#include "common/seam/desktop.h"
#include "rooms/roomplan.h"

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

// The layout told to the user adds up to 23 bytes a line: 1 + 2 + 4 + 8 + 8. It is display text
// only and has to be kept in step with what readRoomText reads.
txtin2::txtin2(AppContext &ctx, Table &claord, QWidget *parent)
    : RoomFileScreen(ctx, claord, parent,
                     u"「轉入文字檔」作業會將指定的文字資料檔內的內容，轉入目前的考場考生配當表\n"
                     u"1~1 (1)byte:考場記號\n"
                     u"2~3 (2)bytes:考區\n"
                     u"4~7(4bytes):試場代碼 \n"
                     u"8~15(8bytes):起始准號 \n"
                     u"16~23(8bytes):終止准號"_s,
                     false)
{
    setObjectName(u"txtin2"_s);
}

QString txtin2::askFile()
{
    return m_ctx.desktop.openFile(u"文字檔"_s, u"文字檔 (*.txt)"_s, m_ctx.appDir, u"開啟"_s);
}

QList<RoomLine> txtin2::read(const QString &path)
{
    return readRoomText(path);
}

void opentxtin2(AppContext &ctx, Table &claord, QWidget *parent)
{
    txtin2 screen(ctx, claord, parent);
    screen.exec();
}

} // namespace dorvane::rooms
