// The values stored with formulas. Spreadsheet programs that do not recalculate on opening show
// the value the file holds beside a formula, so the workbook works out the formulas its reports
// write: sums, differences, percentages with ROUND, IF to leave a cell empty. What it cannot
// tell (another sheet, a function it does not know) is left to the program.

#include "common/output/workbook_p.h"

#include "data/error.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane::workbook {

namespace {

// Codes are compared nowhere here: the kind alone marks a value as an error, and the text is what
// the cell shows.
Value errorValue(const char *code)
{
    return {Value::Error, 0, QString::fromLatin1(code)};
}

// The number a spreadsheet shows: 15 significant digits.
QString numberText(double v)
{
    // The text has no padding zeros, so 0.1+0.2, held as 0.30000000000000004, gives "0.3". roundTo
    // relies on this as much as the texts joined with & do.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    return s;
}

// An operand as a number: blanks are 0, texts of digits count, other texts are #VALUE!.
Value asNumber(const Value &v)
{
    // The result may itself be an error, so callers check the operands with stopper once before
    // the conversion and again after it.
    switch (v.kind) {
    case Value::Blank:
        return Value::num(0);
    case Value::Number:
    case Value::Bool:
        return Value::num(v.number);
    case Value::Text: {
        // The empty text is no number either: a cell whose IF gave "" makes a sum with + a
        // #VALUE!, while a blank cell counts as 0 there. Surrounding spaces are dropped, so " 12 "
        // is 12.
        bool ok = false;
        const double d = v.text.trimmed().toDouble(&ok);
        return ok ? Value::num(d) : errorValue("#VALUE!");
    }
    case Value::Error:
    case Value::Unknown:
        break;
    }
    return v;
}

QString asText(const Value &v)
{
    // Errors and Unknown would come out as empty text, so the caller has to filter them with
    // stopper first, as concat does. A blank joins as nothing.
    switch (v.kind) {
    case Value::Number:
        return numberText(v.number);
    case Value::Bool:
        return v.number != 0 ? u"TRUE"_s : u"FALSE"_s;
    case Value::Text:
        return v.text;
    default:
        return {};
    }
}

// The first of two operands that stops the operation: an error, or what cannot be told.
const Value *stopper(const Value &a, const Value &b)
{
    // The left operand wins whatever its kind: an Unknown on the left hides an error on the right.
    // The pointer is into the arguments, so it must not outlive them.
    if (a.kind == Value::Error || a.kind == Value::Unknown)
        return &a;
    if (b.kind == Value::Error || b.kind == Value::Unknown)
        return &b;
    return nullptr;
}

Value finite(double v)
{
    // Overflow gives infinity and a root of a negative number gives NaN; both become #NUM! here,
    // so that neither gets into a Value as a number.
    return std::isfinite(v) ? Value::num(v) : errorValue("#NUM!");
}

// ROUND as a spreadsheet does it: halves away from zero, on the number as it is shown (1.005
// is 1.00499999... in binary and still rounds to 1.01).
double roundTo(double x, int digits)
{
    // Negative digits round left of the decimal point: 1234 with -2 is scaled by 0.01 to 12.34,
    // rounded to 12 and divided back to 1200.
    const double scale = std::pow(10.0, digits);
    // The detour through text is what settles the halves: 1.005 * 100 is 100.49999999999999 in
    // binary, its text is "100.5", and std::round makes that 101, so the result is 1.01. Rounding
    // the product directly would give 1.
    const double shown = numberText(x * scale).toDouble();
    return std::round(shown) / scale;
}

// Numbers before texts before truth values; texts compare without regard to case.
int compare(const Value &a, const Value &b)
{
    auto rank = [](const Value &v) {
        return v.kind == Value::Text ? 1 : v.kind == Value::Bool ? 2 : 0;
    };
    // Copies, because a blank side is replaced below. A blank therefore equals 0, "" and FALSE
    // alike, and two blanks meet as two zeros: the first becomes a number, then the second follows
    // it.
    Value x = a, y = b;
    // A blank compares as the other side's empty value.
    if (x.kind == Value::Blank)
        x = y.kind == Value::Text
                ? Value{Value::Text, 0, {}}
                : Value{y.kind == Value::Bool ? Value::Bool : Value::Number, 0, {}};
    if (y.kind == Value::Blank)
        y = x.kind == Value::Text
                ? Value{Value::Text, 0, {}}
                : Value{x.kind == Value::Bool ? Value::Bool : Value::Number, 0, {}};
    // Kinds are never converted into each other here: 5 is less than "3", because any number ranks
    // before any text, and TRUE is greater than both.
    if (rank(x) != rank(y))
        return rank(x) < rank(y) ? -1 : 1;
    if (x.kind == Value::Text)
        return x.text.compare(y.text, Qt::CaseInsensitive);
    return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
}

int columnOf(QStringView letters)
{
    // Letters are digits of base 26 that run from 1 to 26, without a zero: "AB" is 1 * 26 + 2 = 28
    // and "XFD" is 16384, the last column. The caller passes ASCII letters only.
    int c = 0;
    for (QChar ch : letters)
        c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
    return c;
}

// A recursive-descent reading of an A1 formula, working out its value as it goes. Without a
// source it only checks that the formula reads.
class Parser
{
public:
    Parser(QStringView text, CellSource *source) : m_s(text), m_source(source) {}

