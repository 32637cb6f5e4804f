/*
 * Writes the roster of qualified candidates to files, either one file for a trade, one text file
 * for all trades, or one dbf file for each trade. Both runs open studata1 through Candidates, pick
 * record numbers with qualified(), build the rows in the working table pass with fillPass, and
 * copy that table out. For dbf files the candidates then get the running number they have in the
 * roster, so the same list of record numbers must serve both steps. The table pass holds one
 * roster at a time and is emptied for the next. The screen at the end only collects the options,
 * starts a run and shows its progress.
 */
#include "certificates/pass.h"

#include "certificates/selection.h"
#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/output/exporttarget.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/rowmatch.h"
#include "data/table.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

namespace {

const QString jobName = u"職訓合格名冊"_s;

// What the roster needs of a school; the first character of level decides the grade in
// schoolGrade.
struct School
{
    QString name;
    QString level;
};

// Keyed by the trimmed code, which is how fillPass looks a school up. When a code occurs twice,
// its first row counts.
QHash<QString, School> schools(Database &db)
{
    QHash<QString, School> out;
    auto sch = db.open(u"schno"_s);
    const FieldRef no = sch->ref(u"no"), name = sch->ref(u"name"), level = sch->ref(u"level");
    for (int recno : sch->select()) {
        const Row r = sch->rowAt(recno);
        const QString code = r.str(no).trimmed();
        if (!out.contains(code))
            out.insert(code, {r.str(name), r.str(level)});
    }
    return out;
}

// The candidate table seen whole for the run and left, however the run ends, without a filter
// on its first row, in the order it had.
struct Candidates
{
    std::shared_ptr<Table> table;
    // Must stay declared after table: members are initialised in this order, and the initialiser
    // reads table->order(). It is also read before the constructor body sets the order regno.
    QString order;
    // Resolved once here, so that the loops over the candidates do not look fields up by name for
    // each row.
    FieldRef regno, kindno, sco, senior, id, licno, areano, name, bdate, schno, zip, add, tel, p012,
        no;

    explicit Candidates(Database &db) : table(db.open(u"studata1"_s)), order(table->order())
    {
        Table &t = *table;
        regno = t.ref(u"regno");
        kindno = t.ref(u"p_kindno");
        sco = t.ref(u"p_sco");
        senior = t.ref(u"senior");
        id = t.ref(u"p_id");
        licno = t.ref(u"p_licno");
        areano = t.ref(u"p_areano");
        name = t.ref(u"p_name");
        bdate = t.ref(u"p_bdate");
        schno = t.ref(u"p_schno");
        zip = t.ref(u"p_zip");
        add = t.ref(u"p_add");
        tel = t.ref(u"p_tel");
        p012 = t.ref(u"p_012");
        no = t.ref(u"no");
        t.clearFilter();
        t.setOrder(u"regno"_s);
    }
    // Runs on every return of the two runs and also when an exception unwinds them. The move to
    // the first row comes last because the filter and the order decide which row that is.
    ~Candidates()
    {
        table->clearFilter();
        table->setOrder(order);
        table->top();
    }
    // A copy would restore the table a second time, and could do so in the middle of a run.
    Candidates(const Candidates &) = delete;
    Candidates &operator=(const Candidates &) = delete;

