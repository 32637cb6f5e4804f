/*
 * Gives certificate numbers to the passed candidates of one trade, takes them away again, and
 * proposes where the next series starts. The screen gathers its fields into a LicOptions and hands
 * it to numberCertificates or clearCertificates, which do the work without touching a widget and
 * report through the Desktop. Both walk the candidate table through a Selection, which sets filter
 * and order for the run and resets filter and row at its end. Numbering makes all its checks
 * before the first write, so a refused run changes nothing. A finished run is entered in the log
 * after the table has been written.
 */
#include "certificates/lic.h"

#include "certificates/liclog.h"
#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/inputrules.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rowmatch.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcutEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

namespace {

// These limits go with the widths used elsewhere: the padding to 6 and 8 digits, the patterns in
// nationalStart and areaStart, the slice in proposeLicStart and the validators of the two start
// boxes. Change them together.
constexpr int lastNationalSerial = 999999;
constexpr qint64 lastAreaNumber = 99999999;

// Prefix "123" and serial 45 give "123000045". Padding never shortens, so the caller has to keep
// the serial within lastNationalSerial.
QString nationalNumber(const QString &prefix, int serial)
{
    return prefix + QString::number(serial).rightJustified(6, u'0');
}

// The padding brings back the leading zero that a number loses: 1000001 becomes "01000001".
QString areaNumber(qint64 number)
{
    return QString::number(number).rightJustified(8, u'0');
}

bool allDigits(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    for (char c : bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Checks nothing itself: call it only on bytes that passed allDigits, and few enough for 64 bits.
// "01000001" gives 1000001.
qint64 digitsValue(QByteArrayView bytes)
{
    qint64 v = 0;
    for (char c : bytes)
        v = v * 10 + (c - '0');
    return v;
}

// Looks the trade up by its k_no and returns its k_5. An unknown trade gives an empty string,
// which numberCertificates then refuses as too short for a prefix.
QString tradeItemCode(Database &db, const QString &trade)
{
    for (const CodeName &c : codeNames(db, u"kind"_s, u"k_no"_s, u"k_5"_s)) {
        if (c.code == trade)
            return c.name;
    }
    return {};
}

// The candidates a run works on, in admission-number order, and the fields it reads and writes.
struct Selection
{
    std::shared_ptr<Table> table;
    FieldRef regno, kindno, sco, mark, p012, licno, areano;
    QList<int> rows;

    // Field references are resolved once here, so the loops over the candidates need no lookup by
    // name.
    explicit Selection(Database &db) : table(db.open(u"studata1"_s))
    {
        Table &t = *table;
        regno = t.ref(u"regno");
        kindno = t.ref(u"p_kindno");
        sco = t.ref(u"p_sco");
        mark = t.ref(u"mark");
        p012 = t.ref(u"p_012");
        licno = t.ref(u"p_licno");
        areano = t.ref(u"p_areano");
        // The run sees every candidate and walks them in admission-number order, whatever
        // another screen had filtered.
        t.clearFilter();
        t.setOrder(u"regno"_s);
    }
    // However the run ends, the candidate table is left unfiltered on its first row.
    ~Selection()
    {
        table->clearFilter();
        table->top();
    }
    // A copy would run the destructor a second time and move the shared table's row while the run
    // still goes on.
    Selection(const Selection &) = delete;
    Selection &operator=(const Selection &) = delete;

    // A type outside 1 to 4 means no choice was made: every row fits and notType has no effect.
    // With type 2, a row of type 2 fits and one of type 3 does not; notType swaps the two.
    bool testTypeFits(const Row &row, const LicOptions &o) const
    {
        if (o.testType < 1 || o.testType > 4)
            return true;
        return (row.integer(p012) == o.testType) != o.notType;
    }
};

} // namespace

// Zero stands for an unusable start: empty text, anything but one to six digits, and also
// "000000". Leading zeros are optional, so "12" and "000012" both give 12.
int nationalStart(const QString &text)
{
    static const QRegularExpression re(u"^\\d{1,6}$"_s);
    return re.match(text).hasMatch() ? text.toInt() : 0;
}

qint64 areaStart(const QString &text)
{
    static const QRegularExpression re(u"^\\d{8}$"_s);
    return re.match(text).hasMatch() ? text.toLongLong() : 0;
}

// Walks the trade's candidates from the highest admission number down and continues from the first
// one that holds a certificate number. If none does, both series start at 1, with the area code
// left open.
LicProposal proposeLicStart(Database &db, const QString &trade)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    Table &t = *stu;
    // The proposal only looks: the table's filter, order and row stay as the user left them.
    const EveryRow all(t);
    t.setOrder(u"regno"_s);
    const FieldRef kindno = t.ref(u"p_kindno"), licno = t.ref(u"p_licno"),
                   areano = t.ref(u"p_areano");
    const QList<int> rows = t.select(RowMatch(t).equals(kindno, trade));
    // The last one numbered in admission-number order, not the highest number.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const Row row = t.rowAt(*it);
        if (row.isBlank(licno))
            continue;
        LicProposal p;
        // The serial is the six bytes after a three-byte prefix, so the field must be at least
        // nine bytes wide. "123000045" gives 45 and the proposal "000046"; a serial that is not
        // all digits counts as 0 and proposes "000001".
        const QByteArrayView serial = row.bytes(licno).sliced(3, 6);
        const int next = (allDigits(serial) ? int(digitsValue(serial)) : 0) + 1;
        // After 999999 nothing is proposed, and numberCertificates refuses the empty box until a
        // start is typed.
        if (next <= lastNationalSerial)
            p.national = QString::number(next).rightJustified(6, u'0');
        const QByteArrayView area = row.bytes(areano);
        if (allDigits(area)) {
            // One eight-digit number: after serial 999999 the area code counts on.
            const qint64 nextArea = digitsValue(area) + 1;
            if (nextArea <= lastAreaNumber)
                p.area = areaNumber(nextArea);
        } else {
            p.area = u"??000001"_s;
        }
        return p;
    }
    return {u"000001"_s, u"??000001"_s};
}

