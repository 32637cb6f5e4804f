/*
 * Turns the per-school, per-trade counts of the fee file into admission numbers in reglab, then
 * reads those rows back for the labels, the two count sheets and the comparison with the
 * candidates in studata1. A number has seven digits: test type less one, two digits of trade, four
 * of serial. It stands in two equal rows, and readers have to allow for that pairing. Numbering
 * comes first, since the labels and sheets draw on reglab alone and tell the user when it is
 * empty. The screen class at the end gathers the options and calls the free functions under
 * guarded.
 */
#include "registration/autonum.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/feefile.h"
#include "common/output/calibrationdialog.h"
#include "common/output/report.h"
#include "common/output/typeranges.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

// Ends the refusal thrown in autonumber and is handed to readFeeFile as well, so both sources of
// refusal can tell the user that no number was made.
const QString nothingNumbered = u"沒有產生任何號碼"_s;

QString serialText(int serial)
{
    // Pads to four digits, 7 giving "0007". rightJustified does not cut longer text, so 10000
    // would come out with five digits; the limit checked in autonumber keeps every serial within
    // four.
    return QString::number(serial).rightJustified(4, u'0');
}

} // namespace

int autonumber(Database &db, const Progress &progress)
{
    // The highest codes bound the loops and the fee table alike: fee.rows[j] belongs to school j +
    // 1 and trades[k - 1] to trade k.
    const int trades = highestCode(db, u"kind"_s, u"k_no"_s);
    const int schools = highestCode(db, u"schno"_s, u"no"_s);
    const FeeFile fee = readFeeFile(db, {trades, schools, nothingNumbered});

    // Every block is known before reglab is touched, so a refusal leaves it as it was.
    int total = 0;
    for (int type = 1; type <= 4; ++type) {
        for (int k = 1; k <= trades; ++k) {
            // Added up over all schools, because they share one serial per test type and trade.
            // Two schools with 6000 and 4000 numbers make 10000 and are refused, though neither is
            // over the limit alone.
            int numbers = 0;
            for (const FeeRow &row : fee.rows)
                numbers += row.trades[size_t(k - 1)].both(type);
            if (numbers > 9999)
                throw Error(Error::BadValue, u"職種 "_s + twoDigits(k) + u" "_s +
                                                 testTypeName(type) +
                                                 u"的准考證號碼超過 9999 個，"_s + nothingNumbered);
            // Counts numbers, not rows, to match what done counts in the second pass.
            total += numbers;
        }
    }

    // The table is emptied and refilled below, so it is opened for this use alone. This comes
    // after the checks, which may still throw.
    std::shared_ptr<Table> reglab = db.openExclusive(u"reglab"_s);
    BulkChange bulk(u"自動編碼"_s, {reglab.get()}, progress);
    reglab->zap();
    // Both fields are looked up once here instead of by name for every row appended.
    const FieldRef no = reglab->ref(u"no");
    const FieldRef schno = reglab->ref(u"schno");
    int done = 0;
    for (int type = 1; type <= 4; ++type) {
        // Test types 1 to 4 become the leading digits 0 to 3. Type 1, trade 1, serial 1 therefore
        // gives "0010001", the value the two range boxes of the screen start with.
        const QString digit = QString::number(type - 1);
        for (int k = 1; k <= trades; ++k) {
            const QString prefix = digit + twoDigits(k);
            // Starts again for each test type and trade but not for each school. If school 01
            // needs 3 numbers and school 02 needs 2, they get 0001 to 0003 and 0004 to 0005.
            int serial = 0;
            for (qsizetype j = 0; j < fee.rows.size(); ++j) {
                const int numbers = fee.rows[j].trades[size_t(k - 1)].both(type);
                // The school code is not read from the fee row; it follows from the row's
                // position, so the rows must stay in code order without gaps.
                const QString school = twoDigits(int(j) + 1);
                for (int n = 0; n < numbers; ++n) {
                    const QString regno = prefix + serialText(++serial);
                    // The two rows of a number are equal in both fields. The division by two at
                    // the end, and the doubled row count given to finish, rest on exactly two
                    // copies.
                    for (int copy = 0; copy < 2; ++copy) {
                        reglab->appendBlank();
                        reglab->setStr(no, regno);
                        reglab->setStr(schno, school);
                    }
                    // Progress is told once per 2000 numbers, as the screen's callback repaints
                    // and runs the event loop, which would be costly for each number.
                    if (++done % 2000 == 0)
                        bulk.progress(done, total, u"產生 %1 號"_s.arg(regno));
                }
            }
        }
    }
    // Brings the display to the full count when the total is no multiple of 2000: 4500 numbers
    // report at 2000, 4000 and then here.
    bulk.progress(done, total, {});
    // Here rows are counted, two for each number. The cast comes before the multiplication, so the
    // doubling is done in 64 bits.
    bulk.finish(qint64(done) * 2);
    return reglab->count() / 2;
}