    // The qualified of one trade (every trade with an empty code) under the senior filter, in
    // admission-number order.
    QList<int> qualified(const QString &trade, int seniorChoice) const
    {
        const Table &t = *table;
        RowMatch match(t);
        match.equals(sco, 1);
        if (!trade.isEmpty())
            match.equals(kindno, trade);
        QList<int> rows = t.select(match);
        // Any other choice keeps everybody.
        if (seniorChoice == SeniorOnly || seniorChoice == NotSenior) {
            const bool wanted = seniorChoice == SeniorOnly;
            // Removes the rows whose senior mark differs from the wanted one. With NotSenior
            // wanted is false, so a row with senior 1 compares true with false and goes, while one
            // with 0 stays. The remaining rows keep their order.
            rows.removeIf(
                [&](int recno) { return (t.rowAt(recno).integer(senior) == 1) != wanted; });
        }
        return rows;
    }
};

QString testTypeWords(int p012)
{
    // Both exempt has no words of its own in the bureau's format.
    return p012 >= 1 && p012 <= 3 ? testTypeName(p012) : QString();
}

// Judges by the first character alone, so a longer level such as 31 counts as 3. Other values give
// an empty text.
QString schoolGrade(const QString &level)
{
    // at(0) must not be used on an empty string; the null character put in its place matches none
    // of the cases.
    const QChar first = level.isEmpty() ? QChar() : level.at(0);
    if (first == u'3')
        return u"高職"_s;
    if (first == u'4' || first == u'5')
        return u"專科"_s;
    return {};
}

// Pads to four places, so 7 becomes three spaces and a 7, and texts up to 9999 sort like their
// numbers. A longer number is not cut but would take a fifth place, hence the limit on candidates
// in both runs.
QString runningNumber(int n)
{
    return QString::number(n).rightJustified(4, u' ');
}

// Empties pass and writes a row for each candidate. With a trade box (single-trade file) the
// rows carry the page fields on the first row of each page and the printed columns.
void fillPass(Table &pass, const Candidates &c, const QList<int> &rows,
              const QHash<QString, School> &schoolTable, const QString &tradeBox)
{
    pass.zap();
    // It is the null string that stands for the text file. An empty but non-null one would still
    // count as a single trade.
    const bool single = !tradeBox.isNull();
    const FieldRef n1 = pass.ref(u"n1"), n2 = pass.ref(u"n2"), n3 = pass.ref(u"n3"),
                   n4 = pass.ref(u"n4"), n5 = pass.ref(u"n5"), n6 = pass.ref(u"n6"),
                   n7 = pass.ref(u"n7"), n8 = pass.ref(u"n8"), n9 = pass.ref(u"n9"),
                   n10 = pass.ref(u"n10"), n11 = pass.ref(u"n11"), n12 = pass.ref(u"n12"),
                   kind = pass.ref(u"kind"), no = pass.ref(u"no"), bdate = pass.ref(u"bdate"),
                   gra = pass.ref(u"gra"), schna = pass.ref(u"schna"), p012 = pass.ref(u"p_012"),
                   regno = pass.ref(u"regno");
    const int count = int(rows.size());
    // Rounds up. If a page held 10 rows, 21 candidates would give (21 + 9) / 10 = 3 pages and 20
    // would give 2; no candidates give 0.
    const int pages = (count + passPageRows - 1) / passPageRows;
    // The box text begins with the trade's code, and the name behind it is cut out by Big5 bytes;
    // 22 of them hold eleven Chinese characters.
    const QString tradeName = single ? Big5::mid(tradeBox, 3, 22) : QString();
    const QString pagesText = QString::number(pages).rightJustified(6, u' ');
    const Table &stu = *c.table;
    // Lasts until the function returns, so it has ended by the time the callers copy the table
    // out.
    WriteBatch batch(pass);
    for (int i = 0; i < count; ++i) {
        const Row r = stu.rowAt(rows.at(i));
        const auto school = schoolTable.constFind(r.str(c.schno).trimmed());
        const bool known = school != schoolTable.constEnd();
        // An unknown school leaves the level empty, and with it the grade, but its name column
        // further down shows the text for a missing code.
        const QString level = known ? school->level : QString();
        const QDate birth = r.date(c.bdate);
        // The setStr calls below fill this new row. Fields they do not reach stay blank, such as
        // the page fields on the later rows of a page.
        pass.appendBlank();
        pass.setStr(n1, r.str(c.id));
        pass.setStr(n3, u"3"_s);
        pass.setStr(n4, r.str(c.licno));
        pass.setStr(n5, r.str(c.areano));
        pass.setStr(n7, r.str(c.name));
        // The ROC date's digits: 920101, and seven of them from year 100 on (1000101).
        pass.setStr(n8, RocDate::format(birth).remove(u'/'));
        pass.setStr(n9, level);
        pass.setStr(n10, r.str(c.zip));
        pass.setStr(n11, r.str(c.add));
        pass.setStr(n12, r.str(c.tel));
        // The text file needs no more than the columns above; the page fields and printed columns
        // belong to the single-trade file.
        if (!single)
            continue;
        // True for the first row of a page. If a page held 10 rows, i = 10 would start page 2,
        // written as 10 / 10 + 1 and padded to five places.
        if (i % passPageRows == 0) {
            pass.setStr(n2, QString::number(i / passPageRows + 1).rightJustified(5, u' '));
            pass.setStr(n6, pagesText);
            pass.setStr(kind, tradeName);
        }
        // Counts from 1 by position in rows, exactly as numberCandidates does, so the file and
        // studata1 agree.
        pass.setStr(no, runningNumber(i + 1));
        pass.setStr(bdate, RocDate::format(birth));
        pass.setStr(gra, schoolGrade(level));
        pass.setStr(schna, known ? school->name : notFoundName());
        pass.setStr(p012, testTypeWords(r.integer(c.p012)));
        pass.setStr(regno, r.str(c.regno));
    }
}

// Each candidate of a single-trade file keeps its running number of the roster.
void numberCandidates(Table &stu, const FieldRef &no, const QList<int> &rows)
{
    // Writes by record number and thus needs no particular current row. The list has to be the one
    // given to fillPass, in the same order.
    for (int i = 0; i < rows.size(); ++i)
        stu.setValueAt(rows.at(i), no.index(), runningNumber(i + 1));
}

QString tooMany()
{
    return u"合格人數超過9999人，無法編列序號，此次作業無效"_s;
}

} // namespace