// Works in the order check, choose, check again, write, log, report. Each refusal shows an error
// and returns before run.done is set, so the caller can tell it from a finished run.
LicRun numberCertificates(Database &db, Desktop &desktop, const LicOptions &o)
{
    LicRun run;
    const QString trade = o.trade.trimmed();
    const int national = nationalStart(o.national);
    const qint64 area = areaStart(o.area);
    if (trade.isEmpty() || national == 0 || area == 0) {
        desktop.error(u"職類代碼、總證號、地區碼不可空白"_s);
        return run;
    }
    // The first three characters of the item code open every national number of the trade. A
    // shorter prefix would shift the serial away from the place where proposeLicStart reads it.
    const QString prefix = tradeItemCode(db, trade).left(3);
    if (prefix.trimmed().size() < 3) {
        desktop.error(u"職類項目代碼不足三碼，無法編總證號"_s);
        return run;
    }

    // Built only once the entries have passed, so a mistyped start leaves the table's filter and
    // order alone. From here on each return goes through its destructor.
    Selection s(db);
    Table &t = *s.table;
    const QString mark = o.mark.trimmed();
    QList<int> chosen;
    // Only candidates who passed (p_sco is 1) are numbered. The rows come in admission-number
    // order, and the numbers are given out in that order.
    for (int recno : t.select(RowMatch(t).equals(s.kindno, trade).equals(s.sco, 1))) {
        const Row row = t.rowAt(recno);
        // An empty mark excludes nobody; without this test it would drop all the unmarked
        // candidates.
        if (!mark.isEmpty() && row.str(s.mark) == mark)
            continue;
        if (o.onlyUnnumbered && !row.isBlank(s.licno))
            continue;
        if (!s.testTypeFits(row, o))
            continue;
        chosen.append(recno);
    }
    int count = int(chosen.size());
    // With 30 candidates, a limit of 10 gives 10 and a limit of 50 leaves 30. A limit of 0 gives 0
    // and ends in the error below.
    if (o.limit && count >= o.limitCount)
        count = std::max(0, o.limitCount);
    if (count == 0) {
        desktop.error(u"無任何符合資料，此次作業無效"_s);
        return run;
    }
    // Cuts from the end, so the candidates with the lowest admission numbers keep their place.
    chosen.resize(count);

    // Six digits hold the national serials and eight the area numbers; a run that would go
    // past them is refused whole rather than cut short.
    if (qint64(national) + count - 1 > lastNationalSerial) {
        desktop.error(u"技術證總證號將超過999999，此次最多可編"_s +
                      rjust(lastNationalSerial - national + 1, 6) + u"人"_s);
        return run;
    }
    if (area + count - 1 > lastAreaNumber) {
        desktop.error(u"地區證號將超過99999999，此次最多可編"_s +
                      rjust(lastAreaNumber - area + 1, 6) + u"人"_s);
        return run;
    }

    // Area numbers run on across trades, and a start typed by hand may fall on numbers given
    // before: nobody outside the run may already hold one of its numbers.
    {
        // Indexed by record number, hence one element more than there are records. Rows of the run
        // are skipped below because their old numbers are about to be replaced; otherwise
        // numbering a trade again from the same start would clash with itself.
        std::vector<bool> inRun(size_t(t.recordCount()) + 1, false);
        for (int recno : std::as_const(chosen))
            inRun[size_t(recno)] = true;
        // The prefix is encoded once so that it can be compared with the raw field bytes, without
        // decoding a string for each candidate.
        const QByteArray prefixBytes = Big5::encode(prefix);
        const qint64 lastArea = area + count - 1;
        const int lastSerial = national + count - 1;
        // Selection has cleared the filter, so this goes through the candidates of all trades, not
        // just the chosen one.
        for (int recno : t.select()) {
            if (inRun[size_t(recno)])
                continue;
            const Row row = t.rowAt(recno);
            QString held;
            const QByteArrayView lic = row.bytes(s.licno);
            // Only a number with this prefix and exactly six more bytes can collide with the
            // national series; the same serial under another prefix is a different certificate.
            if (lic.size() == prefixBytes.size() + 6 &&
                lic.first(prefixBytes.size()) == prefixBytes) {
                const QByteArrayView serial = lic.sliced(prefixBytes.size());
                if (allDigits(serial)) {
                    const qint64 v = digitsValue(serial);
                    // Both ends count: a start of 100 for 5 candidates clashes with 100 to 104,
                    // not with 105.
                    if (v >= national && v <= lastSerial)
                        held = row.str(s.licno);
                }
            }
            // The area number has no trade prefix, so it is compared across all trades. It is
            // looked at only when the national number raised no clash, since one clash is enough
            // to refuse the run.
            if (held.isEmpty()) {
                const QByteArrayView a = row.bytes(s.areano);
                if (allDigits(a)) {
                    const qint64 v = digitsValue(a);
                    if (v >= area && v <= lastArea)
                        held = row.str(s.areano);
                }
            }
            if (!held.isEmpty()) {
                desktop.error(u"證號重複："_s + held + u"已編給准考證號碼"_s + row.str(s.regno) +
                              u"的考生，此次作業無效"_s);
                return run;
            }
        }
    }

    {
        // The writes stay inside this block and finish comes after the last of them. An exception
        // in the loop leaves the block without reaching finish.
        BulkChange bulk(u"編證號"_s, {&t});
        const int licField = s.licno.index(), areaField = s.areano.index();
        int serial = national;
        qint64 next = area;
        // Both series advance together: the third candidate gets national + 2 and area + 2. The
        // range checks above rely on this one step per candidate.
        for (int recno : std::as_const(chosen)) {
            t.setValueAt(recno, licField, nationalNumber(prefix, serial++));
            t.setValueAt(recno, areaField, areaNumber(next++));
        }
        bulk.finish(count);
    }
    run.done = true;
    run.count = count;
    run.firstNational = nationalNumber(prefix, national);
    run.lastNational = nationalNumber(prefix, national + count - 1);
    run.firstArea = areaNumber(area);
    run.lastArea = areaNumber(area + count - 1);
    // Logged only after the numbers are in the table. A log that cannot be written does not undo
    // them: run.done stays true and the problem is shown after the result.
    run.logProblem = appendLicLog(db.dataDir(), {u"寫入"_s, trade, count, run.firstNational,
                                                 run.lastNational, run.firstArea, run.lastArea});
    desktop.info(u"合格人數為:"_s + rjust(count, 6) + u"人\n末總證號:"_s + run.lastNational +
                 u"\n末地區證號:"_s + run.lastArea);
    if (!run.logProblem.isEmpty())
        desktop.error(run.logProblem);
    return run;
}