    Value run()
    {
        // Reads the whole text through the levels of precedence, loosest first: comparison,
        // concat, additive, term, power, unary, primary. Whatever is left over after the outermost
        // expression is a problem, and a formula with a problem has the value Unknown.
        skipSpace();
        if (!eat(u'='))
            return fail(u"公式要以 = 開頭"_s);
        Value v = comparison();
        skipSpace();
        if (m_problem.isEmpty() && m_i < m_s.size())
            fail(u"第 %1 個字「%2」看不懂"_s.arg(m_i + 1).arg(m_s.at(m_i)));
        if (!m_problem.isEmpty())
            return Value::unknown();
        // A formula that only points at an empty cell shows 0.
        return v.kind == Value::Blank ? Value::num(0) : v;
    }
    QString problem() const { return m_problem; }

private:
    Value fail(const QString &why)
    {
        // The first problem is kept, since the callers still on the stack often fail in turn (a
        // missing parenthesis, say) and would hide the real cause.
        if (m_problem.isEmpty())
            m_problem = why;
        // Jumping to the end makes peek answer a null character, so each loop of the callers ends
        // and nothing more is read.
        m_i = m_s.size();
        return Value::unknown();
    }
    // False without a source and in arguments that do not count. The text is still read then, for
    // its form, but no cell is asked for and the values returned mean nothing.
    bool evaluating() const { return m_source && m_eval; }

    void skipSpace()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    QChar peek()
    {
        // Spaces before a token are consumed even when the caller then does not take the token.
        // The null character means the end of the formula.
        skipSpace();
        return m_i < m_s.size() ? m_s.at(m_i) : QChar();
    }
    bool eat(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_i;
        return true;
    }

    Value comparison()
    {
        Value left = concat();
        // Comparisons chain from the left: 3>2>1 is TRUE>1, which is TRUE since truth values rank
        // above numbers.
        while (true) {
            const QChar c = peek();
            int op; // 0 =, 1 <>, 2 <, 3 <=, 4 >, 5 >=
            if (c == u'=') {
                op = 0;
                ++m_i;
            } else if (c == u'<') {
                ++m_i;
                // The second character is tried before settling for the plain "<", so that "<>"
                // and "<=" are not cut in two.
                op = eat(u'>') ? 1 : eat(u'=') ? 3 : 2;
            } else if (c == u'>') {
                ++m_i;
                op = eat(u'=') ? 5 : 4;
            } else {
                return left;
            }
            const Value right = concat();
            if (!evaluating())
                continue;
            // The loop goes on after an error, because the rest of the formula has to be read for
            // its form; the error then passes through the later operators unchanged.
            if (const Value *s = stopper(left, right)) {
                left = *s;
                continue;
            }
            const int r = compare(left, right);
            const bool t = op == 0   ? r == 0
                           : op == 1 ? r != 0
                           : op == 2 ? r < 0
                           : op == 3 ? r <= 0
                           : op == 4 ? r > 0
                                     : r >= 0;
            left = {Value::Bool, t ? 1.0 : 0.0, {}};
        }
    }