// A relative name is placed under appDir, an absolute one stays where it points. The extension is
// added only when there is none: DATA1 becomes DATA1.dbf or DATA1.txt, while a name with another
// extension keeps it.
QString passOutputPath(const QString &appDir, const QString &output, bool dbf)
{
    QString path = QDir(appDir).absoluteFilePath(QDir::fromNativeSeparators(output.trimmed()));
    if (QFileInfo(path).suffix().isEmpty())
        path += dbf ? u".dbf"_s : u".txt"_s;
    return QDir::cleanPath(path);
}

// Every check comes before pass is emptied, and a refused run returns with done still false. The
// order after that is select, fill, copy, number.
PassRun writePassRoster(Database &db, Desktop &desktop, const QString &appDir, const PassOptions &o,
                        const Progress &progress)
{
    PassRun run;
    // The box holds code and name together; the first two characters are the code. Trimming covers
    // a code of one character.
    const QString trade = o.trade.left(2).trimmed();
    if (o.singleTrade && trade.isEmpty()) {
        desktop.error(u"職種選項不可為空白!"_s);
        return run;
    }
    if (o.output.trimmed().isEmpty()) {
        desktop.error(u"輸出檔名不可空白"_s);
        return run;
    }
    // A folder is no file name: ".dbf" would otherwise make a hidden file inside it.
    const QString typed =
        QDir(appDir).absoluteFilePath(QDir::fromNativeSeparators(o.output.trimmed()));
    // Looks at the name as typed, before passOutputPath adds an extension, because with the
    // extension it would no longer match the folder.
    if (QFileInfo(typed).isDir()) {
        desktop.error(u"輸出檔名 "_s + QDir::toNativeSeparators(QDir::cleanPath(typed)) +
                      u" 是資料夾，請指定檔名"_s);
        return run;
    }
    const QString path = passOutputPath(appDir, o.output, o.singleTrade);
    // Stands before any table is emptied or file written. Nothing is returned from it here, so it
    // can stop the run only by an exception, and then pass and the candidates are untouched.
    refuseDatabaseTable(db, path);

    Candidates c(db);
    const QList<int> rows = c.qualified(o.singleTrade ? trade : QString(), o.senior);
    // The limit applies only to a single trade, since the text file carries no running numbers.
    if (o.singleTrade && rows.size() > passMaxCandidates) {
        desktop.error(tooMany());
        return run;
    }
    // Opened for this run alone because fillPass empties the table and refills it; another user's
    // rows must not mix with these.
    auto roster = db.openExclusive(u"pass"_s);
    if (progress)
        progress(0, int(rows.size()), u"產生名冊中 .."_s);
    // The whole box text is passed on, not just the code, since the trade's name is taken from it.
    // The null string selects the text format.
    fillPass(*roster, c, rows, schools(db), o.singleTrade ? o.trade : QString());
    // The file first: a target that cannot be written leaves the candidates as they were.
    if (o.singleTrade)
        roster->copyToDbf(path);
    else
        roster->copyToText(path);
    // A text file leaves the candidates' numbers alone. An empty selection still produces a file,
    // one without rows, but there is nobody to number.
    if (o.singleTrade && !rows.isEmpty()) {
        BulkChange bulk(jobName, {c.table.get()}, progress);
        numberCandidates(*c.table, c.no, rows);
        bulk.finish(rows.size(), trade);
    }
    run.done = true;
    run.candidates = int(rows.size());
    run.files = {path};
    if (progress)
        progress(int(rows.size()), int(rows.size()), {});
    desktop.info(u"作業完畢"_s);
    return run;
}