// Heeds only the trade and the test type; the starts, the mark, the limit and onlyUnnumbered play
// no part, nor does whether the candidate passed. An empty trade takes in the candidates of all
// trades, so the question with the head count is the last stop before the write.
LicRun clearCertificates(Database &db, Desktop &desktop, const LicOptions &o)
{
    LicRun run;
    const QString trade = o.trade.trimmed();
    Selection s(db);
    Table &t = *s.table;
    RowMatch match(t);
    if (!trade.isEmpty())
        match.equals(s.kindno, trade);
    QList<int> chosen;
    for (int recno : t.select(match)) {
        if (s.testTypeFits(t.rowAt(recno), o))
            chosen.append(recno);
    }
    const int count = int(chosen.size());
    // A refusal returns with nothing changed and nothing logged.
    if (!desktop.ask(u"您確定要清除:"_s + rjust(count, 6) + u"人的總證號與末地區證號嗎?"_s))
        return run;

    {
        BulkChange bulk(u"清除證號"_s, {&t});
        const int licField = s.licno.index(), areaField = s.areano.index();
        for (int recno : std::as_const(chosen)) {
            const Row row = t.rowAt(recno);
            // What was issued, for the trace of the series in the log.
            if (!row.isBlank(s.licno)) {
                if (run.firstNational.isEmpty())
                    run.firstNational = row.str(s.licno);
                run.lastNational = row.str(s.licno);
            }
            if (!row.isBlank(s.areano)) {
                if (run.firstArea.isEmpty())
                    run.firstArea = row.str(s.areano);
                run.lastArea = row.str(s.areano);
            }
            t.setValueAt(recno, licField, QString());
            t.setValueAt(recno, areaField, QString());
        }
        bulk.finish(count);
    }
    run.done = true;
    run.count = count;
    run.logProblem = appendLicLog(db.dataDir(), {u"清除"_s, trade, count, run.firstNational,
                                                 run.lastNational, run.firstArea, run.lastArea});
    desktop.info(u"共清除:"_s + rjust(count, 6) + u"人的總證號與末地區證號。"_s);
    if (!run.logProblem.isEmpty())
        desktop.error(run.logProblem);
    return run;
}