QString autonumberMessage(int numbers)
{
    return u"合計："_s + rjust(numbers, 5) + u"個號碼"_s;
}

// --- Labels ------------------------------------------------------------------------------

namespace {

const QString schoolOrder = u"schno_no"_s;

// reglab by school and number, a tag of this screen's own kept in memory only.
void orderBySchool(Table &reglab)
{
    // The tag is added just once to a table object; one that already carries it is merely switched
    // to that order. The two rows of a number have the same key and so come out side by side.
    if (!reglab.tags().contains(schoolOrder))
        reglab.addTag({schoolOrder, {u"schno"_s, u"no"_s}});
    reglab.setOrder(schoolOrder);
}

} // namespace

void printRegLabels(AppContext &ctx, const LabelOptions &options)
{
    std::shared_ptr<Table> reglab = ctx.db.openExclusive(u"reglab"_s);
    // Declared ahead of the order and the filter, so it lives through the printing and is
    // destroyed on every way out, the early return included.
    const FilterRelease release(*reglab, QString());
    orderBySchool(*reglab);
    if (!options.all) {
        const QString from = options.from.trimmed();
        const QString to = options.to.trimmed();
        const FieldRef no = reglab->ref(u"no");
        // The bounds are compared as text, which agrees with numeric order for numbers of equal
        // length. A shorter bound works as a prefix: from "001" to "002" takes "0010001" but not
        // "0020001", which sorts after "002". An empty upper bound lets no number through. The
        // bounds are captured by value because the table keeps the filter beyond this block.
        reglab->setFilter(
            [from, to, no](const Row &r) {
                const QString n = r.str(no).trimmed();
                return n >= from && n <= to;
            },
            u"no 從 "_s + from + u" 到 "_s + to);
    }
    reglab->top();
    if (reglab->count() == 0) {
        // The message goes by the option and not by the cause: with a range given, the second text
        // appears even if reglab holds no rows at all.
        ctx.desktop.info(options.all ? u"尚未產生任何准考證號碼，請先自動編碼"_s
                                     : u"從第 "_s + options.from.trimmed() + u" 號到第 "_s +
                                           options.to.trimmed() + u" 號之間沒有任何號碼"_s);
        return;
    }
    printReport(ctx.desktop, ctx.appDir, ctx.settings, u"reglab"_s, *reglab,
                regLabelValues(ctx.db, options.title), ReportDest::Preview);
}

NamedValues regLabelValues(Database &db, const AutonumTitle &title)
{
    // A run of labels names the same few schools thousands of times.
    auto schools = std::make_shared<QHash<QString, QString>>();
    const QString year = QString::number(title.year);
    const QString area = title.areaName;
    // Keeps a reference to db, so the result must not be used after the database is gone. Year and
    // area are copies, as title may be a temporary. The cache sits behind a shared pointer, so
    // copies of this function fill one and the same hash.
    return [&db, schools, year, area](const QString &name, const Row &row) -> QVariant {
        if (name == u"school") {
            const QString code = row.str(u"schno").trimmed();
            // The trimmed code is the key, and whatever fd_sch returns is kept, an empty name too,
            // so each code is looked up once.
            auto it = schools->find(code);
            if (it == schools->end())
                it = schools->insert(code, fd_sch(db, code));
            return *it;
        }
        if (name == u"year")
            return year;
        if (name == u"area")
            return area;
        // A name not handled here gets an invalid QVariant.
        return {};
    };
}