    Value concat()
    {
        Value left = additive();
        while (eat(u'&')) {
            const Value right = additive();
            if (!evaluating())
                continue;
            if (const Value *s = stopper(left, right))
                left = *s;
            else
                left = {Value::Text, 0, asText(left) + asText(right)};
        }
        return left;
    }

    Value arithmetic(const Value &a, const Value &b, QChar op)
    {
        if (const Value *s = stopper(a, b))
            return *s;
        // Only now are texts converted, and this may give a #VALUE! of its own, hence the second
        // stopper.
        const Value x = asNumber(a), y = asNumber(b);
        if (const Value *s = stopper(x, y))
            return *s;
        switch (op.unicode()) {
        case u'+':
            return finite(x.number + y.number);
        case u'-':
            return finite(x.number - y.number);
        case u'*':
            return finite(x.number * y.number);
        case u'/':
            return y.number == 0 ? errorValue("#DIV/0!") : finite(x.number / y.number);
        default:
            // What is left is ^. Zero needs its own cases, as std::pow would give 1 for 0^0 and
            // infinity for 0^-1; here they are #NUM! and #DIV/0!.
            if (x.number == 0 && y.number <= 0)
                return y.number == 0 ? errorValue("#NUM!") : errorValue("#DIV/0!");
            return finite(std::pow(x.number, y.number));
        }
    }

    Value additive()
    {
        // Folding into left as it reads makes the operators group from the left: 10-4-3 is 3, not
        // 9. term and power work the same way.
        Value left = term();
        while (true) {
            const QChar c = peek();
            if (c != u'+' && c != u'-')
                return left;
            ++m_i;
            const Value right = term();
            if (evaluating())
                left = arithmetic(left, right, c);
        }
    }

    Value term()
    {
        Value left = power();
        while (true) {
            const QChar c = peek();
            if (c != u'*' && c != u'/')
                return left;
            ++m_i;
            const Value right = power();
            if (evaluating())
                left = arithmetic(left, right, c);
        }
    }

    Value power()
    {
        // Both operands are unary, so a sign binds tighter than the power: -2^2 is 4, as in a
        // spreadsheet. Powers group from the left too, 2^3^2 being 64.
        Value left = unary();
        while (eat(u'^')) {
            const Value right = unary();
            if (evaluating())
                left = arithmetic(left, right, u'^');
        }
        return left;
    }

    Value unary()
    {
        if (eat(u'-')) {
            const Value v = unary();
            // Subtracting from 0 sends the operand through arithmetic, so texts, blanks and errors
            // are treated as with any other operator: -"abc" is #VALUE!.
            return evaluating() ? arithmetic(Value::num(0), v, u'-') : v;
        }
        if (eat(u'+'))
            return unary();
        Value v = primary();
        // A percent sign belongs to the operand before it and may repeat: 50% is 0.5 and 50%% is
        // 0.005.
        while (eat(u'%')) {
            if (evaluating())
                v = arithmetic(v, Value::num(100), u'/');
        }
        return v;
    }

    // A cell reference at the reading place ("D4", "$D$4"): its row and column, or false with
    // the place unchanged.
    bool reference(int *row, int *col)
    {
        skipSpace();
        qsizetype j = m_i;
        if (j < m_s.size() && m_s.at(j) == u'$')
            ++j;
        const qsizetype l0 = j;
        // Three letters are enough for the last column, XFD. A longer word stops at its fourth
        // letter, where a digit is expected, and so is no reference.
        while (j < m_s.size() && j - l0 < 3 && m_s.at(j).isLetter() && m_s.at(j).unicode() < 128)
            ++j;
        if (j == l0)
            return false;
        const QStringView letters = m_s.sliced(l0, j - l0);
        if (j < m_s.size() && m_s.at(j) == u'$')
            ++j;
        const qsizetype d0 = j;
        while (j < m_s.size() && m_s.at(j).isDigit())
            ++j;
        if (j == d0)
            return false;
        // A name goes on (a function, "LOG10("): then it is no reference.
        if (j < m_s.size() && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == u'_' ||
                               m_s.at(j) == u'(' || m_s.at(j) == u'.'))
            return false;
        // A row number too large for an int comes back as 0 and is refused by the check below with
        // the other places outside the sheet.
        const int r = m_s.sliced(d0, j - d0).toInt();
        const int c = columnOf(letters);
        if (r < 1 || r > kMaxRows || c < 1 || c > kMaxCols)
            return false;
        *row = r;
        *col = c;
        // The reading place moves only once the reference is complete and within the sheet.
        m_i = j;
        return true;
    }