// --- The screen ------------------------------------------------------------------------------

namespace {

// The proposal button has a picture only: a magnifying glass over a number.
QIcon findIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(QColor(0x30, 0x50, 0x90), 1.6));
        p.setBrush(QColor(0xd8, 0xe8, 0xff));
        p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        p.setPen(QPen(QColor(0x50, 0x38, 0x20), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.6, 9.6), QPointF(14, 14));
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The label is made without a parent; the layout it is added to gives it one.
QLabel *fieldLabel(const QString &text, QWidget *field)
{
    auto *label = new QLabel(text);
    bindLabel(label, field);
    return label;
}

} // namespace

lic::lic(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(u"領照作業"_s);
    setObjectName(u"lic"_s);
    // Goes with openlic, which creates the screen with new and keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *outer = new QVBoxLayout(this);
    auto *about = new QLabel(
        u"領照作業會根據指定的職種和指定的技術證總證號起始碼、地區證號起始碼，除指定「代碼」外"
        u"(合格但不領證)、凡檢定合格者皆會編上流水碼"_s);
    about->setWordWrap(true);
    about->setTextFormat(Qt::PlainText);
    outer->addWidget(about);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    tradeBox = new QLineEdit;
    tradeBox->setReadOnly(true);
    // Shown as the read-only box it is: the trade is chosen from the list beside it.
    QPalette shown = tradeBox->palette();
    shown.setColor(QPalette::Base, shown.color(QPalette::Window));
    tradeBox->setPalette(shown);
    tradeBox->setMinimumWidth(fontMetrics().horizontalAdvance(u"00-00000-"_s) +
                              fontMetrics().horizontalAdvance(u'職') * 15);
    const QList<CodeName> items = codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_5"_s);
    QHash<QString, QString> itemCodes;
    for (const CodeName &c : items)
        itemCodes.insert(c.code, c.name);
    // The box reads like "01-12345-name", and options() and propose() take the trade back from its
    // first two characters. A change to this text has to keep the code in front. The lambda holds
    // its own copy of itemCodes, as it is used after the constructor has returned.
    tradeChoice = new CodeChoice(
        codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s), tradeBox,
        [itemCodes](const CodeName &c) -> QString {
            return c.code + u'-' + itemCodes.value(c.code) + u'-' + c.name.trimmed();
        },
        CodeChoice::FirstLine::Blank);
    proposeButton = new QPushButton;
    proposeButton->setIcon(findIcon());
    proposeButton->setToolTip(u"找出指定職類的技術&地區證號起碼"_s);
    proposeButton->setAccessibleName(u"找出指定職類的技術&地區證號起碼"_s);
    auto *tradeLabel = new QLabel(u"選擇職類"_s);
    tradeLabel->setBuddy(tradeChoice);
    tradeBox->setAccessibleName(u"選擇職類"_s);
    auto *tradeRow = new QHBoxLayout;
    tradeRow->addWidget(tradeChoice);
    tradeRow->addWidget(tradeBox, 1);
    tradeRow->addWidget(proposeButton);
    grid->addWidget(tradeLabel, 0, 0);
    grid->addLayout(tradeRow, 0, 1);

    nationalBox = new QLineEdit;
    // Limits typing only; an empty or zero start gets through here and is refused by
    // numberCertificates.
    nationalBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,6}"_s), nationalBox));
    nationalBox->setToolTip(u"六碼流水碼"_s);
    areaBox = new QLineEdit;
    // The proposal puts "??" where the area code goes until the user types it.
    areaBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9?]{0,8}"_s), areaBox));
    areaBox->setToolTip(u"前二碼為地區代碼，後六碼為流水號"_s);
    for (QLineEdit *box : {nationalBox, areaBox}) {
        setInputMethod(box, false);
        box->setFixedWidth(fontMetrics().horizontalAdvance(u"000000000"_s) + 16);
    }
    // Each box right after its label: the area start follows the national one on its line.
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(nationalBox);
    startRow->addSpacing(24);
    startRow->addWidget(fieldLabel(u"[地區證號起始碼]"_s, areaBox));
    startRow->addWidget(areaBox);
    startRow->addStretch(1);
    grid->addWidget(fieldLabel(u"[技術證總碼起始碼]"_s, nationalBox), 1, 0);
    grid->addLayout(startRow, 1, 1);

    markBox = new QLineEdit(u"X"_s);
    markBox->setMaxLength(1);
    markBox->setValidator(new UpperCaseValidator(QRegularExpression(u".?"_s), markBox));
    markBox->setToolTip(u"指定考生基本作業中【記號】，系統預設值為\"X\"不領照"_s);
    markBox->setFixedWidth(fontMetrics().horizontalAdvance(u"WW"_s) + 16);
    setInputMethod(markBox, false);
    continueBox = new QCheckBox(u"續編"_s);
    continueBox->setToolTip(u"只選擇尚未編碼的考生"_s);
    grid->addWidget(fieldLabel(u"[不領證記號]"_s, markBox), 2, 0);
    auto *markRow = new QHBoxLayout;
    markRow->addWidget(markBox);
    markRow->addSpacing(24);
    markRow->addWidget(continueBox);
    markRow->addStretch(1);
    grid->addLayout(markRow, 2, 1);

    auto *typeBox = new QGroupBox(u"[檢定項別]"_s);
    auto *typeRow = new QHBoxLayout(typeBox);
    typeGroup = new QButtonGroup(this);
    // The button ids are the test type values themselves, which options() passes on as they are.
    for (int type = 1; type <= 4; ++type) {
        auto *option = new QRadioButton(testTypeOption(type));
        typeGroup->addButton(option, type);
        typeRow->addWidget(option);
    }
    notBox = new QCheckBox(u"非"_s);
    notBox->setToolTip(u"將【檢定項別】的篩選條件作反向選取"_s);
    clearTypeButton = new QPushButton(u"Clear"_s);
    clearTypeButton->setToolTip(u"清除歸零"_s);
    clearTypeButton->setAutoDefault(false);
    typeRow->addWidget(notBox);
    typeRow->addWidget(clearTypeButton);
    typeRow->addStretch(1);
    outer->addWidget(typeBox);

    auto *limitGroup = new QGroupBox(u"[限制條件]"_s);
    auto *limitRow = new QHBoxLayout(limitGroup);
    limitBox = new QCheckBox(u"限制人數=>"_s);
    limitBox->setToolTip(u"指定發照人數(當號碼不連續時)"_s);
    limitCount = new QSpinBox;
    limitCount->setRange(0, 999999);
    limitCount->setValue(0);
    limitCount->setEnabled(false);
    limitCount->setAccessibleName(u"限制人數"_s);
    limitRow->addWidget(limitBox);
    limitRow->addWidget(limitCount);
    limitRow->addStretch(1);
    outer->addWidget(limitGroup);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    writeButton = new QPushButton(caption(u"寫入"_s, 'W'));
    writeButton->setToolTip(u"在指定的資料內填入指定的[技術&地區證號碼]"_s);
    clearButton = new QPushButton(caption(u"清除"_s, 'W'));
    clearButton->setToolTip(u"在指定的資料內刪除[技術&地區證號碼]"_s);
    exitButton = new QPushButton(caption(u"離開"_s, 'X'));
    exitButton->setToolTip(u"結束作業"_s);
    for (QPushButton *b : {writeButton, clearButton, exitButton}) {
        b->setAutoDefault(false);
        // Keeps the text before the "(", so a screen reader does not read out the shortcut letter.
        b->setAccessibleName(withoutAmpersand(b->text()).section(u'(', 0, 0));
        buttons->addWidget(b);
    }
    // "寫入" and "清除" share W: Alt+W writes, it never clears.
    writeButton->installEventFilter(this);
    clearButton->installEventFilter(this);
    outer->addLayout(buttons);
    outer->addStretch(1);

    // Choosing a trade fills in both starts at once, replacing what was typed there. The blank
    // line leaves them as they are.
    connect(tradeChoice, &CodeChoice::chosen, this, [this](const QString &code) {
        if (!code.isEmpty())
            propose();
    });
    connect(proposeButton, &QPushButton::clicked, this, &lic::propose);
    connect(clearTypeButton, &QPushButton::clicked, this, [this] {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that moment.
        typeGroup->setExclusive(false);
        if (QAbstractButton *b = typeGroup->checkedButton())
            b->setChecked(false);
        typeGroup->setExclusive(true);
    });
    connect(limitBox, &QCheckBox::toggled, limitCount, &QWidget::setEnabled);
    connect(writeButton, &QPushButton::clicked, this, &lic::write);
    connect(clearButton, &QPushButton::clicked, this, &lic::clear);
    connect(exitButton, &QPushButton::clicked, this, &lic::leave);
    // The screen opens on its trade choice: a stray Enter numbers nothing.
    setFocusProxy(tradeChoice);
}