// --- The two count sheets ----------------------------------------------------------------

namespace {

// reglab's numbers grouped by an outer and an inner code (school and trade, or trade and
// school), the double rows counted as they stand.
using Groups = std::map<int, std::map<int, TypeRanges>>;

Groups groupNumbers(Table &reglab, bool bySchool)
{
    // Ordered maps, so the sheets and the lines within them come out by ascending code without a
    // sort.
    Groups groups;
    const FieldRef no = reglab.ref(u"no");
    const FieldRef schno = reglab.ref(u"schno");
    EveryRow all(reglab);
    for (int recno : reglab.select()) {
        const Row row = reglab.rowAt(recno);
        const QString number = row.str(no).trimmed();
        const int school = row.str(schno).trimmed().toInt();
        // The trade is not stored in a field of its own; it is cut from the number. "0120007" is
        // trade 12, between the type digit and the serial 0007. The whole number goes to
        // TypeRanges, which therefore still sees the type digit. Text that is not a number gives
        // code 0.
        const int trade = number.mid(1, 2).toInt();
        if (bySchool)
            groups[school][trade].add(number);
        else
            groups[trade][school].add(number);
    }
    return groups;
}

std::optional<Workbook> regnoSheets(AppContext &ctx, const AutonumTitle &title, bool bySchool)
{
    std::shared_ptr<Table> reglab = ctx.db.openExclusive(u"reglab"_s);
    const Groups groups = groupNumbers(*reglab, bySchool);
    if (groups.empty()) {
        ctx.desktop.info(u"尚未產生任何准考證號碼，請先自動編碼"_s);
        return std::nullopt;
    }
    // The groups are keyed by int, so the code is turned back into its two-digit text before the
    // name is looked up.
    auto school = [&ctx](int code) {
        const QString c = twoDigits(code);
        return codeWithName(c, fd_sch(ctx.db, c));
    };
    auto trade = [&ctx](int code) {
        const QString c = twoDigits(code);
        return codeWithName(c, fd_kind(ctx.db, c));
    };
    QList<RangeSheet> sheets;
    // The outer code gives the sheet its name and title, the inner codes its lines, which is why
    // the heading names the opposite kind. A null lines pointer makes a sheet with title and
    // heading but no lines.
    auto addSheet = [&](int code, const std::map<int, TypeRanges> *lines) {
        RangeSheet sheet;
        sheet.name = twoDigits(code);
        sheet.title = rangeTitle(title.year, title.areaName, bySchool ? school(code) : trade(code));
        sheet.heading = bySchool ? u"職類名稱"_s : u"學校名稱"_s;
        if (lines) {
            for (const auto &[inner, ranges] : *lines)
                sheet.lines.append({bySchool ? trade(inner) : school(inner), ranges});
        }
        sheets.append(sheet);
    };
    // A school without numbers has no entry in groups, so the codes are counted up instead of
    // walking the map. With 5 schools and none for 03, sheet 03 is still made from a null pointer.
    // Trades come from the map and appear only when they have numbers.
    if (bySchool) {
        const int schools = highestCode(ctx.db, u"schno"_s, u"no"_s);
        for (int j = 1; j <= schools; ++j) {
            const auto it = groups.find(j);
            addSheet(j, it == groups.end() ? nullptr : &it->second);
        }
    } else {
        for (const auto &[k, lines] : groups)
            addSheet(k, &lines);
    }
    return rangeWorkbook(ctx.appDir, sheets, 2);
}

} // namespace

std::optional<Workbook> regnoBySchool(AppContext &ctx, const AutonumTitle &title)
{
    return regnoSheets(ctx, title, true);
}

std::optional<Workbook> regnoByTrade(AppContext &ctx, const AutonumTitle &title)
{
    return regnoSheets(ctx, title, false);
}

// --- The numbers against the candidates --------------------------------------------------