    // "D4:E9" at the reading place, or one cell as a range of one.
    bool range(Merge *m)
    {
        const qsizetype start = m_i;
        int r0, c0;
        if (!reference(&r0, &c0))
            return false;
        int r1 = r0, c1 = c0;
        if (eat(u':') && !reference(&r1, &c1)) {
            m_i = start;
            return false;
        }
        // The corners may be written in any order: "E9:D4" becomes rows 4 to 9 and columns 4 to 5,
        // so sources can count on first <= last.
        m->firstRow = std::min(r0, r1);
        m->lastRow = std::max(r0, r1);
        m->firstCol = std::min(c0, c1);
        m->lastCol = std::max(c0, c1);
        return true;
    }

    Value primary()
    {
        const QChar c = peek();
        if (c.isNull())
            return fail(u"公式不完整"_s);
        if (c == u'(') {
            ++m_i;
            const Value v = comparison();
            if (!eat(u')'))
                return fail(u"括號沒有成對"_s);
            return v;
        }
        if (c == u'"')
            return stringLiteral();
        if (c.isDigit() || c == u'.')
            return numberLiteral();
        if (c == u'#') // an error written out (#DIV/0!, #N/A)
            return errorLiteral();
        if (c == u'\'') { // 'another sheet'!A1
            const qsizetype end = m_s.indexOf(u'\'', m_i + 1);
            if (end < 0 || end + 1 >= m_s.size() || m_s.at(end + 1) != u'!')
                return fail(u"工作表名稱不完整"_s);
            // Past the closing quote and the "!". The reference is read to check the form, but
            // another sheet's cells cannot be reached from here, so the value is Unknown.
            m_i = end + 2;
            int r, col;
            Merge m;
            if (!range(&m) && !reference(&r, &col))
                return fail(u"工作表名稱後沒有儲存格"_s);
            return Value::unknown();
        }
        Merge m;
        {
            // A reference has to be tried before a name, since both may begin with a letter;
            // reference() itself turns down "LOG10(". The place is put back for name() when it
            // fails.
            const qsizetype start = m_i;
            if (range(&m)) {
                if (m.firstRow == m.lastRow && m.firstCol == m.lastCol)
                    return cellValue(m.firstRow, m.firstCol);
                return Value::unknown(); // a range outside SUM: an array
            }
            m_i = start;
        }
        if (c.isLetter() || c == u'_' || c == u'$')
            return name();
        return fail(u"第 %1 個字「%2」看不懂"_s.arg(m_i + 1).arg(c));
    }

    Value cellValue(int row, int col)
    {
        // Unknown in an argument that does not count: the source is not asked, which also keeps it
        // from working out formulas nobody needs.
        return evaluating() ? m_source->value(row, col) : Value::unknown();
    }

    Value stringLiteral()
    {
        ++m_i; // the opening quote
        QString text;
        while (m_i < m_s.size()) {
            const QChar ch = m_s.at(m_i++);
            // A doubled quote stands for one quote within the text, so "a""b" in the formula is
            // the text a"b; a single one ends it.
            if (ch == u'"') {
                if (m_i < m_s.size() && m_s.at(m_i) == u'"') {
                    text += u'"';
                    ++m_i;
                    continue;
                }
                return {Value::Text, 0, text};
            }
            text += ch;
        }
        return fail(u"文字的引號沒有成對"_s);
    }