// Takes the boxes as they stand, without judging them; the functions that receive the options do
// the checking.
LicOptions lic::options() const
{
    LicOptions o;
    o.trade = tradeBox->text().left(2).trimmed();
    o.national = nationalBox->text();
    o.area = areaBox->text();
    o.mark = markBox->text().trimmed();
    o.onlyUnnumbered = continueBox->isChecked();
    // checkedId is -1 when no type is chosen, which becomes 0, the value for no restriction.
    o.testType = std::max(0, typeGroup->checkedId());
    o.notType = notBox->isChecked();
    o.limit = limitBox->isChecked();
    o.limitCount = limitCount->value();
    return o;
}

// Turns the shared shortcut into a click on the write button, whichever button received it, and
// returns true so that the clear button never sees it. While the write button is disabled or
// hidden the key does nothing. Other events take the normal way.
bool lic::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Shortcut && (watched == writeButton || watched == clearButton)) {
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        if (shortcut->isAmbiguous() &&
            shortcut->key() == QKeySequence::mnemonic(writeButton->text())) {
            if (writeButton->isEnabled() && writeButton->isVisible())
                writeButton->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void lic::propose()
{
    guarded(m_ctx.desktop, [this] {
        const QString trade = tradeBox->text().left(2).trimmed();
        if (trade.isEmpty()) {
            m_ctx.desktop.error(u"職類代碼不可空白"_s);
            return;
        }
        const LicProposal p = proposeLicStart(m_ctx.db, trade);
        // Either text can be empty when its series has run out; the old start is then wiped rather
        // than left standing.
        nationalBox->setText(p.national);
        areaBox->setText(p.area);
    });
}

void lic::write()
{
    // The returned LicRun is not needed here, because the user has already been told the outcome
    // through the desktop.
    guarded(m_ctx.desktop, [this] { numberCertificates(m_ctx.db, m_ctx.desktop, options()); });
}

void lic::clear()
{
    guarded(m_ctx.desktop, [this] { clearCertificates(m_ctx.db, m_ctx.desktop, options()); });
}

// Puts the candidate table back to unfiltered and on its first row before closing. The screen
// deletes itself on close, so closeScreen comes last and no member is used after it.
void lic::leave()
{
    guarded(m_ctx.desktop, [this] {
        auto stu = m_ctx.db.open(u"studata1"_s);
        stu->clearFilter();
        stu->top();
    });
    closeScreen(this);
}

// Hands the screen to the application's own way of showing it if there is one, otherwise opens it
// as a window of its own.
void openlic(AppContext &ctx)
{
    auto *screen = new lic(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::certificates