NumberCheck checkNumbers(Database &db)
{
    QHash<QString, QString> blocks; // number -> the school it was handed out to
    {
        // reglab is needed just to fill blocks; the scope lets go of this exclusive handle before
        // the candidates are read.
        std::shared_ptr<Table> reglab = db.openExclusive(u"reglab"_s);
        const FieldRef no = reglab->ref(u"no");
        const FieldRef schno = reglab->ref(u"schno");
        EveryRow all(*reglab);
        for (int recno : reglab->select()) {
            const Row row = reglab->rowAt(recno);
            // Inserting an existing key replaces its value, so the two rows of a number become one
            // entry.
            blocks.insert(row.str(no).trimmed(), row.str(schno).trimmed());
        }
    }
    NumberCheck check;
    // A set, because several candidates may carry the same number.
    QSet<QString> held;
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const FieldRef regno = stu->ref(u"regno");
    const FieldRef school = stu->ref(u"p_schno");
    const FieldRef name = stu->ref(u"p_name");
    {
        EveryRow all(*stu);
        for (int recno : stu->select()) {
            const Row row = stu->rowAt(recno);
            const QString number = row.str(regno).trimmed();
            // A candidate without a number goes into none of the three lists.
            if (number.isEmpty())
                continue;
            // For an unknown number value() gives an empty string, which leaves blockSchool empty
            // on the lines of unnumbered.
            const NumberCheckLine line{number, blocks.value(number), row.str(school).trimmed(),
                                       row.str(name).trimmed()};
            const auto it = blocks.constFind(number);
            if (it == blocks.constEnd()) {
                check.unnumbered.append(line);
                continue;
            }
            // Marked as held before the schools are compared, so a number used by another school's
            // candidate is listed under elsewhere and not under unused as well.
            held.insert(number);
            if (*it != line.candidateSchool)
                check.elsewhere.append(line);
        }
    }
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it) {
        if (!held.contains(it.key()))
            check.unused.append({it.key(), it.value(), {}, {}});
    }
    auto byNumber = [](const NumberCheckLine &a, const NumberCheckLine &b) {
        return a.regno < b.regno;
    };
    // The hash yields its keys in no set order, hence the sort. Each number occurs once in unused,
    // so a plain sort will do; the other two lists can repeat a number, and the stable sort keeps
    // such candidates in the order they were read.
    std::sort(check.unused.begin(), check.unused.end(), byNumber);
    std::stable_sort(check.unnumbered.begin(), check.unnumbered.end(), byNumber);
    std::stable_sort(check.elsewhere.begin(), check.elsewhere.end(), byNumber);
    return check;
}

Workbook numberCheckWorkbook(Database &db, const NumberCheck &check)
{
    Workbook wb;
    wb.setOutputName(u"numcheck"_s);
    const QStringList heads = {u"項目"_s, u"准考證號碼"_s, u"配號學校"_s, u"考生學校"_s, u"姓名"_s};
    // Workbook cells count from 1 and the list from 0. Row 1 holds the headings, so the data
    // starts in row 2.
    for (int c = 0; c < heads.size(); ++c)
        wb.setText(1, c + 1, heads[c]);
    QHash<QString, QString> names;
    auto school = [&](const QString &code) -> QString {
        // The lines of unused have no candidate school and those of unnumbered no block school;
        // their cells stay empty without a lookup.
        if (code.isEmpty())
            return {};
        auto it = names.find(code);
        if (it == names.end())
            it = names.insert(code, codeWithName(code, fd_sch(db, code)));
        return *it;
    };
    // Shared by the three write calls, so the lists follow one another: 3 unused numbers fill rows
    // 2 to 4 and the next list begins in row 5. The first column tells them apart.
    int row = 2;
    auto write = [&](const QString &item, const QList<NumberCheckLine> &lines) {
        for (const NumberCheckLine &l : lines) {
            wb.setText(row, 1, item);
            wb.setText(row, 2, l.regno);
            wb.setText(row, 3, school(l.blockSchool));
            wb.setText(row, 4, school(l.candidateSchool));
            wb.setText(row, 5, l.name);
            ++row;
        }
    };
    write(u"未發給考生的號碼"_s, check.unused);
    write(u"沒有配號的考生"_s, check.unnumbered);
    write(u"號碼屬於他校的考生"_s, check.elsewhere);
    // Comes last, when all the text that decides the column widths is in place.
    wb.autoFit(1, 5);
    return wb;
}