    Value numberLiteral()
    {
        const qsizetype start = m_i;
        while (m_i < m_s.size() && (m_s.at(m_i).isDigit() || m_s.at(m_i) == u'.'))
            ++m_i;
        // The exponent is taken only when a digit follows it, after an optional sign: "2E3" is
        // read whole, while in "2E" the number ends at the 2 and the E is left for the caller to
        // turn down.
        if (m_i < m_s.size() && (m_s.at(m_i) == u'E' || m_s.at(m_i) == u'e')) {
            qsizetype j = m_i + 1;
            if (j < m_s.size() && (m_s.at(j) == u'+' || m_s.at(j) == u'-'))
                ++j;
            if (j < m_s.size() && m_s.at(j).isDigit()) {
                while (j < m_s.size() && m_s.at(j).isDigit())
                    ++j;
                m_i = j;
            }
        }
        bool ok = false;
        // The loop above lets several points through; "1.2.3" is caught here, where the conversion
        // fails.
        const double v = m_s.sliced(start, m_i - start).toDouble(&ok);
        if (!ok)
            return fail(u"數字 "_s + m_s.sliced(start, m_i - start).toString() + u" 不正確"_s);
        return Value::num(v);
    }

    Value errorLiteral()
    {
        static const char *const known[] = {"#DIV/0!", "#N/A",  "#NAME?", "#NULL!",
                                            "#NUM!",   "#REF!", "#VALUE!"};
        for (const char *e : known) {
            const QLatin1StringView code(e);
            if (m_s.sliced(m_i).startsWith(code, Qt::CaseInsensitive)) {
                m_i += code.size();
                return errorValue(e);
            }
        }
        return fail(u"第 %1 個字「#」看不懂"_s.arg(m_i + 1));
    }

    Value name()
    {
        const qsizetype start = m_i;
        while (m_i < m_s.size() && (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == u'_' ||
                                    m_s.at(m_i) == u'.' || m_s.at(m_i) == u'$'))
            ++m_i;
        // Upper case, so that "if(" and "IF(" find the same function.
        const QString n = m_s.sliced(start, m_i - start).toString().toUpper();
        if (m_i < m_s.size() && m_s.at(m_i) == u'!') { // Sheet2!A1
            ++m_i;
            int r, col;
            Merge m;
            if (!range(&m) && !reference(&r, &col))
                return fail(u"工作表名稱後沒有儲存格"_s);
            return Value::unknown();
        }
        if (eat(u'('))
            return function(n);
        if (n == u"TRUE" || n == u"FALSE")
            return {Value::Bool, n == u"TRUE" ? 1.0 : 0.0, {}};
        return Value::unknown(); // a defined name
    }

    // An argument of IF or ROUND, worked out only when `wanted`; an empty one is 0.
    Value argument(bool wanted)
    {
        const QChar c = peek();
        if (c == u',' || c == u')')
            return Value::num(0);
        // The old state is restored afterwards and combined with `wanted`, so an IF nested in a
        // branch not taken cannot switch the evaluation back on for its own arguments.
        const bool was = m_eval;
        m_eval = was && wanted;
        Value v = comparison();
        m_eval = was;
        return v;
    }

    // Arguments up to the closing parenthesis; false (and a problem noted) when it is missing.
    bool closeArguments()
    {
        if (eat(u')'))
            return true;
        fail(u"函數的括號沒有成對"_s);
        return false;
    }

    Value missingArgument(const QString &function)
    {
        // Tells two mistakes apart: "ROUND(1.5" ends too early and lacks its parenthesis, while
        // "ROUND(1.5)" lacks an argument.
        return fail(peek().isNull() ? u"函數的括號沒有成對"_s : function + u" 少了引數"_s);
    }

    Value function(const QString &n)
    {
        if (n == u"IF")
            return ifFunction();
        if (n == u"ROUND")
            return roundFunction();
        if (n == u"SUM")
            return sumFunction();
        // Any other function: read for its form, its value left to the program.
        if (peek() != u')') {
            do {
                Merge m;
                const qsizetype start = m_i;
                if (!(range(&m) && (peek() == u',' || peek() == u')'))) {
                    m_i = start;
                    argument(false);
                }
            } while (eat(u','));
        }
        closeArguments();
        return Value::unknown();
    }