// Works in two phases: first the trades, their rows and their paths are gathered and checked, then
// the files are written. A refusal in the first phase therefore leaves no partial set of files
// behind.
PassRun writePassRosterPerTrade(Database &db, Desktop &desktop, const QString &appDir,
                                const PassOptions &o, const Progress &progress)
{
    PassRun run;
    if (o.output.trimmed().isEmpty()) {
        desktop.error(u"輸出檔名不可空白"_s);
        return run;
    }
    // The files go beside the file the path names, or into the folder it names.
    const QString target =
        QDir(appDir).absoluteFilePath(QDir::fromNativeSeparators(o.output.trimmed()));
    const QDir folder(QFileInfo(target).isDir() ? target : QFileInfo(target).absolutePath());

    Candidates c(db);
    struct Trade
    {
        QString code, box, path;
        QList<int> rows;
    };
    QList<Trade> trades;
    {
        // One pass over the qualified, sorted out by trade in admission-number order.
        QHash<QString, QList<int>> byTrade;
        for (int recno : c.qualified(QString(), o.senior))
            byTrade[c.table->rowAt(recno).str(c.kindno).trimmed()].append(recno);
        // The table kind sets the order of the files. Candidates whose trade code it lacks stay
        // behind in byTrade and go into no file.
        for (const CodeName &k : codeNames(db, u"kind"_s, u"k_no"_s, u"k_name"_s)) {
            const auto it = byTrade.find(k.code.trimmed());
            if (k.code.trimmed().isEmpty() || it == byTrade.end())
                continue;
            // Code and name are joined as in the screen's trade box, so that fillPass can cut the
            // name out in the same way.
            Trade t{k.code.trimmed(), k.code + k.name,
                    QDir::cleanPath(folder.absoluteFilePath(k.code.trimmed() + u".dbf"_s)),
                    std::move(*it)};
            // The list has just been moved out. Erasing the entry also makes a second kind row
            // with the same code find nothing, so its file is not written again without
            // candidates.
            byTrade.erase(it);
            // One trade over the limit ends the whole run, before the first file is written.
            if (t.rows.size() > passMaxCandidates) {
                desktop.error(tooMany());
                return run;
            }
            refuseDatabaseTable(db, t.path);
            trades.append(std::move(t));
        }
    }

    // Having nothing to write counts as a finished run: done is true, files stays empty, and pass
    // is not even opened.
    if (trades.isEmpty()) {
        run.done = true;
        desktop.info(u"作業完畢，共寫出"_s + rjust(0, 5) + u"個檔案"_s);
        return run;
    }
    auto roster = db.openExclusive(u"pass"_s);
    const QHash<QString, School> schoolTable = schools(db);
    {
        // One bulk change spans all the trades and is finished once, with the total number of
        // candidates.
        BulkChange bulk(jobName, {c.table.get()}, progress);
        int written = 0;
        for (int i = 0; i < trades.size(); ++i) {
            const Trade &t = trades.at(i);
            bulk.progress(i, int(trades.size()), u"寫出 "_s + QFileInfo(t.path).fileName());
            // Empties the shared table before refilling it, so each roster has to be copied out
            // before the next turn of the loop.
            fillPass(*roster, c, t.rows, schoolTable, t.box);
            roster->copyToDbf(t.path);
            // After the copy, so that a trade whose file cannot be written does not get its
            // numbers in this step.
            numberCandidates(*c.table, c.no, t.rows);
            written += int(t.rows.size());
            run.files.append(t.path);
        }
        bulk.progress(int(trades.size()), int(trades.size()), {});
        bulk.finish(written, QString::number(trades.size()) + u" 個檔案"_s);
        run.candidates = written;
    }
    run.done = true;
    desktop.info(u"作業完畢，共寫出"_s + rjust(trades.size(), 5) + u"個檔案"_s);
    return run;
}