QString numberCheckMessage(const NumberCheck &check)
{
    if (check.isEmpty())
        return u"考生的准考證號碼與配號相符"_s;
    return u"未發給考生的號碼："_s + rjust(check.unused.size(), 5) + u"個\n"_s +
           u"沒有配號的考生："_s + rjust(check.unnumbered.size(), 5) + u"人\n"_s +
           u"號碼屬於他校的考生："_s + rjust(check.elsewhere.size(), 5) + u"人"_s;
}

void runNumberCheck(AppContext &ctx)
{
    const NumberCheck check = checkNumbers(ctx.db);
    // When all agree no workbook is saved. The message follows in either case, after the workbook
    // has been shown.
    if (!check.isEmpty()) {
        const QString path = numberCheckWorkbook(ctx.db, check).saveToOutput(ctx.appDir);
        ctx.desktop.showWorkbook(path);
    }
    ctx.desktop.info(numberCheckMessage(check));
}

// --- The screen --------------------------------------------------------------------------

autonum::autonum(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_number(new QPushButton(caption(u"自動編碼"_s, 'A'), this)),
      m_labels(new QPushButton(caption(u"列印標籤"_s, 'L'), this)),
      m_all(new QCheckBox(u"全部"_s, this)), m_from(new QLineEdit(u"0010001"_s, this)),
      m_to(new QLineEdit(u"0010001"_s, this)), m_calibrate(new QPushButton(u"印表校正"_s, this)),
      m_bySchool(new QPushButton(u"列印統計表(學校)"_s, this)),
      m_byTrade(new QPushButton(u"列印統計表(職類)"_s, this)),
      m_check(new QPushButton(u"核對考生"_s, this)),
      m_close(new QPushButton(caption(u"結束"_s, 'X'), this)),
      m_year(new YearSpinBox(ctx.settings.gvaryear, this)),
      m_area(new AreaOption(ctx.settings.gvararea, this)), m_status(new QLabel(this))
{
    setObjectName(u"autonum"_s);
    setWindowTitle(u"自動配號作業視窗"_s);
    // openautonum keeps no pointer to the screen, so closing it has to free it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *text = new QLabel(
        u"自動配號功能只支援有使用網頁報名系統，這個功能會依據paid.dbf中的資料，依報考類別、職種、學校的順序來產生准考證號碼檔，然後列印雙聯標籤。"_s,
        this);
    text->setWordWrap(true);

    // Set before the toggled signal is connected, so the handler does not run for it; the loop
    // below disables the two range boxes itself to match.
    m_all->setChecked(true);
    auto *digits = new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), this);
    auto *fromLabel = new QLabel(u"從第"_s, this);
    auto *toLabel = new QLabel(u"號到第"_s, this);
    auto *endLabel = new QLabel(u"號"_s, this);
    for (QLineEdit *e : {m_from, m_to}) {
        e->setMaxLength(8);
        e->setValidator(digits);
        setInputMethod(e, false);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(u"00000000"_s) + 16);
        e->setEnabled(false);
    }
    bindLabel(fromLabel, m_from);
    bindLabel(toLabel, m_to);
    connect(m_all, &QCheckBox::toggled, this, [this](bool all) {
        m_from->setEnabled(!all);
        m_to->setEnabled(!all);
    });

    auto *yearLabel = new QLabel(u"[年度]"_s, this);
    bindLabel(yearLabel, m_year);

    connect(m_number, &QPushButton::clicked, this, &autonum::number);
    connect(m_labels, &QPushButton::clicked, this, &autonum::labels);
    connect(m_calibrate, &QPushButton::clicked, this, [this] {
        // Uses the layout name "reglab", the same one printRegLabels prints with, so the
        // calibration belongs to these labels.
        CalibrationDialog dialog(m_ctx.desktop, m_ctx.appDir, m_ctx.settings, u"reglab"_s, this);
        dialog.exec();
    });
    connect(m_bySchool, &QPushButton::clicked, this, [this] { sheet(true); });
    connect(m_byTrade, &QPushButton::clicked, this, [this] { sheet(false); });
    connect(m_check, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.desktop, [this] { runNumberCheck(m_ctx); }); });
    connect(m_close, &QPushButton::clicked, this, [this] { closeScreen(this); });

    auto *labelBox = new QGroupBox(this);
    auto *labelRow = new QHBoxLayout;
    labelRow->addWidget(m_all);
    labelRow->addSpacing(8);
    labelRow->addWidget(fromLabel);
    labelRow->addWidget(m_from);
    labelRow->addWidget(toLabel);
    labelRow->addWidget(m_to);
    labelRow->addWidget(endLabel);
    labelRow->addStretch();
    auto *labelButtons = new QHBoxLayout;
    labelButtons->addWidget(m_labels);
    labelButtons->addWidget(m_calibrate);
    labelButtons->addStretch();
    // The buttons and boxes were created as children of the screen; adding their rows to this
    // layout makes labelBox their parent.
    auto *labelLayout = new QVBoxLayout(labelBox);
    labelLayout->addLayout(labelButtons);
    labelLayout->addLayout(labelRow);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(yearLabel);
    titleRow->addWidget(m_year);
    titleRow->addStretch();
    auto *titleBox = new QVBoxLayout;
    titleBox->addLayout(titleRow);
    titleBox->addWidget(m_area);
    auto *sheetButtons = new QVBoxLayout;
    sheetButtons->addWidget(m_bySchool);
    sheetButtons->addWidget(m_byTrade);
    sheetButtons->addWidget(m_check);
    sheetButtons->addStretch();
    auto *sheets = new QHBoxLayout;
    sheets->addLayout(titleBox);
    sheets->addLayout(sheetButtons);

    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number);
    numberRow->addWidget(m_status, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(numberRow);
    layout->addWidget(labelBox);
    layout->addLayout(sheets);
    layout->addStretch();
    layout->addLayout(bottom);
    setMinimumWidth(480);
    // Opened on the button that only closes: a stray Space or Enter must not start the numbering,
    // which refills every label row. Put there once the sub-window that shows the screen has
    // given the focus to the first control.
    setFocusProxy(m_close);
    // With the button as context, the call is dropped if the button is destroyed before the timer
    // fires.
    QTimer::singleShot(0, m_close, [close = m_close] {
        if (close->isVisible())
            close->setFocus(Qt::OtherFocusReason);
    });
}