    Value ifFunction()
    {
        const Value cond = argument(true);
        bool truth = false;
        Value stop;
        bool stopped = false;
        // The condition decides which branch is worked out: numbers and truth values other than 0
        // are true, a blank is false, and a text counts only if it reads TRUE or FALSE.
        if (evaluating()) {
            if (cond.kind == Value::Error || cond.kind == Value::Unknown) {
                stop = cond;
                stopped = true;
            } else if (cond.kind == Value::Text) {
                if (cond.text.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0)
                    truth = true;
                else if (cond.text.compare(u"FALSE"_s, Qt::CaseInsensitive) != 0) {
                    stop = errorValue("#VALUE!");
                    stopped = true;
                }
            } else {
                truth = cond.number != 0;
            }
        }
        // The values of branches left out: IF(D4>0,5) gives FALSE when D4 is 0. A branch left
        // empty after its comma is 0 instead, by way of argument().
        Value yes = Value{Value::Bool, 1, {}}, no = Value{Value::Bool, 0, {}};
        if (eat(u',')) {
            // Both branches are read, but at most one is evaluated. This is what lets
            // IF(D4-E4=0,"",F4/(D4-E4)) avoid the division by zero; after an error in the
            // condition neither is.
            yes = argument(!stopped && truth);
            if (eat(u','))
                no = argument(!stopped && !truth);
        } else {
            return missingArgument(u"IF"_s);
        }
        // The parenthesis has to be read first: testing evaluating() before it would leave it
        // unread in a check without a source.
        if (!closeArguments() || !evaluating())
            return Value::unknown();
        if (stopped)
            return stop;
        return truth ? yes : no;
    }

    Value roundFunction()
    {
        const Value x = argument(true);
        if (!eat(u','))
            return missingArgument(u"ROUND"_s);
        const Value digits = argument(true);
        if (!closeArguments() || !evaluating())
            return Value::unknown();
        if (const Value *s = stopper(x, digits))
            return *s;
        const Value nx = asNumber(x), nd = asNumber(digits);
        if (const Value *s = stopper(nx, nd))
            return *s;
        // Digits are cut toward zero, so ROUND(x,1.9) rounds to one place.
        const int d = int(std::trunc(nd.number));
        if (d > 15 || d < -15)
            return Value::num(d > 15 ? nx.number : 0);
        return finite(roundTo(nx.number, d));
    }

    Value sumFunction()
    {
        double total = 0;
        Value stop;
        bool stopped = false;
        // The first error or Unknown among the arguments is kept and becomes the result; what
        // follows is read but no longer added.
        auto take = [&](const Value &v) {
            if (stopped)
                return;
            if (v.kind == Value::Error || v.kind == Value::Unknown) {
                stop = v;
                stopped = true;
            } else {
                total += v.number; // numbers and truth values; blanks add nothing
            }
        };
        if (peek() != u')') {
            do {
                Merge m;
                const qsizetype start = m_i;
                // Only a reference standing alone as the argument goes to the source's sum. In
                // SUM(D4*2) the "*" follows it, so the place is put back and the argument is read
                // as an expression.
                if (range(&m) && (peek() == u',' || peek() == u')')) {
                    // A reference adds the numbers in it and leaves its texts out.
                    if (evaluating())
                        take(m_source->sum(m.firstRow, m.firstCol, m.lastRow, m.lastCol));
                    // In a do loop this goes to the condition, which eats the comma before the
                    // next argument.
                    continue;
                }
                m_i = start;
                const Value v = argument(true);
                // A text given directly counts if it is a number, unlike one in a referenced cell:
                // SUM("3",1) is 4, while a cell holding the text "3" adds nothing.
                if (evaluating())
                    take(v.kind == Value::Blank ? Value::num(0) : asNumber(v));
            } while (eat(u','));
        }
        if (!closeArguments() || !evaluating())
            return Value::unknown();
        return stopped ? stop : finite(total);
    }

    QStringView m_s;
    qsizetype m_i = 0;
    CellSource *m_source;
    bool m_eval = true;
    QString m_problem;
};

} // namespace

Value evaluateFormula(QStringView a1, CellSource &source)
{
    // A formula that does not read gives Unknown, not an error value.
    Parser p(a1, &source);
    return p.run();
}

QString formulaProblem(QStringView formula)
{
    // Without a source no cell is read, so only the form is checked. Unknown functions and defined
    // names pass, as they are a matter for the program and not a problem.
    Parser p(formula, nullptr);
    p.run();
    return p.problem();
}

// ---------------------------------------------------------------------------------------------
// A sheet's values