// --- The screen ------------------------------------------------------------------------------

namespace {

QString outputCaption(bool dbf)
{
    return dbf ? u"[輸出檔名(*.dbf)]"_s : u"[輸出檔名(*.txt)]"_s;
}

} // namespace

pass::pass(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(u"職訓技術士合格名冊電腦檔案格式"_s);
    setObjectName(u"pass"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    const int digit = fontMetrics().horizontalAdvance(u'0');
    const int hanzi = fontMetrics().horizontalAdvance(u'職');

    auto *about = new QLabel(
        u"根據九十二年度最新職訓局技術士合格名冊電腦檔格式，本功能會先行篩選出指定職種的評定合格資"
        u"料，然後依照指定的輸出檔名的資料檔(例：01.DBF..22.DBF)名做輸出後再PASSLST92.DOC在MS-WORD"
        u"中逐一作【合併列印】的動作。"_s);
    about->setWordWrap(true);
    about->setTextFormat(Qt::PlainText);
    outer->addWidget(about);

    auto *grid = new QGridLayout;
    // Shown with the platform's separators; passOutputPath and the runs turn them back before
    // using the path.
    outputBox = new QLineEdit(QDir::toNativeSeparators(QDir(ctx.appDir).filePath(u"DATA1"_s)));
    outputBox->setToolTip(u"來源檔案路徑名稱"_s);
    outputBox->setMinimumWidth(hanzi * 24);
    setInputMethod(outputBox, false);
    outputLabel = new QLabel(outputCaption(true));
    bindLabel(outputLabel, outputBox);
    grid->addWidget(outputLabel, 0, 0);
    grid->addWidget(outputBox, 0, 1, 1, 2);

    singleBox = new QCheckBox(u"僅輸出指定資料檔"_s);
    singleBox->setChecked(true);
    grid->addWidget(singleBox, 1, 1, 1, 2);

    tradeBox = new QLineEdit;
    tradeBox->setMinimumWidth(digit * 2 + hanzi * 16);
    tradeChoice = new CodeChoice(codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s), tradeBox);
    auto *tradeLabel = new QLabel(u"職種"_s);
    bindLabel(tradeLabel, tradeBox);
    grid->addWidget(tradeLabel, 2, 0);
    grid->addWidget(tradeChoice, 2, 1);
    grid->addWidget(tradeBox, 2, 2);
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);

    auto *dates = new QGroupBox(u"[技術證號生效日期]"_s);
    auto *dateRow = new QHBoxLayout(dates);
    dateBox = new QLineEdit;
    exemptDateBox = new QLineEdit(u"88/12/12"_s);
    for (auto [text, box] :
         {std::pair{u"[全測、免學]"_s, dateBox}, std::pair{u"[免術]"_s, exemptDateBox}}) {
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(u"[0-9]{0,3}/?[0-9]{0,2}/?[0-9]{0,2}"_s), box));
        box->setPlaceholderText(u"yyy/mm/dd"_s);
        box->setFixedWidth(digit * 10 + 16);
        setInputMethod(box, false);
        auto *label = new QLabel(text);
        bindLabel(label, box);
        dateRow->addWidget(label);
        dateRow->addWidget(box);
        dateRow->addSpacing(16);
    }
    dateRow->addStretch(1);
    outer->addWidget(dates);

    senior = new SeniorFilter;
    outer->addWidget(senior);

    status = new QLabel;
    status->setAccessibleName(u"處理狀態"_s);
    outer->addWidget(status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    printButton = new QPushButton(caption(u"列印"_s, 'P'));
    everyTradeButton = new QPushButton(caption(u"各職種分檔"_s, 'A'));
    everyTradeButton->setToolTip(u"每個有合格考生的職種各寫出一個資料檔，以職種代碼為檔名"_s);
    exitButton = new QPushButton(caption(u"離開"_s, 'X'));
    for (QPushButton *b : {printButton, everyTradeButton, exitButton}) {
        b->setAutoDefault(false);
        // Keeps the text in front of the first parenthesis, so that a screen reader is given the
        // plain word without the shortcut letter.
        b->setAccessibleName(withoutAmpersand(b->text()).section(u'(', 0, 0));
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    outer->addStretch(1);

    connect(singleBox, &QCheckBox::toggled, this, &pass::modeChanged);
    // The check mark was set before the signal was connected, so nothing has called this yet.
    // Without the direct call the controls would not match the ticked box until the first click.
    modeChanged(true);
    connect(printButton, &QPushButton::clicked, this, [this] {
        guarded(m_ctx.desktop, [this] {
            writePassRoster(m_ctx.db, m_ctx.desktop, m_ctx.appDir, options(), progress());
        });
        // Outside the guarded call, so the last progress text also disappears after a run that was
        // refused.
        status->clear();
    });
    connect(everyTradeButton, &QPushButton::clicked, this, [this] {
        guarded(m_ctx.desktop, [this] {
            writePassRosterPerTrade(m_ctx.db, m_ctx.desktop, m_ctx.appDir, options(), progress());
        });
        status->clear();
    });
    connect(exitButton, &QPushButton::clicked, this, [this] { closeScreen(this); });
    setFocusProxy(outputBox);
}

// Ticked means dbf output for trades, which needs the trade controls and allows the run over every
// trade; unticked means the single text file.
void pass::modeChanged(bool single)
{
    outputLabel->setText(outputCaption(single));
    tradeBox->setEnabled(single);
    tradeChoice->setEnabled(single);
    everyTradeButton->setEnabled(single);
    dateBox->setEnabled(!single);
    exemptDateBox->setEnabled(!single);
}

// The returned function uses this screen's label and must not outlive the screen. A text is shown
// as it is; without one, 3 of 20 appears as 3 / 20, and a total of 0 clears the label.
Progress pass::progress()
{
    return [this](int done, int total, const QString &text) {
        if (text.isEmpty())
            status->setText(total > 0 ? QString::number(done) + u" / "_s + QString::number(total)
                                      : QString());
        else
            status->setText(text);
        // Lets the label repaint during the run. User input is held back until later, so that a
        // click cannot start a second run or close the screen while this one is still using it.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// Hands the texts over as typed; the runs trim and check them. The trade keeps its name behind the
// code because the roster prints it.
PassOptions pass::options() const
{
    PassOptions o;
    o.output = outputBox->text();
    o.singleTrade = singleBox->isChecked();
    o.trade = tradeBox->text();
    o.senior = senior->choice();
    return o;
}

void pass::closeEvent(QCloseEvent *event)
{
    releaseCandidates(m_ctx);
    QWidget::closeEvent(event);
}

// Nothing owns the screen from outside: it has no parent and is deleted when it closes.
void openpass(AppContext &ctx)
{
    auto *screen = new pass(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::certificates