AutonumTitle autonum::title() const
{
    return {m_year->value(), m_area->areaName()};
}

void autonum::number()
{
    guarded(m_ctx.desktop, [this] {
        // After an error the clear at the end is skipped, so text left by a failed run goes here.
        m_status->clear();
        const int numbers = autonumber(m_ctx.db, [this](int done, int total, const QString &s) {
            m_status->setText(total > 0 ? u"%1 / %2 %3"_s.arg(done).arg(total).arg(s) : s);
            // Lets the status text repaint during the long loop while holding back clicks and
            // keys, so the user cannot start a second numbering or close the screen in the middle
            // of this one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        m_status->clear();
        m_ctx.desktop.info(autonumberMessage(numbers));
    });
}

void autonum::labels()
{
    guarded(m_ctx.desktop, [this] {
        // The range texts are passed along even when all is ticked; printRegLabels then ignores
        // them.
        printRegLabels(m_ctx, {m_all->isChecked(), m_from->text(), m_to->text(), title()});
    });
}

void autonum::sheet(bool bySchool)
{
    guarded(m_ctx.desktop, [this, bySchool] {
        const std::optional<Workbook> wb =
            bySchool ? regnoBySchool(m_ctx, title()) : regnoByTrade(m_ctx, title());
        // Without a workbook regnoSheets has already told the user why, so nothing is added here.
        if (wb)
            m_ctx.desktop.showWorkbook(wb->saveToOutput(m_ctx.appDir));
    });
}

void openautonum(AppContext &ctx)
{
    auto *screen = new autonum(ctx);
    // The callback is optional; without it the screen, which has no parent, opens as a window of
    // its own.
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::registration