Value SheetValues::value(int row, int col)
{
    // Rows above firstRow are no longer held as cells; what was kept when they were sent answers
    // for them.
    if (row < m_sheet.firstRow)
        return sentValue(m_sheet, row, col);
    if (const Cell *c = m_sheet.find(row, col)) {
        switch (c->kind) {
        case Cell::Number:
            return Value::num(c->number);
        case Cell::Text:
            return {Value::Text, 0, m_sheet.text(*c).toString()};
        case Cell::Formula:
            return formulaValue(row, col, m_sheet.text(*c));
        case Cell::Empty:
            break;
        }
    }
    // Reached for a missing cell and for one that is there but empty, for instance with only a
    // style. The column's R1C1 form is translated for this very place, so one formula serves all
    // its rows.
    if (const ColumnFormula *f = m_sheet.columnFormulaAt(row, col)) {
        try {
            return formulaValue(row, col, r1c1ToA1(f->formula, row, col));
        } catch (const Error &) {
            return errorValue("#REF!");
        }
    }
    return {};
}

Value SheetValues::sum(int firstRow, int firstCol, int lastRow, int lastCol)
{
    double total = 0;
    bool unknown = false;
    // False for an error, which ends the sum at once. An Unknown is only noted, because an error
    // further on still takes precedence over it. Texts, blanks and truth values add nothing.
    auto add = [&](const Value &v) -> bool {
        if (v.kind == Value::Error)
            return false;
        if (v.kind == Value::Unknown)
            unknown = true;
        else if (v.kind == Value::Number)
            total += v.number;
        return true;
    };
    if (firstRow < m_sheet.firstRow) {
        // The range is split where the held rows begin: with firstRow 10, D4:D12 takes rows 4 to 9
        // from what was kept and rows 10 to 12 from the cells.
        const Value sent =
            sentSum(m_sheet, firstRow, firstCol, std::min(lastRow, m_sheet.firstRow - 1), lastCol);
        if (!add(sent))
            return sent;
    }
    const int from = std::max(firstRow, m_sheet.firstRow);
    // Clipping to the rows held keeps a range over a whole column from walking a million empty
    // rows, and makes sure that row() below does not return null.
    const int to = std::min(lastRow, m_sheet.endRow());
    for (int r = from; r <= to; ++r) {
        const RowCells *cells = m_sheet.row(r);
        for (const Cell &c : cells->cells) {
            if (c.col < firstCol || c.col > lastCol)
                continue;
            if (c.kind == Cell::Number) {
                total += c.number;
            } else if (c.kind == Cell::Formula) {
                const Value v = formulaValue(r, c.col, m_sheet.text(c));
                if (!add(v))
                    return v;
            }
        }
        if (!cells->filled)
            continue;
        // The formulas of the template's columns have no cell of their own in the row, so the loop
        // over the cells does not see them.
        for (const ColumnFormula &f : m_sheet.columnFormulas) {
            // Comparing addresses lets in only the formula that applies at this place. A cell with
            // its own value, already added above, is thus not counted twice, nor is a column with
            // several formulas.
            if (f.col < firstCol || f.col > lastCol || m_sheet.columnFormulaAt(r, f.col) != &f)
                continue;
            const Value v = value(r, f.col);
            if (!add(v))
                return v;
        }
    }
    return unknown ? Value::unknown() : finite(total);
}

Value SheetValues::formulaValue(int row, int col, QStringView a1)
{
    const std::pair<int, int> at{row, col};
    // Values are kept by place and never dropped, so a SheetValues must not be used on after cells
    // it may have read have changed. It also keeps a column in which each row reads the one above
    // from being worked out again for every row.
    const auto known = m_known.find(at);
    if (known != m_known.end())
        return known->second;
    // A formula that reads itself, or a chain too deep to follow here: the program works it out.
    if (std::find(m_busy.begin(), m_busy.end(), at) != m_busy.end() || m_busy.size() > 1000)
        return Value::unknown();
    m_busy.push_back(at);
    // The parser calls back into value and sum of this object, which may come here again for other
    // places; the entry in m_busy has to be there before that and go right after.
    const Value v = evaluateFormula(a1, *this);
    m_busy.pop_back();
    m_known.emplace(at, v);
    return v;
}

} // namespace dorvane::workbook
