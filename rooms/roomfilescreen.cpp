/*
 * Takes a room plan file into the room table through a modal dialog, with the file format left to
 * the derived class: askFile picks a path and read turns it into RoomLine records. chooseFile only
 * fills the file box, so a path can also be typed. start reads the box, has the file parsed and
 * passes the lines to importRooms together with the state of the clear box.
 */
#include "rooms/roomfilescreen.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "rooms/roomplan.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

// The table is held by reference and has to outlive the dialog. clearAtStart sets only the first
// state of the clear box; start reads the box anew each time and does not reset it.
RoomFileScreen::RoomFileScreen(AppContext &ctx, Table &claord, QWidget *parent, const QString &help,
                               bool clearAtStart)
    : QDialog(parent ? parent : ctx.parent), m_ctx(ctx), m_claord(claord)
{
    setWindowTitle(u"轉入編碼作業視窗"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    helpText = new QLabel(help, this);
    helpText->setObjectName(u"helpText"_s);
    helpText->setWordWrap(true);
    helpText->setFrameShape(QFrame::StyledPanel);
    helpText->setMargin(8);
    layout->addWidget(helpText);

    auto *fileRow = new QHBoxLayout;
    auto *fileLabel = new QLabel(u"[來源]"_s, this);
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(u"fileEdit"_s);
    fileEdit->setMinimumWidth(fileEdit->fontMetrics().horizontalAdvance(QString(48, u'0')));
    setInputMethod(fileEdit, false);
    bindLabel(fileLabel, fileEdit);
    openButton = new QToolButton(this);
    openButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    openButton->setToolTip(u"選擇要轉入的檔案"_s);
    openButton->setAccessibleName(u"選擇要轉入的檔案"_s);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(openButton);
    layout->addLayout(fileRow);

    clearBox = new QCheckBox(u"清除以前的資料"_s, this);
    clearBox->setChecked(clearAtStart);
    layout->addWidget(clearBox);

    auto *buttons = new QHBoxLayout;
    startButton = new QPushButton(caption(u"開始轉入"_s, 'T'), this);
    exitButton = new QPushButton(caption(u"結束作業"_s, 'X'), this);
    for (QPushButton *b : {startButton, exitButton}) {
        // Keeps Enter in the file box from starting the import or closing the dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    setMinimumWidth(480);
    connect(openButton, &QToolButton::clicked, this, &RoomFileScreen::chooseFile);
    connect(startButton, &QPushButton::clicked, this, &RoomFileScreen::start);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);
}

void RoomFileScreen::chooseFile()
{
    guarded(m_ctx.desktop, [this] {
        const QString path = askFile();
        // An empty path, as from a cancelled choice, leaves the earlier entry in the box.
        if (!path.isEmpty())
            fileEdit->setText(QFileInfo(path).absoluteFilePath());
    });
}

void RoomFileScreen::start()
{
    guarded(m_ctx.desktop, [this] {
        const QString path = fileEdit->text().trimmed();
        // Also catches a box of nothing but spaces, since the text is trimmed, and a second click
        // after an import that emptied the box.
        if (path.isEmpty()) {
            m_ctx.desktop.error(u"請先選擇檔案開啟"_s);
            return;
        }
        // The whole file is read and checked before the first room row changes.
        const QList<RoomLine> lines = read(path);
        // An exception from read skips this call and the clearing below, so the room table stays
        // as it was and the path remains for another try.
        importRooms(m_claord, lines, clearBox->isChecked());
        fileEdit->clear();
    });
}

} // namespace dorvane::rooms
