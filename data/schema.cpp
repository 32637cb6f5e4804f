#include "data/schema.h"

#include <QRegularExpression>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

FieldDef C(const QString &name, int width)
{
    return FieldDef{name, 'C', width, 0};
}
FieldDef N(const QString &name, int width, int decimals = 0)
{
    return FieldDef{name, 'N', width, decimals};
}
FieldDef D(const QString &name)
{
    return FieldDef{name, 'D', 8, 0};
}

TagDef tag(const QString &name, std::initializer_list<QString> fields, bool unique = false)
{
    return TagDef{name, QStringList(fields), unique};
}

// The candidate's fields in stored order. The order is the column order of every whole-table
// export, so the import of another installation finds them where this one wrote them. Widths
// that nothing outside fixes: the address holds a full Taiwanese address with floor and room
// (80 bytes), the end code two characters, the legacy number eight.
QList<FieldDef> candidateFields()
{
    return {
        C(u"regno"_s, 8),     C(u"p_name"_s, 10),     C(u"p_id"_s, 10),   D(u"p_bdate"_s),
        C(u"p_zip"_s, 5),     C(u"p_add"_s, 80),      C(u"p_tel"_s, 12),  C(u"p_schno"_s, 2),
        C(u"p_deptno"_s, 3),  C(u"p_deptname"_s, 16), N(u"p_grade"_s, 1), C(u"p_class"_s, 2),
        C(u"p_cor"_s, 1),     N(u"senior"_s, 1),      N(u"spc"_s, 1),     C(u"p_kindno"_s, 2),
        N(u"p_012"_s, 1),     C(u"mark"_s, 1),        C(u"memo"_s, 2),    C(u"no"_s, 4),
        C(u"clano"_s, 4),     N(u"setno"_s, 2),       C(u"clano1"_s, 4),  N(u"setno1"_s, 2),
        N(u"p_sco1"_s, 5, 1), N(u"p_sco2"_s, 1),      N(u"p_sco"_s, 1),   C(u"p_licno"_s, 9),
        C(u"p_areano"_s, 8),  C(u"p_end"_s, 2),       C(u"p_no"_s, 8),
    };
}

// Room tables keep this order: the fixed-width room import reads its columns by position.
QList<FieldDef> roomFields()
{
    return {C(u"mark"_s, 1), C(u"schno"_s, 2), C(u"clano"_s, 4), C(u"st_no"_s, 8),
            C(u"ed_no"_s, 8)};
}

QList<TagDef> roomTags()
{
    return {tag(u"schnoclano"_s, {u"schno"_s, u"clano"_s}), tag(u"uniq"_s, {u"clano"_s}, true),
            tag(u"clano"_s, {u"clano"_s})};
}

// Seat texts are the admission number, the name and four characters of the school name; the
// practical-test form, the widest, is 8 + 10 + 2 + 8 bytes. 60 seats leave room for practical
// rooms larger than the biggest written-test room (50).
constexpr int sitSeats = 60;
constexpr int sitSeatWidth = 30;
// Room ranges on one answer-card bag are numbered with one digit.
constexpr int anslabRanges = 9;

QList<FieldDef> upHead(int aenoWidth)
{
    return {C(u"examkind"_s, 1), C(u"opcd"_s, 4),  C(u"yr"_s, 3),     C(u"stp"_s, 1),
            C(u"prf"_s, 5),      C(u"egr"_s, 1),   C(u"dstng"_s, 1),  C(u"aeno"_s, aenoWidth),
            C(u"examreg"_s, 1),  C(u"idno"_s, 12), C(u"sex"_s, 1),    C(u"name"_s, 24),
            C(u"birdte"_s, 7),   C(u"edu"_s, 2),   C(u"edusts"_s, 1), C(u"weakid"_s, 1),
            C(u"wrexdt"_s, 7),   C(u"apmark"_s, 1)};
}

QList<TableDef> buildSchema()
{
    QList<TableDef> all;

    // The database's own tables.
    all.append({u"studata1"_s,
                candidateFields(),
                {tag(u"regno"_s, {u"regno"_s}), tag(u"p_idkd"_s, {u"p_id"_s, u"p_kindno"_s}),
                 tag(u"idkindno"_s, {u"p_id"_s, u"p_kindno"_s}), tag(u"p_id"_s, {u"p_id"_s}),
                 tag(u"p_name"_s, {u"p_name"_s}), tag(u"clanosetno"_s, {u"clano"_s, u"setno"_s}),
                 // Lists and spreadsheets go school by school, each school's trades together,
                 // in admission-number order within a trade.
                 tag(u"excelprn"_s, {u"p_schno"_s, u"p_kindno"_s, u"regno"_s}),
                 tag(u"p_no"_s, {u"p_no"_s}), tag(u"reno"_s, {u"regno"_s})}});

    all.append(
        {u"schno"_s,
         {C(u"no"_s, 2), C(u"name"_s, 40), C(u"level"_s, 2), C(u"exam_no"_s, 2), C(u"mark"_s, 1)},
         {tag(u"no"_s, {u"no"_s}), tag(u"name"_s, {u"name"_s}),
          tag(u"exam_no"_s, {u"exam_no"_s})}});

    all.append({u"kind"_s,
                {C(u"k_no"_s, 2), C(u"k_name"_s, 30), C(u"k_5"_s, 5), N(u"uni"_s, 1)},
                {tag(u"no"_s, {u"k_no"_s}), tag(u"name"_s, {u"k_name"_s})}});

    all.append({u"deptno"_s,
                {C(u"dp_no"_s, 3), C(u"dp_name"_s, 16), C(u"dp_mark"_s, 1)},
                {tag(u"deptno"_s, {u"dp_no"_s}), tag(u"name"_s, {u"dp_name"_s})}});

    all.append({u"zip"_s,
                {C(u"zip_no"_s, 5), C(u"zip_name"_s, 30)},
                {tag(u"zip_no"_s, {u"zip_no"_s}), tag(u"zip_name"_s, {u"zip_name"_s})}});

    all.append({u"claord"_s, roomFields(), roomTags()});
    all.append({u"claord1"_s, roomFields(), roomTags()});

    // Work tables of single screens: emptied and refilled at every run, opened exclusively.
    {
        TableDef sit{u"sit"_s, {C(u"clano"_s, 4)}, {}};
        for (int i = 1; i <= sitSeats; ++i)
            sit.fields.append(C(u"n"_s + QString::number(i), sitSeatWidth));
        sit.exclusive = true;
        all.append(sit);
    }
    {
        TableDef sitlab{u"sitlab"_s,
                        {C(u"regno"_s, 8), C(u"p_name"_s, 10), C(u"p_schno"_s, 2),
                         C(u"p_kindno"_s, 2), C(u"clano"_s, 4), N(u"setno"_s, 2)},
                        {tag(u"clanosetno"_s, {u"clano"_s, u"setno"_s})}};
        sitlab.exclusive = true;
        all.append(sitlab);
    }
    {
        TableDef anslab{u"anslab"_s, {C(u"clano"_s, 4)}, {tag(u"clano"_s, {u"clano"_s})}};
        for (int i = 1; i <= anslabRanges; ++i) {
            const QString n = QString::number(i);
            // The trade name is cut to 18 bytes (nine characters) on the label.
            anslab.fields.append({C(u"kindno"_s + n, 2), C(u"kindname"_s + n, 18),
                                  C(u"st_no"_s + n, 8), C(u"ed_no"_s + n, 8)});
        }
        anslab.exclusive = true;
        all.append(anslab);
    }
    {
        TableDef temp{u"temp"_s,
                      candidateFields(),
                      {tag(u"p_no"_s, {u"p_no"_s}), tag(u"regno"_s, {u"regno"_s})}};
        temp.exclusive = true;
        all.append(temp);
    }
    {
        // Ready-made texts for a results web page. The school column joins school name (40),
        // department name (16), the grade as one Chinese numeral and the class; the result
        // columns hold words such as "免學科", "尚未測驗" and "尚未評定"; the birth year may
        // have three digits.
        TableDef homepage{u"homepage"_s,
                          {C(u"regno"_s, 8), C(u"p_name"_s, 10), C(u"p_id"_s, 10), C(u"p_yy"_s, 3),
                           C(u"p_mm"_s, 2), C(u"p_dd"_s, 2), C(u"p_schname"_s, 60),
                           C(u"p_kindname"_s, 30), C(u"p_sco1"_s, 6), C(u"p_sco2"_s, 8),
                           C(u"p_sco"_s, 8), C(u"clano"_s, 4), C(u"setno"_s, 2)},
                          {}};
        homepage.exclusive = true;
        all.append(homepage);
    }
    {
        // The training bureau's roster: the twelve merge fields first, as the all-trades text
        // file writes them at their widths; then the single-trade file's printed columns.
        // The birth date texts leave room for a three-digit year (1000101, 100/01/01).
        TableDef pass{u"pass"_s,
                      {C(u"n1"_s, 10), C(u"n2"_s, 5), C(u"n3"_s, 1), C(u"n4"_s, 9), C(u"n5"_s, 8),
                       C(u"n6"_s, 6), C(u"n7"_s, 10), C(u"n8"_s, 7), C(u"n9"_s, 2), C(u"n10"_s, 5),
                       C(u"n11"_s, 80), C(u"n12"_s, 12), C(u"kind"_s, 22), C(u"no"_s, 4),
                       C(u"bdate"_s, 9), C(u"gra"_s, 4), C(u"schna"_s, 40), C(u"p_012"_s, 4),
                       C(u"regno"_s, 8)},
                      {}};
        pass.exclusive = true;
        all.append(pass);
    }

    // Free tables the program writes itself.
    {
        TableDef command{u"command"_s, {C(u"fld"_s, 254)}, {}};
        command.inDatabase = false;
        command.exclusive = true;
        command.createOnOpen = true;
        all.append(command);
    }
    {
        TableDef reglab{u"reglab"_s, {C(u"no"_s, 8), C(u"schno"_s, 2)}, {}};
        reglab.inDatabase = false;
        reglab.exclusive = true;
        reglab.createOnOpen = true;
        all.append(reglab);
    }
    {
        TableDef rsco{u"rsco"_s,
                      {C(u"regno"_s, 8), C(u"p_name"_s, 10), C(u"p_id"_s, 10), D(u"p_bdate"_s),
                       C(u"p_schno"_s, 2), N(u"p_sco1"_s, 5, 1), C(u"p_deptname"_s, 16),
                       N(u"p_grade"_s, 1), C(u"p_class"_s, 2), C(u"ans1"_s, 50), C(u"ans2"_s, 50),
                       N(u"sbj1"_s, 2), N(u"sbj2"_s, 2), N(u"ms1"_s, 2), N(u"ms2"_s, 2),
                       N(u"sco"_s, 5, 1)},
                      {}};
        rsco.inDatabase = false;
        rsco.exclusive = true;
        rsco.createOnOpen = true;
        all.append(rsco);
    }
    {
        // 21 fields, 240 bytes a record with the deletion flag.
        TableDef up001{u"up001"_s, upHead(14), {}};
        up001.fields.append({C(u"unitno"_s, 2), C(u"needhelp"_s, 100), C(u"enname"_s, 50)});
        up001.inDatabase = false;
        up001.exclusive = true;
        up001.createOnOpen = true;
        all.append(up001);

        // 44 fields, 881 bytes a record with the deletion flag.
        TableDef up002{u"up002"_s, upHead(8), {}};
        up002.fields.append(
            {C(u"opexdt"_s, 7),  N(u"wrsc"_s, 5, 1),    C(u"wrpass"_s, 1),   N(u"opsc"_s, 1),
             N(u"opsc2"_s, 1),   C(u"opitems"_s, 250),  C(u"oppass"_s, 1),   C(u"crditno"_s, 9),
             C(u"zoneno"_s, 8),  C(u"viliddate"_s, 7),  C(u"czip"_s, 3),     C(u"cadr"_s, 100),
             C(u"fzip"_s, 3),    C(u"fadr"_s, 100),     C(u"otel"_s, 30),    C(u"htel"_s, 30),
             C(u"techdyn"_s, 1), C(u"issu"_s, 1),       C(u"senioryn"_s, 1), C(u"unitno"_s, 2),
             C(u"mtel"_s, 30),   C(u"needhelp"_s, 100), C(u"email"_s, 50),   C(u"excap1"_s, 4),
             C(u"excap2"_s, 4),  C(u"enname"_s, 50)});
        up002.inDatabase = false;
        up002.exclusive = true;
        up002.createOnOpen = true;
        all.append(up002);
    }

    // Free tables that come from outside: read, never made up. Only the fields every such file
    // carries are listed; the fee file's per-trade columns (c01, n01, ...) follow the number
    // of trades and are kept as the file has them.
    {
        TableDef paid{u"paid"_s, {C(u"schno"_s, 2)}, {}};
        paid.inDatabase = false;
        all.append(paid);
    }
    {
        TableDef answer{
            u"answer"_s, {C(u"kind"_s, 2), C(u"ans"_s, 100)}, {tag(u"kind"_s, {u"kind"_s})}};
        answer.inDatabase = false;
        all.append(answer);
    }
    {
        TableDef card{u"card"_s,
                      {C(u"no"_s, 8), N(u"sco"_s, 5, 1), C(u"ans1"_s, 50), C(u"ans2"_s, 50),
                       N(u"ms1"_s, 2), N(u"ms2"_s, 2), N(u"sbj1"_s, 2), N(u"sbj2"_s, 2)},
                      {}};
        card.inDatabase = false;
        all.append(card);
    }
    {
        TableDef sco2{u"sco2"_s, {C(u"regno"_s, 9), C(u"sco2"_s, 1)}, {}};
        sco2.inDatabase = false;
        all.append(sco2);
    }
    {
        // The legacy candidate table, read once by the conversion into studata1.
        TableDef studata{u"studata"_s,
                         {C(u"p_no"_s, 8), C(u"p_name"_s, 10), C(u"p_id"_s, 10), C(u"p_bdate"_s, 6),
                          C(u"p_add"_s, 80), C(u"p_tel"_s, 12), C(u"p_schna"_s, 40),
                          C(u"p_deptna"_s, 16), C(u"p_gracla"_s, 3), C(u"p_sco1"_s, 5),
                          C(u"p_sco2"_s, 6), C(u"p_areano"_s, 8), C(u"p_kind"_s, 30),
                          C(u"p_licno"_s, 9), C(u"p_end"_s, 2)},
                         {}};
        studata.inDatabase = false;
        all.append(studata);
    }
    return all;
}

} // namespace

const QList<TableDef> &schema()
{
    static const QList<TableDef> all = buildSchema();
    return all;
}

const TableDef *findTableDef(const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    static const QRegularExpression yearlyCard(u"^card\\d{2,3}$"_s);
    const QString key = yearlyCard.match(wanted).hasMatch() ? u"card"_s : wanted;
    for (const TableDef &def : schema()) {
        if (def.name == key)
            return &def;
    }
    return nullptr;
}

} // namespace dorvane
