/*
 * Builds a folder of invented exam-registration tables from a seed. fill() first draws schools and
 * candidates in memory, then numbers, seats, scores, judges and certifies them as far as the
 * requested stage, and only then writes the tables. Its steps share one vector of candidates and
 * refer to it by index, so once the admission-number order exists that vector must keep its order.
 * All of fill()'s own draws come from one generator in a fixed sequence, so a draw added or
 * removed changes everything drawn after it. The card-reader and examiner files come last, from
 * the finished candidates and a second generator.
 */
#include "tools/demodata.h"

#include "data/csv.h"
#include "data/database.h"
#include "data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::demo {

namespace {

// A generator of our own, so the same seed gives the same folder with every compiler and
// standard library (the standard distributions are not the same everywhere).
class Rng
{
public:
    // Multiplying by an odd number is reversible in 64-bit arithmetic, so different seeds start
    // from different states. The added constant keeps seed 0 from starting at state 0. The
    // wraparound is well defined because the type is unsigned.
    explicit Rng(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // This is the SplitMix64 step. The state moves on by a fixed odd amount, so it takes all 2^64
    // values before it repeats, and the shifts and multiplications below scramble a copy of it for
    // the result.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. With n of 1 or less it returns 0 without drawing, so a choice from a
    // one-element list does not advance the generator, and lengthening such a list to two shifts
    // all later draws.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: between(1, 2) gives 1 or 2. If hi is below lo the result is lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Keeps the upper 53 bits, which a double holds exactly, and scales them by 2^-53. The result
    // can be 0 but never reaches 1, which chance() and weighted() rely on.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Takes one draw whatever p is. The strict comparison makes p = 0 never true and p = 1 always
    // true.
    bool chance(double p) { return unit() < p; }
    // Box-Muller transform: two uniform draws give one value with mean 0 and deviation 1, and the
    // second value the method could give is dropped. The two draws are separate statements so that
    // their order is fixed in the language.
    double normal()
    {
        // The logarithm of 0 is infinite, so u1 is held at 1e-12 or more, which limits the result
        // to about 7.4 deviations either way.
        const double u1 = std::max(unit(), 1e-12);
        const double u2 = unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
    }
    // Returns an index with a chance in proportion to its weight; the weights need not add up to
    // 1. With {0.75, 0.25} and a draw of 0.8, x is not below 0.75, drops to 0.05, is below 0.25,
    // and index 1 is returned.
    template <typename T> int weighted(const T &weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        double x = unit() * total;
        int i = 0;
        for (double w : weights) {
            if (x < w)
                return i;
            x -= w;
            ++i;
        }
        // Reached when rounding in the subtractions leaves x just past the last weight, so the
        // last index is the right answer. An empty list would give -1, so callers must pass at
        // least one weight.
        return i - 1;
    }

private:
    quint64 m_state;
};

// The name is matched against the start of a postal area's name, the letter begins the national
// IDs of the people living there, and the area code begins their home numbers.
struct County
{
    const char16_t *name;
    char idLetter;
    const char16_t *phone; // area code
};

// The address of an entry serves as the county's identity, for example as the key of zipsOf, so
// lookups must return pointers into this array and not copies. The ID letters are all different,
// which the uniqueness check on IDs in fill() depends on.
const County counties[] = {
    {u"臺北市", 'A', u"02"},   {u"新北市", 'F', u"02"}, {u"基隆市", 'C', u"02"},
    {u"桃園市", 'H', u"03"},   {u"新竹市", 'O', u"03"}, {u"新竹縣", 'J', u"03"},
    {u"苗栗縣", 'K', u"037"},  {u"臺中市", 'B', u"04"}, {u"彰化縣", 'N', u"04"},
    {u"南投縣", 'M', u"049"},  {u"雲林縣", 'P', u"05"}, {u"嘉義市", 'I', u"05"},
    {u"嘉義縣", 'Q', u"05"},   {u"臺南市", 'D', u"06"}, {u"高雄市", 'E', u"07"},
    {u"屏東縣", 'T', u"08"},   {u"宜蘭縣", 'G', u"03"}, {u"花蓮縣", 'U', u"03"},
    {u"臺東縣", 'V', u"089"},  {u"澎湖縣", 'X', u"06"}, {u"金門縣", 'W', u"082"},
    {u"連江縣", 'Z', u"0836"},
};

// Finds the county by prefix: 臺北市大安區 gives the entry of 臺北市. A name that starts with none of the
// counties gives nullptr.
const County *countyOf(const QString &zipName)
{
    for (const County &c : counties) {
        if (zipName.startsWith(QStringView(c.name)))
            return &c;
    }
    return nullptr;
}

// Where each exam area's schools stand, and where their students live.
struct AreaPlan
{
    // County names paired with relative weights for Rng::weighted(). The names must be spelled
    // exactly as in the counties table, because fill() looks them up by the whole name.
    std::vector<std::pair<const char16_t *, double>> schools;
    std::vector<std::pair<const char16_t *, double>> homes;
};

// Areas 2, 3 and 4 have plans of their own; any other number, 1 included, gets the Taipei plan in
// the default branch.
AreaPlan planOf(int area)
{
    switch (area) {
    case 2:
        return {{{u"新北市", 0.75}, {u"基隆市", 0.25}},
                {{u"新北市", 0.65}, {u"基隆市", 0.2}, {u"臺北市", 0.15}}};
    case 3:
        return {{{u"花蓮縣", 0.55}, {u"臺東縣", 0.45}},
                {{u"花蓮縣", 0.5}, {u"臺東縣", 0.45}, {u"宜蘭縣", 0.05}}};
    case 4:
        return {{{u"宜蘭縣", 1.0}}, {{u"宜蘭縣", 0.9}, {u"新北市", 0.07}, {u"花蓮縣", 0.03}}};
    default:
        return {{{u"臺北市", 1.0}}, {{u"臺北市", 0.7}, {u"新北市", 0.25}, {u"基隆市", 0.05}}};
    }
}

// A trade's code is its position in the table below plus one. The first three characters of k5
// begin its certificate numbers, so 00700 gives 007.
struct Trade
{
    const char16_t *name;
    const char16_t *k5;
    int uni;
    int roomSize; // seats of a practical-test room
};

// Departments refer to these rows by position, so a new trade belongs at the end: one put in the
// middle would shift the codes after it and the lists in depts() would point at other trades.
// Codes are written with two digits, which limits the table to 99 rows.
const Trade trades[] = {
    {u"室內配線", u"00700", 0, 30},       {u"工業配線", u"02000", 0, 30},
    {u"冷凍空調裝修", u"02100", 0, 24},   {u"工業電子", u"02800", 0, 30},
    {u"視聽電子", u"03100", 0, 30},       {u"數位電子", u"17700", 0, 30},
    {u"電腦硬體裝修", u"11900", 0, 40},   {u"電腦軟體應用", u"11800", 0, 40},
    {u"電腦軟體設計", u"11700", 0, 40},   {u"網頁設計", u"17200", 0, 40},
    {u"網路架設", u"17300", 0, 40},       {u"機電整合", u"17100", 0, 30},
    {u"車床工", u"00300", 0, 24},         {u"銑床工", u"00400", 0, 24},
    {u"機械加工", u"01800", 0, 24},       {u"電腦輔助機械製圖", u"18300", 0, 40},
    {u"建築製圖", u"04700", 0, 40},       {u"汽車修護", u"01600", 0, 24},
    {u"機器腳踏車修護", u"01700", 0, 24}, {u"板金", u"00900", 0, 24},
    {u"化學", u"03700", 0, 30},           {u"化工", u"03800", 0, 30},
    {u"會計事務", u"13200", 0, 40},       {u"門市服務", u"17600", 0, 40},
    {u"國貿業務", u"16700", 0, 40},       {u"中餐烹調", u"07600", 0, 24},
    {u"烘焙食品", u"07700", 0, 24},       {u"西餐烹調", u"07500", 0, 24},
    {u"飲料調製", u"17400", 0, 24},       {u"餐旅服務", u"17800", 0, 30},
    {u"美容", u"06700", 0, 30},           {u"女子美髮", u"06500", 0, 30},
    {u"男子理髮", u"06600", 0, 30},       {u"女裝", u"06900", 0, 30},
    {u"保母人員", u"17500", 1, 30},       {u"照顧服務員", u"17900", 1, 30},
    {u"園藝", u"04100", 0, 30},           {u"造園景觀", u"11000", 0, 30},
    {u"農業機械修護", u"04300", 0, 24},   {u"中式麵食加工", u"18100", 0, 24},
};
constexpr int tradeCount = int(std::size(trades));

// The trades listed here are the ones a candidate of the department registers for; chooseTrade in
// fill() goes outside the list only when its number blocks are full.
struct Dept
{
    const char16_t *no;
    const char16_t *name;
    std::vector<int> trades; // 1-based trade codes
};

// Schools and candidates keep a department as an index into this list, held in eight bits by Cand,
// so the list must stay under 257 entries. It is built on the first call and does not change
// afterwards.
const std::vector<Dept> &depts()
{
    static const std::vector<Dept> all = {
        {u"301", u"機械科", {13, 14, 15, 16}},
        {u"302", u"製圖科", {16, 17}},
        {u"303", u"模具科", {13, 14, 15}},
        {u"304", u"汽車科", {18, 19}},
        {u"305", u"板金科", {20, 18}},
        {u"306", u"電機科", {1, 2, 3, 12}},
        {u"307", u"冷凍空調科", {3, 1}},
        {u"308", u"電子科", {4, 5, 6, 7}},
        {u"309", u"控制科", {12, 4, 2}},
        {u"310", u"資訊科", {7, 8, 9, 10, 11}},
        {u"311", u"建築科", {17}},
        {u"312", u"土木科", {17}},
        {u"313", u"化工科", {21, 22}},
        {u"401", u"商業經營科", {8, 24, 23}},
        {u"402", u"國際貿易科", {25, 8, 23}},
        {u"403", u"會計事務科", {23, 8}},
        {u"404", u"資料處理科", {8, 10, 9, 11}},
        {u"405", u"廣告設計科", {10, 8}},
        {u"406", u"應用外語科", {8, 24}},
        {u"501", u"餐飲管理科", {26, 27, 28, 29, 30, 40}},
        {u"502", u"觀光事業科", {30, 29, 24}},
        {u"503", u"美容科", {31, 32, 33}},
        {u"504", u"幼兒保育科", {35, 8}},
        {u"505", u"服裝科", {34}},
        {u"506", u"家政科", {26, 27, 35, 34}},
        {u"601", u"園藝科", {37, 38}},
        {u"602", u"農業機械科", {39, 15}},
        {u"603", u"食品加工科", {27, 40, 26}},
        {u"604", u"森林科", {38, 37}},
        {u"801", u"護理科", {36, 35}},
    };
    return all;
}

// One kind of school. The suffix ends the school's name, and the number of departments is drawn
// between minDepts and maxDepts, both included.
struct SchoolType
{
    const char16_t *suffix;
    const char16_t *level;
    double weight;
    // Department numbers as in depts(). A number not found there would silently turn into index 0,
    // the first department, when fill() looks it up.
    std::vector<const char16_t *> depts;
    int minDepts;
    int maxDepts;
    // A value of 5 also marks the five-year schools: their candidates are spread over five grades
    // and all get p_cor F.
    int topGrade;
};

const std::vector<SchoolType> &schoolTypes()
{
    static const std::vector<SchoolType> all = {
        {u"高工",
         u"32",
         25,
         {u"301", u"302", u"303", u"304", u"305", u"306", u"307", u"308", u"309", u"310", u"311",
          u"312", u"313"},
         5,
         10,
         3},
        {u"高商", u"32", 20, {u"401", u"402", u"403", u"404", u"405", u"406"}, 4, 6, 3},
        {u"家商",
         u"32",
         15,
         {u"501", u"502", u"503", u"504", u"505", u"506", u"404", u"401"},
         4,
         8,
         3},
        {u"工商",
         u"32",
         15,
         {u"301", u"306", u"308", u"304", u"310", u"404", u"401", u"402", u"501", u"503"},
         5,
         8,
         3},
        {u"高中", u"31", 12, {u"404", u"401", u"308", u"501", u"503", u"502"}, 2, 4, 3},
        {u"工農", u"32", 8, {u"601", u"602", u"603", u"604", u"301", u"306", u"501"}, 4, 6, 3},
        {u"護專", u"41", 5, {u"801", u"504", u"503", u"404"}, 2, 4, 5},
    };
    return all;
}

// Thirty names with seven suffixes allow 210 different private schools, well above the limit of 60
// schools, so the search for unused names in fill() does not run dry.
const char16_t *privateNames[] = {
    u"育達", u"開平", u"南華", u"東方", u"復興", u"景文", u"光華", u"華岡", u"志成", u"明德",
    u"育英", u"正義", u"忠信", u"立德", u"崇光", u"三信", u"德育", u"弘道", u"文德", u"樹人",
    u"華興", u"金甌", u"大誠", u"泰北", u"喬治", u"稻江", u"惇敘", u"東山", u"慧燈", u"協志",
};

// The order matters, since surnameWeight() goes by position: the common names come first and the
// two-character one stays last, at index 50.
const char16_t *surnames[] = {
    u"陳", u"林", u"黃", u"張", u"李", u"王", u"吳", u"劉", u"蔡", u"楊", u"許", u"鄭",   u"謝",
    u"洪", u"郭", u"邱", u"曾", u"廖", u"賴", u"徐", u"周", u"葉", u"蘇", u"莊", u"呂",   u"江",
    u"何", u"蕭", u"羅", u"高", u"潘", u"簡", u"朱", u"鍾", u"游", u"彭", u"詹", u"胡",   u"施",
    u"沈", u"余", u"盧", u"梁", u"趙", u"顏", u"柯", u"翁", u"魏", u"孫", u"戴", u"歐陽",
};
// Rough frequencies: the first few surnames cover a large share of Taiwan.
double surnameWeight(int i)
{
    // The weight falls from 6.0 at index 0 to 2.4 at index 9, continues from 1.05 at index 10 down
    // to 0.465 at index 49, and is 0.05 from index 50 on.
    return i < 10 ? 6.0 - i * 0.4 : (i < 50 ? 1.2 - i * 0.015 : 0.05);
}

// Both characters of a given name are drawn from the same list. Candidates store the index in
// eight bits with 255 reserved for no second character, so a list may hold at most 255 entries.
const char16_t *givenMale[] = {u"家", u"宇", u"冠", u"承", u"柏", u"彥", u"俊", u"志", u"建",
                               u"宗", u"翰", u"廷", u"哲", u"豪", u"宏", u"偉", u"傑", u"育",
                               u"銘", u"凱", u"軒", u"恩", u"睿", u"安", u"霖", u"祐", u"昱"};
const char16_t *givenFemale[] = {u"怡", u"婷", u"雅", u"欣", u"佳", u"筱", u"涵", u"詩", u"宜",
                                 u"琪", u"萱", u"慧", u"美", u"芳", u"靜", u"庭", u"瑄", u"妤",
                                 u"穎", u"柔", u"亭", u"君", u"玟", u"惠", u"心", u"品", u"如"};

const char16_t *roads[] = {u"中山", u"中正", u"民生", u"民權", u"民族", u"忠孝", u"仁愛",
                           u"信義", u"和平", u"復興", u"建國", u"光復", u"文化", u"成功",
                           u"自由", u"大同", u"中華", u"博愛", u"公園", u"勝利", u"長春",
                           u"松江", u"南京", u"重慶", u"延平", u"福德", u"永和", u"三民"};
const char16_t *directions[] = {u"東", u"西", u"南", u"北"};
const char16_t *numerals[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};

int idLetterValue(char c)
{
    static const char order[] = "ABCDEFGHJKLMNPQRSTUVXYWZIO";
    const char *p = std::strchr(order, c);
    return p ? 10 + int(p - order) : 99;
}

// The last digit makes the weighted sum of the ID divisible by ten.
QString nationalId(char letter, int sex, int middle)
{
    // Worked example: letter A, sex 1 and middle 2345678 give A12345678 before the check digit. A
    // is worth 10, which adds 1 + 9 × 0 = 1; the digits add 8 + 14 + 18 + 20 + 20 + 18 + 14 + 8 =
    // 120. The sum is 121, so the check digit is 9.
    const int v = idLetterValue(letter);
    int digits[9];
    digits[0] = sex;
    // Filled from the right, so a small number gets leading zeros. Only seven digits are kept, so
    // the caller must stay below 10,000,000 for different numbers to give different IDs.
    for (int i = 7; i >= 1; --i) {
        digits[i] = middle % 10;
        middle /= 10;
    }
    // The letter counts as two digits, the tens with weight 1 and the units with weight 9. F is 15
    // and adds 1 + 45 = 46.
    int sum = v / 10 + 9 * (v % 10);
    for (int i = 0; i < 8; ++i)
        sum += (8 - i) * digits[i];
    // The outer remainder turns 10 into 0 when the sum already ends in 0.
    digits[8] = (10 - sum % 10) % 10;
    QString id(QChar::fromLatin1(letter));
    for (int d : digits)
        id += QChar(u'0' + d);
    return id;
}

// The codes no and examNo stay empty until the schools have been sorted by name.
struct School
{
    QString no, name, level, examNo;
    const County *county = nullptr;
    int topGrade = 3;
    std::vector<int> depts; // indices into depts()
    // Counts registrations, not students: someone who registers for two trades takes two of them.
    int size = 0;
};

// One registration: a student and a trade. Texts are made when the row is written, so a
// million of them fit in memory.
struct Cand
{
    // Type 1 takes both tests, 2 only the written one, 3 only the practical one, and 4 neither.
    // The school and department are 0-based indices, while the trade is the 1-based code.
    quint8 school, dept, trade, type; // type = p_012, 1-4
    // cls and cor are stored as offsets from the letter A, so cor 5 is written as F. senior is 1
    // in the highest grade of the candidate's own school, which is 3 or 5.
    quint8 grade, cls, cor, spc, sex, senior;
    quint8 surname, given1, given2; // given2 = 255: a one-character given name
    // Road is a 0-based index. Direction and section are 1-based so that 0 can mean the address
    // has none; lane and floor use 0 the same way.
    quint8 road, direction, section, floor;
    // zip is the position in the list of postal areas, not the postal code. serial is the running
    // number inside a block of admission numbers, and no is the place in the school's own list.
    quint16 zip, lane, number, serial, no;
    qint32 idMiddle;
    qint32 birthJd;
    bool mobile;
    qint32 phone; // eight digits
    // Indices into the lists of written and practical rooms, where an entry is a range of
    // admission numbers and not a whole room. -1 means no seat in that test.
    qint32 room = -1, practicalRoom = -1;
    quint8 seat = 0, practicalSeat = 0;
    // A score of 67.5 is stored as 675. Candidates without a written test keep 0.
    qint16 sco1 = 0; // tenths; -10 absent
    // sco2 is 1 for a pass, 2 for a fail, 3 for absent and 0 for no practical test. sco is 1 for
    // qualified, 2 for not qualified and 0 for not decided.
    quint8 sco2 = 0, sco = 0;
    char mark = ' ';
    qint32 licSerial = -1, areaSerial = -1;
};

// One unbroken range of admission numbers in a room. A room that holds several test types or
// trades has several entries with the same code, so counting entries does not count rooms.
struct Room
{
    int school;
    QString code;
    // The first and last admission number of the range, both included.
    QString st, ed;
};

// The candidate fields the generator writes, as handles of the table being written.
struct CandidateFields
{
    // The handles are looked up once, from the table being written, so an object is built inside
    // the first row's callback. A new column needs both a member and an entry in this list.
    explicit CandidateFields(const Table &t)
        : regno(t.ref(u"regno")), p_name(t.ref(u"p_name")), p_id(t.ref(u"p_id")),
          p_bdate(t.ref(u"p_bdate")), p_zip(t.ref(u"p_zip")), p_add(t.ref(u"p_add")),
          p_tel(t.ref(u"p_tel")), p_schno(t.ref(u"p_schno")), p_deptno(t.ref(u"p_deptno")),
          p_deptname(t.ref(u"p_deptname")), p_grade(t.ref(u"p_grade")), p_class(t.ref(u"p_class")),
          p_cor(t.ref(u"p_cor")), senior(t.ref(u"senior")), spc(t.ref(u"spc")),
          p_kindno(t.ref(u"p_kindno")), p_012(t.ref(u"p_012")), no(t.ref(u"no")),
          mark(t.ref(u"mark")), clano(t.ref(u"clano")), setno(t.ref(u"setno")),
          clano1(t.ref(u"clano1")), setno1(t.ref(u"setno1")), p_sco1(t.ref(u"p_sco1")),
          p_sco2(t.ref(u"p_sco2")), p_sco(t.ref(u"p_sco")), p_licno(t.ref(u"p_licno")),
          p_areano(t.ref(u"p_areano"))
    {
    }
    FieldRef regno, p_name, p_id, p_bdate, p_zip, p_add, p_tel, p_schno, p_deptno, p_deptname,
        p_grade, p_class, p_cor, senior, spc, p_kindno, p_012, no, mark, clano, setno, clano1,
        setno1, p_sco1, p_sco2, p_sco, p_licno, p_areano;
};

// Seven digits: type minus one, two digits of trade, four of serial. Type 1, trade 8, serial 123
// gives 0080123. The fixed width makes the text order the same as the order by type, trade and
// serial.
QString regnoOf(const Cand &c)
{
    return QString::number(c.type - 1) + QString::number(c.trade).rightJustified(2, u'0') +
           QString::number(c.serial).rightJustified(4, u'0');
}

// An empty callback is allowed and simply means no progress messages.
void report(const std::function<void(const QString &)> &progress, const QString &text)
{
    if (progress)
        progress(text);
}

// Writes a table afresh beside its file and renames it into place, so an interrupted run
// leaves the old table whole. The tags are built when the table is next opened.
void rewrite(Database &db, const TableDef &def, qsizetype rows,
             const std::function<void(Table &, qsizetype)> &fillRow)
{
    // The database may still hold the old table open, so it is closed before the new file takes
    // its place.
    db.close(def.name);
    DbfWriter writer(db.pathOf(def.name), def);
    // Rows are filled strictly from 0 upwards. Callbacks may depend on it: some look up their
    // field handles on the first call, and the card callback draws random numbers as it goes.
    for (qsizetype i = 0; i < rows; ++i)
        fillRow(writer.appendBlank(), i);
    writer.commit();
}

void rewrite(Database &db, const QString &name, qsizetype rows,
             const std::function<void(Table &, qsizetype)> &fillRow)
{
    // The result of the lookup is used without a check, so the name must be one that findTableDef
    // knows. Tables with a name or layout made at run time go through the overload above.
    rewrite(db, *findTableDef(name), rows, fillRow);
}

// The answer-card reader scores part 1 with 1.5 points a question and part 2 with 0.5, so
// its scores come in halves: twice the score is 3 × (part 1 right) + (part 2 right).
struct CardAnswers
{
    // Fifty characters each, one per question: 1 to 4 for the choice, or a space for a question
    // left blank.
    QString ans1, ans2;
    int sbj1 = 0, sbj2 = 0; // right answers of each part
    int ms1 = 0, ms2 = 0;   // wrong answers of each part (the rest are left blank)
};

// One part's answers: `right` of them the key's, the others another choice or, now and then,
// none.
QString partAnswers(Rng &rng, const QString &key, int right, int *wrong)
{
    // Holds the question numbers. The first part of a Fisher-Yates shuffle follows: after it, the
    // first `right` entries are a random set of different questions, which is all that is needed.
    // `right` must lie between 0 and 50.
    std::array<int, 50> order{};
    std::iota(order.begin(), order.end(), 0);
    for (int i = 0; i < right; ++i)
        std::swap(order[size_t(i)], order[size_t(i + rng.below(50 - i))]);
    // Questions that get neither a right nor a wrong answer below simply keep their space.
    QString out(50, u' ');
    *wrong = 0;
    for (int i = 0; i < 50; ++i) {
        const int q = order[size_t(i)];
        if (i < right) {
            out[q] = key.at(q);
        } else if (!rng.chance(0.1)) {
            // Moves one to three steps round the four choices, so it can never land on the key.
            // For key 3 the sums 3, 4 and 5 leave remainders 3, 0 and 1, which are the answers 4,
            // 1 and 2.
            out[q] = QChar(u'1' + (key.at(q).unicode() - u'1' + 1 + rng.below(3)) % 4);
            ++*wrong;
        }
    }
    return out;
}

// halves is twice the score, 0 to 200. For 135 (67.5 points), a quarter is 33; with no shift, part
// 1 has 33 right for 49.5 points and part 2 has 135 - 99 = 36 right for 18, which together make
// 67.5 again.
CardAnswers cardAnswers(Rng &rng, const QString &key, int halves)
{
    // About as many right answers in part 1 as in part 2 (a quarter of the half points each),
    // within what 50 questions a part can hold.
    const int lo = std::max(0, (halves - 50 + 2) / 3);
    // This upper limit keeps the count for part 2 from going negative, and the lower one, rounded
    // up, keeps it at 50 or less. At 200 halves both limits are 50, which leaves only the full
    // card.
    const int hi = std::min(50, halves / 3);
    const int a = std::clamp(halves / 4 + rng.between(-2, 2), lo, hi);
    CardAnswers c;
    c.sbj1 = a;
    c.sbj2 = halves - 3 * a;
    c.ans1 = partAnswers(rng, key.left(50), c.sbj1, &c.ms1);
    c.ans2 = partAnswers(rng, key.mid(50), c.sbj2, &c.ms2);
    return c;
}

// What the card reader and the examiners deliver for a seated folder: the yearly card file
// card<year>.dbf with a row per written taker (by room and seat, -1 for the absent), the answer
// key answer.dbf, and the practical results sco2.dbf ("P", "N", "A" per practical taker). Their
// answers come from a generator of their own, so the tables of the stages before stay as they
// were. Folders of the registered stage have none of them.
void writeDeliveries(Database &db, const Options &o, const std::vector<Cand> &cands, Report &rep)
{
    // Works on a copy of the definition because only the name changes with the year: year 95 gives
    // card95 and year 5 gives card05.
    TableDef card = *findTableDef(u"card"_s);
    card.name = u"card"_s + QString::number(o.year).rightJustified(2, u'0');
    const QStringList files = {card.name, u"answer"_s, u"sco2"_s};
    // Going back to the registered stage in a folder filled before removes the files that the
    // later stage left there; otherwise they would describe candidates who no longer exist.
    if (o.stage < Stage::Seated) {
        for (const QString &name : files) {
            if (db.exists(name)) {
                db.close(name);
                QFile::remove(db.pathOf(name));
            }
        }
        return;
    }
    // Derived from the same seed, so these files repeat from run to run too, while fill()'s own
    // sequence is left alone.
    Rng rng(o.seed ^ 0xA5C3D00DCA4D5EEDull);
    // Indexed by trade code, so entry 0 stays unused. All keys are drawn before the first card,
    // because the cards are marked against them.
    std::vector<QString> keys(tradeCount + 1);
    for (int t = 1; t <= tradeCount; ++t) {
        QString key(100, u'1');
        for (QChar &ch : key)
            ch = QChar(u'1' + rng.below(4));
        keys[size_t(t)] = key;
    }
    rewrite(db, u"answer"_s, tradeCount, [&](Table &t, qsizetype i) {
        t.setStr(u"kind", QString::number(i + 1).rightJustified(2, u'0'));
        t.setStr(u"ans", keys[size_t(i + 1)]);
    });

    // Returns candidate indices in seating order for one of the two tests. Seats run on through
    // the ranges of a room, and ranges are created in seating order, so range index and then seat
    // is enough.
    auto byRoom = [&](bool written) {
        std::vector<int> rows;
        for (int i = 0; i < int(cands.size()); ++i) {
            const Cand &c = cands[size_t(i)];
            if (written ? c.room >= 0 : c.practicalRoom >= 0)
                rows.push_back(i);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const Cand &x = cands[size_t(a)];
            const Cand &y = cands[size_t(b)];
            if (written)
                return std::tie(x.room, x.seat) < std::tie(y.room, y.seat);
            return std::tie(x.practicalRoom, x.practicalSeat) <
                   std::tie(y.practicalRoom, y.practicalSeat);
        });
        return rows;
    };

    // A row per written taker: the fields are looked up once, not once a row.
    struct CardFields
    {
        explicit CardFields(const Table &t)
            : no(t.ref(u"no")), sco(t.ref(u"sco")), ans1(t.ref(u"ans1")), ans2(t.ref(u"ans2")),
              ms1(t.ref(u"ms1")), ms2(t.ref(u"ms2")), sbj1(t.ref(u"sbj1")), sbj2(t.ref(u"sbj2"))
        {
        }
        FieldRef no, sco, ans1, ans2, ms1, ms2, sbj1, sbj2;
    };
    // Empty until the first row, because the handles need the table that rewrite() creates.
    std::optional<CardFields> f;
    const std::vector<int> takers = byRoom(true);
    rewrite(db, card, qsizetype(takers.size()), [&](Table &t, qsizetype i) {
        if (!f)
            f.emplace(t);
        const Cand &c = cands[size_t(takers[size_t(i)])];
        t.setStr(f->no, regnoOf(c));
        // An absent candidate keeps a row with the number and -1, but no answers and no counts.
        // Returning here also means that no random numbers are drawn for the row.
        if (c.sco1 < 0) {
            t.setNum(f->sco, -1);
            return;
        }
        t.setNum(f->sco, c.sco1 / 10.0);
        // Tenths divided by 5 give half points: 675 becomes 135. Scores are stored in multiples of
        // 5, so nothing is lost.
        const CardAnswers a = cardAnswers(rng, keys[c.trade], c.sco1 / 5);
        t.setStr(f->ans1, a.ans1);
        t.setStr(f->ans2, a.ans2);
        t.setNum(f->ms1, a.ms1);
        t.setNum(f->ms2, a.ms2);
        t.setNum(f->sbj1, a.sbj1);
        t.setNum(f->sbj2, a.sbj2);
    });
    rep.cardRows = int(takers.size());

    // The same pattern as for the cards, but for holders of a practical seat, who are candidates
    // of types 1 and 3.
    const std::vector<int> practical = byRoom(false);
    std::optional<std::pair<FieldRef, FieldRef>> result; // regno and sco2
    rewrite(db, u"sco2"_s, qsizetype(practical.size()), [&](Table &t, qsizetype i) {
        if (!result)
            result.emplace(t.ref(u"regno"), t.ref(u"sco2"));
        const Cand &c = cands[size_t(practical[size_t(i)])];
        static const char16_t letters[] = {u' ', u'P', u'N', u'A'};
        // Both files carry the admission number as built by regnoOf(), the same text that studata1
        // stores, so a row can be matched to its candidate.
        t.setStr(result->first, regnoOf(c));
        t.setStr(result->second, QString(QChar(letters[std::min<int>(c.sco2, 3)])));
    });
    rep.sco2Rows = int(practical.size());
}

} // namespace

// Ignores case and surrounding spaces. For an unknown word it returns false and leaves *stage as
// it was.
bool parseStage(const QString &text, Stage *stage)
{
    static const QHash<QString, Stage> names = {{u"registered"_s, Stage::Registered},
                                                {u"seated"_s, Stage::Seated},
                                                {u"scored"_s, Stage::Scored},
                                                {u"judged"_s, Stage::Judged},
                                                {u"certified"_s, Stage::Certified}};
    auto it = names.constFind(text.trimmed().toLower());
    if (it == names.constEnd())
        return false;
    *stage = *it;
    return true;
}

QList<ZipArea> loadZipCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(Error::Missing,
                    u"找不到郵遞區號檔 "_s + QDir::toNativeSeparators(path) + u"。"_s);
    }
    QList<CsvRecord> records;
    QString why;
    const bool read = CsvReader::readUtf8(file.readAll(), &records, &why);
    // The header must be exactly these two cells, so a file with extra columns or without a header
    // is refused instead of losing its first area.
    if (!read || records.isEmpty() ||
        records.first().cells != QStringList{u"zip_no"_s, u"zip_name"_s}) {
        throw Error(Error::Malformed, u"郵遞區號檔 "_s + QDir::toNativeSeparators(path) +
                                          u" 的第一行應為 zip_no,zip_name。"_s);
    }
    // A file with only the header gives an empty list; fill() then refuses it, because the
    // counties of its schools have no areas.
    QList<ZipArea> zips;
    for (qsizetype i = 1; i < records.size(); ++i) {
        const CsvRecord &r = records.at(i);
        // Skips rows whose cells are all blank, such as a line with nothing but a comma.
        if (r.cells.join(QString()).trimmed().isEmpty())
            continue;
        // A cell surely exists here, since a row without cells joins to an empty text and was
        // skipped above.
        const QString code = r.cells.first().trimmed();
        if (r.cells.size() < 2 || code.isEmpty()) {
            throw Error(Error::Malformed, u"郵遞區號檔 "_s + QDir::toNativeSeparators(path) +
                                              u" 第 "_s + QString::number(r.line) +
                                              u" 行不是「代碼,名稱」。"_s);
        }
        // A name with a comma of its own, unquoted, keeps it.
        zips.append({code, r.cells.mid(1).join(u',').trimmed()});
    }
    return zips;
}

Report fill(Database &db, const QList<ZipArea> &zips, const Options &o,
            const std::function<void(const QString &)> &progress)
{
    // The steps for later stages draw only after those of earlier ones, and the writing draws
    // nothing from this generator. With the same seed and options, a folder of a later stage
    // therefore has the same schools and candidates as one of an earlier stage.
    Rng rng(o.seed);
    Report rep;
    const AreaPlan plan = planOf(o.area);

    // Postal areas by county; the uninhabited island groups are nobody's home.
    QHash<const County *, std::vector<int>> zipsOf;
    for (int i = 0; i < zips.size(); ++i) {
        const QString &name = zips.at(i).name;
        if (name.contains(u"群島"_s) || name.contains(u"列嶼"_s))
            continue;
        // Areas outside the listed counties are left out. Since homes are drawn only from zipsOf,
        // a candidate's postal area always belongs to a known county.
        if (const County *c = countyOf(name))
            zipsOf[c].push_back(i);
    }
    // Compares the whole name and returns a pointer into the same array as countyOf(), so its
    // results work as keys of zipsOf.
    auto countyNamed = [](const char16_t *name) -> const County * {
        for (const County &c : counties) {
            if (QStringView(c.name) == QStringView(name))
                return &c;
        }
        return nullptr;
    };
    // Checked before anything is drawn, because the choice of a school's district needs at least
    // one area. Counties of homes are not checked here; a missing one falls back to the school's
    // county later.
    for (const auto &[name, w] : plan.schools) {
        Q_UNUSED(w);
        if (zipsOf.value(countyNamed(name)).empty()) {
            throw Error(Error::Malformed,
                        u"郵遞區號檔沒有"_s + QString::fromUtf16(name) + u"的區域。"_s);
        }
    }
    // County names are all three characters long, so the rest is the district. Its last character
    // is dropped only if two remain: 東區 stays whole.
    auto districtOf = [&](int zip) {
        QString d = zips.at(zip).name.mid(3);
        if (d.size() > 2)
            d.chop(1); // 大安區 -> 大安, 羅東鎮 -> 羅東
        return d;
    };

    // Schools.
    report(progress, u"學校代碼…"_s);
    // One more school for every 4,000 candidates: 100,000 candidates give 30 + 25 = 55 schools.
    // The limit of 60 also keeps the exam-site codes, which start at 10, to two digits.
    const int schoolCount = std::clamp(30 + o.candidates / 4000, 30, 60);
    std::vector<School> schools;
    QSet<QString> names;
    std::vector<double> typeWeights;
    for (const SchoolType &t : schoolTypes())
        typeWeights.push_back(t.weight);
    std::vector<double> schoolCountyWeights;
    for (const auto &p : plan.schools)
        schoolCountyWeights.push_back(p.second);
    const QHash<QString, int> deptIndex = [] {
        QHash<QString, int> h;
        for (int i = 0; i < int(depts().size()); ++i)
            h.insert(QString::fromUtf16(depts()[i].no), i);
        return h;
    }();
    // Loops until enough different names are found. A repeated name is thrown away together with
    // its draws, and the next round starts afresh.
    while (int(schools.size()) < schoolCount) {
        const SchoolType &type = schoolTypes()[rng.weighted(typeWeights)];
        const County *county = countyNamed(plan.schools[rng.weighted(schoolCountyWeights)].first);
        const std::vector<int> &local = zipsOf[county];
        QString name;
        const int style = rng.below(10);
        const QString countyName = QString::fromUtf16(county->name);
        if (style < 5) {
            const QString place = districtOf(local[rng.below(int(local.size()))]);
            // Municipalities run their own schools; in a county many are national ones.
            QString owner = countyName + u"立"_s;
            // For a city the second condition is not evaluated, so no number is drawn and the
            // school stays a city one.
            if (!countyName.endsWith(u'市') && rng.chance(0.6))
                owner = u"國立"_s;
            name = owner + place + QString::fromUtf16(type.suffix);
        } else {
            name = u"私立"_s +
                   QString::fromUtf16(privateNames[rng.below(int(std::size(privateNames)))]) +
                   QString::fromUtf16(type.suffix);
        }
        if (names.contains(name))
            continue;
        names.insert(name);
        School s;
        s.name = name;
        s.level = QString::fromUtf16(type.level);
        s.county = county;
        s.topGrade = type.topGrade;
        // A copy, because the shuffle below would otherwise rearrange the shared list of the
        // school type.
        std::vector<const char16_t *> offered = type.depts;
        for (int i = int(offered.size()) - 1; i > 0; --i)
            std::swap(offered[i], offered[rng.below(i + 1)]);
        // The list is shuffled, so its first n entries are a random set without repeats. The
        // minimum guards against a type that asks for more departments than it lists.
        const int n = std::min<int>(rng.between(type.minDepts, type.maxDepts), int(offered.size()));
        for (int i = 0; i < n; ++i)
            s.depts.push_back(deptIndex.value(QString::fromUtf16(offered[i])));
        std::sort(s.depts.begin(), s.depts.end());
        schools.push_back(std::move(s));
    }
    // Code order follows the name, as a school list typed in from a register would.
    std::sort(schools.begin(), schools.end(),
              [](const School &a, const School &b) { return a.name < b.name; });
    // Numbered only after the sort, so the codes follow the names. Names are unique, so the order
    // does not depend on how the sort treats equals. The first school gets 01 and exam site 10.
    for (int i = 0; i < schoolCount; ++i) {
        schools[i].no = QString::number(i + 1).rightJustified(2, u'0');
        schools[i].examNo = QString::number(10 + i);
    }

    // How many registrations each school sends.
    {
        std::vector<double> w(schoolCount);
        double total = 0;
        for (double &x : w) {
            // Weights from 0.5 to just under 1.5, so a large school sends up to about three times
            // as many as a small one.
            x = 0.5 + rng.unit();
            total += x;
        }
        int given = 0;
        for (int i = 0; i < schoolCount; ++i) {
            schools[i].size = int(std::floor(o.candidates * w[i] / total));
            given += schools[i].size;
        }
        // Rounding down leaves a few registrations over; they are dealt out one to a school from
        // the first on, so the sizes add up to exactly the number asked for.
        for (int i = 0; given < o.candidates; i = (i + 1) % schoolCount, ++given)
            ++schools[i].size;
    }

    // Candidates, school by school, as the schools' files arrive.
    report(progress, u"考生資料…"_s);
    std::vector<double> homeWeights;
    std::vector<const County *> homeCounties;
    for (const auto &p : plan.homes) {
        homeCounties.push_back(countyNamed(p.first));
        homeWeights.push_back(p.second);
    }
    std::vector<double> surnameWeights;
    for (int i = 0; i < int(std::size(surnames)); ++i)
        surnameWeights.push_back(surnameWeight(i));
    // Position 0 stands for type 1, so the callers add one to the index drawn.
    const double typeWeightsP012[] = {0.80, 0.08, 0.10, 0.02};
    const double corWeights[] = {85, 2, 6, 5, 2}; // A B C D E
    const double spcWeights[] = {94, 2, 1.5, 0.5, 0.5, 1.5};
    // The exam year is counted in the Taiwan calendar: year 95 is 2006.
    const int yearStart = o.year + 1911; // the academic year begins in August of this year
    // Registrations so far by test type and trade. Both are counted from 1, so the first row and
    // column stay zero.
    std::array<std::array<int, tradeCount + 1>, 5> blockCount{};
    QSet<qint64> usedIds;

    std::vector<Cand> cands;
    cands.reserve(size_t(o.candidates));
    for (int s = 0; s < schoolCount; ++s) {
        School &school = schools[s];
        // Kept as an index because it marks where this school's candidates begin in the shared
        // vector, for the count, the sort and the list numbers.
        const size_t first = cands.size();
        while (int(cands.size() - first) < school.size) {
            Cand c{};
            c.school = quint8(s);
            c.dept = quint8(school.depts[rng.below(int(school.depts.size()))]);
            if (school.topGrade == 5) {
                c.grade = quint8(rng.between(1, 5));
                c.cor = 'F' - 'A';
            } else {
                const double g = rng.unit();
                // Three-year schools: 60% in grade 3, 30% in grade 2 and 10% in grade 1.
                c.grade = g < 0.6 ? 3 : (g < 0.9 ? 2 : 1);
                c.cor = quint8(rng.weighted(corWeights));
            }
            c.senior = c.grade == school.topGrade ? 1 : 0;
            c.cls = quint8(rng.below(4));
            c.spc = quint8(rng.weighted(spcWeights));
            c.sex = quint8(rng.between(1, 2));
            c.surname = quint8(rng.weighted(surnameWeights));
            const int givenCount =
                c.sex == 1 ? int(std::size(givenMale)) : int(std::size(givenFemale));
            c.given1 = quint8(rng.below(givenCount));
            c.given2 = rng.chance(0.03) ? 255 : quint8(rng.below(givenCount));
            // Three in four live in the school's own county; the rest are drawn from the area's
            // homes, which may name the same county again.
            const County *home =
                rng.chance(0.75) ? school.county : homeCounties[rng.weighted(homeWeights)];
            // The postal file may lack this county. The school's county was checked at the start,
            // so it has an area to choose from.
            if (zipsOf.value(home).empty())
                home = school.county;
            qint64 idKey;
            do {
                c.idMiddle = rng.below(10000000);
                // Letter, sex and number sit in separate bits, so two keys are equal only when the
                // whole ID would be. The number is below 2^24 and cannot reach the sex at bit 32.
                idKey = (qint64(home->idLetter) << 40) | (qint64(c.sex) << 32) | c.idMiddle;
            } while (usedIds.contains(idKey));
            usedIds.insert(idKey);
            // Born between September and August of the school year that fits the grade; a few
            // repeated a year.
            const int bornFrom = yearStart - 15 - c.grade - (rng.chance(0.03) ? 1 : 0);
            // In year 95 a third-grader who has not repeated is born from 1 September 2006 - 15 -
            // 3 = 1988. The offset goes up to 364 days, to 31 August 1989.
            c.birthJd = qint32(QDate(bornFrom, 9, 1).toJulianDay() + rng.below(365));
            const std::vector<int> &local = zipsOf[home];
            c.zip = quint16(local[rng.below(int(local.size()))]);
            c.road = quint8(rng.below(int(std::size(roads))));
            // The optional parts of the address draw a value only when they are present; 0 stands
            // for absent.
            c.direction = rng.chance(0.3) ? quint8(rng.below(4) + 1) : 0;
            c.section = rng.chance(0.4) ? quint8(rng.between(1, 5)) : 0;
            c.lane = rng.chance(0.3) ? quint16(rng.between(1, 400)) : 0;
            c.number = quint16(rng.between(1, 350));
            c.floor = rng.chance(0.5) ? quint8(rng.between(2, 12)) : 0;
            c.mobile = rng.chance(0.6);
            // Always eight digits and never starting with 0 or 1, so a mobile number needs no
            // padding and a home number can take its last digits.
            c.phone = 20000000 + rng.below(80000000);

            // Picks a trade of the department whose block still has room, other than `avoid`. It
            // can still return `avoid` when the department has nothing else, so a caller that
            // cares must compare. It only reads blockCount; the caller adds the registration.
            auto chooseTrade = [&](int type, int avoid) {
                const std::vector<int> &offered = depts()[c.dept].trades;
                int t = offered[rng.below(int(offered.size()))];
                // A block holds 9,999 registrations, because the admission number has four digits
                // for the serial. The search starts at a random place so that the overflow does
                // not all go to the first alternative.
                if (t == avoid || blockCount[type][t] >= 9999) {
                    const int n = int(offered.size());
                    const int start = rng.below(n);
                    for (int k = 0; k < n; ++k) {
                        const int alt = offered[size_t((start + k) % n)];
                        if (alt != avoid && blockCount[type][alt] < 9999) {
                            t = alt;
                            break;
                        }
                    }
                }
                // If the department's trades are full, the first trade with room is taken,
                // whatever the department. If there is none, the full one is returned and its
                // block overflows, which the numbering below counts.
                if (blockCount[type][t] >= 9999) {
                    for (int alt = 1; alt <= tradeCount; ++alt) {
                        if (alt != avoid && blockCount[type][alt] < 9999) {
                            t = alt;
                            break;
                        }
                    }
                }
                return t;
            };
            c.type = quint8(rng.weighted(typeWeightsP012) + 1);
            c.trade = quint8(chooseTrade(c.type, -1));
            ++blockCount[c.type][c.trade];
            cands.push_back(c);

            // Some students register for a second trade of their department.
            if (int(cands.size() - first) < school.size && rng.chance(0.12) &&
                depts()[c.dept].trades.size() > 1) {
                // A copy, so the second registration has the same ID, name and address; only type
                // and trade are drawn again. It is made only while the school still has
                // registrations left, so the school's total holds.
                Cand second = c;
                second.type = quint8(rng.weighted(typeWeightsP012) + 1);
                second.trade = quint8(chooseTrade(second.type, c.trade));
                // The search may have found no other trade. Then the second registration is
                // dropped and the loop goes on to a new student.
                if (second.trade != c.trade) {
                    ++blockCount[second.type][second.trade];
                    cands.push_back(second);
                }
            }
        }
        // The school's file lists its candidates by department, grade and class.
        std::stable_sort(cands.begin() + qsizetype(first), cands.end(),
                         [](const Cand &a, const Cand &b) {
                             // Higher grades come first. The sort is stable, so the two
                             // registrations of one student, added one after the other with the
                             // same department, grade and class, stay side by side.
                             if (a.dept != b.dept)
                                 return a.dept < b.dept;
                             if (a.grade != b.grade)
                                 return a.grade > b.grade;
                             return a.cls < b.cls;
                         });
        // Numbers follow the sorted list, starting at 1 in each school. The remainder keeps them
        // to four digits, so the 10,000th entry gets 0.
        for (size_t i = first; i < cands.size(); ++i)
            cands[i].no = quint16((i - first + 1) % 10000);
    }
    rep.candidates = int(cands.size());

    // Admission numbers: blocks by test type and trade, each school's candidates together.
    std::vector<int> byRegno(cands.size());
    std::iota(byRegno.begin(), byRegno.end(), 0);
    std::stable_sort(byRegno.begin(), byRegno.end(), [&](int a, int b) {
        const Cand &x = cands[a];
        const Cand &y = cands[b];
        if (x.type != y.type)
            return x.type < y.type;
        if (x.trade != y.trade)
            return x.trade < y.trade;
        return x.school < y.school;
    });
    {
        int type = -1, trade = -1, serial = 0;
        for (int i : byRegno) {
            Cand &c = cands[i];
            // A new type or trade opens a new block, and its serial starts again at 1.
            if (c.type != type || c.trade != trade) {
                type = c.type;
                trade = c.trade;
                serial = 0;
            }
            ++serial;
            // The serial passes 10,000 once in a block, so this counts blocks and not candidates.
            if (serial == 10000)
                ++rep.overfullBlocks;
            // Serial 9,999 stays as it is and 10,000 becomes 1, so the number still fits four
            // digits but repeats in an overfull block.
            c.serial = quint16((serial - 1) % 9999 + 1);
        }
    }

    std::vector<Room> written, practical;
    if (o.stage >= Stage::Seated) {
        report(progress, u"考場與座位…"_s);
        // Written test: at each candidate's own school, 45 to a room, a range row per run of
        // consecutive admission numbers.
        std::vector<std::vector<int>> perSchool(schoolCount);
        // Only types 1 and 2 sit the written test. Going through byRegno leaves each school's list
        // in the order of admission numbers.
        for (int i : byRegno) {
            if (cands[i].type <= 2)
                perSchool[cands[i].school].push_back(i);
        }
        for (int s = 0; s < schoolCount; ++s) {
            // A full seat count makes the first candidate open room 1 without a special case.
            int serial = 0, seat = 45;
            int prev = -1;
            for (int i : perSchool[s]) {
                Cand &c = cands[i];
                const bool newRoom = seat == 45;
                if (newRoom) {
                    ++serial;
                    seat = 0;
                }
                ++seat;
                // A school's candidates in one block have consecutive numbers, so a range goes on
                // while type, trade and room stay the same. A change of trade in mid-room starts a
                // new range, but the seats count on.
                const bool sameRun = !newRoom && prev >= 0 && cands[prev].type == c.type &&
                                     cands[prev].trade == c.trade;
                if (!sameRun) {
                    // Exam site plus room: the third room of site 10 is 1003. After room 99 the
                    // last two digits start again at 01.
                    const QString code =
                        schools[s].examNo +
                        QString::number((serial - 1) % 99 + 1).rightJustified(2, u'0');
                    written.push_back({s, code, regnoOf(c), regnoOf(c)});
                } else {
                    written.back().ed = regnoOf(c);
                }
                c.room = int(written.size() - 1);
                c.seat = quint8(seat);
                prev = i;
            }
        }
        // Practical test: by trade, across the schools, rooms sized to the trade's workshop.
        static const QString prefixes = u"ABCDEFGHJKLMNPQRSTUVWXYZ123456789"_s;
        // Runs on across the trades, so two trades do not share a room code until all codes are
        // used up.
        int roomNo = 0;
        std::vector<std::vector<int>> perTrade(tradeCount + 1);
        for (int i : byRegno) {
            if (cands[i].type == 1 || cands[i].type == 3)
                perTrade[cands[i].trade].push_back(i);
        }
        std::vector<QString> roomCodeOf;
        for (int t = 1; t <= tradeCount; ++t) {
            const int size = trades[t - 1].roomSize;
            int seat = size, prev = -1;
            QString code;
            for (int i : perTrade[t]) {
                Cand &c = cands[i];
                const bool newRoom = seat == size;
                if (newRoom) {
                    // Room 0 is A01, room 98 is A99 and room 99 is B01; after 3,267 rooms the
                    // codes begin again.
                    const int k = roomNo % (int(prefixes.size()) * 99);
                    code =
                        prefixes.at(k / 99) + QString::number(k % 99 + 1).rightJustified(2, u'0');
                    ++roomNo;
                    seat = 0;
                }
                ++seat;
                // All candidates here have the same trade, so only type and room can break a
                // range. The school of the first candidate in a range is recorded as its host.
                const bool sameRun = !newRoom && prev >= 0 && cands[prev].type == c.type;
                if (!sameRun)
                    practical.push_back({c.school, code, regnoOf(c), regnoOf(c)});
                else
                    practical.back().ed = regnoOf(c);
                c.practicalRoom = int(practical.size() - 1);
                c.practicalSeat = quint8(seat);
                prev = i;
            }
        }
        // Distinct codes are counted, since a room with several ranges appears several times in
        // the lists.
        QSet<QString> rooms;
        for (const Room &r : written)
            rooms.insert(r.code);
        rep.writtenRooms = int(rooms.size());
        rooms.clear();
        for (const Room &r : practical)
            rooms.insert(r.code);
        rep.practicalRooms = int(rooms.size());
    }

    // The results are drawn from the seated stage on: the card reader's and the examiners'
    // files of a seated folder deliver what a scored one stores.
    if (o.stage >= Stage::Seated) {
        report(progress, u"成績…"_s);
        for (Cand &c : cands) {
            const bool writes = c.type <= 2;
            const bool practises = c.type == 1 || c.type == 3;
            bool absent = false;
            if (writes) {
                if (rng.chance(0.03)) {
                    // -10 tenths is written out as -1, and the card file uses the same -1 for the
                    // absent.
                    c.sco1 = -10;
                    absent = true;
                } else {
                    const double score = std::clamp(68.0 + 13.0 * rng.normal(), 0.0, 100.0);
                    // Cards are marked in half points.
                    c.sco1 = qint16(std::lround(score * 2.0) * 5);
                }
            }
            if (practises) {
                // Someone who missed the written test also misses the practical one about 62% of
                // the time: 60% from the first draw and 4% of the rest from the second. Of those
                // who come, 80% pass.
                if ((absent && rng.chance(0.6)) || rng.chance(0.04))
                    c.sco2 = 3;
                else
                    c.sco2 = rng.chance(0.8) ? 1 : 2;
            }
        }
    }

    if (o.stage >= Stage::Judged) {
        report(progress, u"合格判定…"_s);
        for (Cand &c : cands) {
            // Scores are in tenths, so 600 is the pass mark of 60 points. An absent candidate's
            // -10 is below it.
            const bool written60 = c.sco1 >= 600;
            switch (c.type) {
            case 1: // full test
                // Both parts must be passed. A missing practical result leaves the candidate
                // undecided, and anything else, absence included, is a fail.
                c.sco = (written60 && c.sco2 == 1) ? 1 : (c.sco2 == 0 ? 0 : 2);
                break;
            case 2: // practical exempt; an empty written score waits for the user's answer
                c.sco = written60 ? 1 : (c.sco1 == 0 ? 0 : 2);
                break;
            case 3: // written exempt
                c.sco = c.sco2 == 1 ? 1 : (c.sco2 == 0 ? 0 : 2);
                break;
            // sco stays 0 for type 4, so these candidates get no certificate number below.
            default: // exempt from both: the judgement leaves them as they are
                break;
            }
        }
    }

    if (o.stage >= Stage::Certified) {
        report(progress, u"證號…"_s);
        // The area number runs on through all trades, while the national number starts at a new
        // random value for each trade.
        int area = rng.between(1, 300000);
        for (int t = 1; t <= tradeCount; ++t) {
            int national = rng.between(1, 300000);
            for (int i : byRegno) {
                Cand &c = cands[i];
                if (c.trade != t || c.sco != 1)
                    continue;
                // Only qualified candidates reach this draw. One who takes no certificate uses up
                // no number, so the numbers given out stay consecutive.
                if (rng.chance(0.01)) {
                    c.mark = 'X'; // qualified, but takes no certificate
                    continue;
                }
                // The remainder keeps the number to the six digits it is written with.
                c.licSerial = national++ % 1000000;
                c.areaSerial = area++ % 1000000;
            }
        }
    }

    // Writing.
    report(progress, u"寫入郵遞區號…"_s);
    rewrite(db, u"zip"_s, zips.size(), [&](Table &t, qsizetype i) {
        t.setStr(u"zip_no", zips.at(i).code);
        t.setStr(u"zip_name", zips.at(i).name);
    });
    rewrite(db, u"schno"_s, schoolCount, [&](Table &t, qsizetype i) {
        const School &s = schools[size_t(i)];
        t.setStr(u"no", s.no);
        t.setStr(u"name", s.name);
        t.setStr(u"level", s.level);
        t.setStr(u"exam_no", s.examNo);
    });
    rewrite(db, u"kind"_s, tradeCount, [&](Table &t, qsizetype i) {
        t.setStr(u"k_no", QString::number(i + 1).rightJustified(2, u'0'));
        t.setStr(u"k_name", QString::fromUtf16(trades[i].name));
        t.setStr(u"k_5", QString::fromUtf16(trades[i].k5));
        t.setNum(u"uni", trades[i].uni);
    });
    rewrite(db, u"deptno"_s, qsizetype(depts().size()), [&](Table &t, qsizetype i) {
        t.setStr(u"dp_no", QString::fromUtf16(depts()[size_t(i)].no));
        t.setStr(u"dp_name", QString::fromUtf16(depts()[size_t(i)].name));
    });
    rep.schools = schoolCount;
    rep.trades = tradeCount;
    rep.departments = int(depts().size());

    report(progress, u"寫入考生資料…"_s);
    const QString areaCode = QString::number(o.area).rightJustified(2, u'0');
    // Looked up once: a million rows would otherwise look up every field a million times.
    std::optional<CandidateFields> f;
    rewrite(db, u"studata1"_s, qsizetype(cands.size()), [&](Table &t, qsizetype i) {
        if (!f)
            f.emplace(t);
        const Cand &c = cands[size_t(i)];
        const School &s = schools[c.school];
        const Dept &d = depts()[c.dept];
        const ZipArea &zip = zips.at(c.zip);
        // Cannot be null, because the postal area was drawn from zipsOf. It is also the county
        // whose letter went into the uniqueness check, so the ID written below is the one that was
        // checked.
        const County *home = countyOf(zip.name);
        // Must choose the list by sex just as the drawing did, because the stored indices count in
        // that list.
        const char16_t *const *given = c.sex == 1 ? givenMale : givenFemale;
        QString name =
            QString::fromUtf16(surnames[c.surname]) + QString::fromUtf16(given[c.given1]);
        if (c.given2 != 255)
            name += QString::fromUtf16(given[c.given2]);
        QString address = zip.name + QString::fromUtf16(roads[c.road]);
        if (c.direction)
            address += QString::fromUtf16(directions[c.direction - 1]);
        address += u'路';
        if (c.section)
            address += QString::fromUtf16(numerals[c.section - 1]) + u'段';
        if (c.lane)
            address += QString::number(c.lane) + u'巷';
        address += QString::number(c.number) + u'號';
        if (c.floor)
            address += QString::number(c.floor) + u'樓';
        // Mobile numbers are 09 and eight digits; a home number has the county's area code
        // and fills ten digits in Taipei and Taichung, nine elsewhere.
        QString phone;
        if (c.mobile) {
            phone = u"09"_s + QString::number(c.phone);
        } else {
            const QString code = QString::fromUtf16(home->phone);
            const int length = (code == u"02"_s || code == u"04"_s) ? 10 : 9;
            // Takes as many of the last digits as the length leaves: eight after 02, seven after
            // 03, six after 037 and five after 0836.
            phone = code + QString::number(c.phone).right(length - int(code.size()));
        }

        t.setStr(f->regno, regnoOf(c));
        t.setStr(f->p_name, name);
        t.setStr(f->p_id, nationalId(home->idLetter, c.sex, c.idMiddle));
        t.setDate(f->p_bdate, QDate::fromJulianDay(c.birthJd));
        t.setStr(f->p_zip, zip.code);
        t.setStr(f->p_add, address);
        t.setStr(f->p_tel, phone);
        t.setStr(f->p_schno, s.no);
        t.setStr(f->p_deptno, QString::fromUtf16(d.no));
        t.setStr(f->p_deptname, QString::fromUtf16(d.name));
        t.setNum(f->p_grade, c.grade);
        t.setStr(f->p_class, QString(QChar(u'A' + c.cls)));
        t.setStr(f->p_cor, QString(QChar(u'A' + c.cor)));
        t.setNum(f->senior, c.senior);
        t.setNum(f->spc, c.spc);
        t.setStr(f->p_kindno, QString::number(c.trade).rightJustified(2, u'0'));
        t.setNum(f->p_012, c.type);
        // Padded with spaces, unlike the admission number and the codes, which are padded with
        // zeros.
        t.setStr(f->no, QString::number(c.no).rightJustified(4, u' '));
        if (c.mark != ' ')
            t.setStr(f->mark, QString(QChar::fromLatin1(c.mark)));
        // Without a seat the fields keep the blank values of a new row, as they all do in a folder
        // of the registered stage.
        if (c.room >= 0) {
            t.setStr(f->clano, written[size_t(c.room)].code);
            t.setNum(f->setno, c.seat);
        }
        if (c.practicalRoom >= 0) {
            t.setStr(f->clano1, practical[size_t(c.practicalRoom)].code);
            t.setNum(f->setno1, c.practicalSeat);
        }
        // In a seated folder the results have been drawn but are left out here; they appear only
        // in the card file and sco2, waiting to be read in.
        if (o.stage >= Stage::Scored) {
            t.setNum(f->p_sco1, c.sco1 / 10.0);
            t.setNum(f->p_sco2, c.sco2);
        }
        if (o.stage >= Stage::Judged)
            t.setNum(f->p_sco, c.sco);
        if (c.licSerial >= 0) {
            // Three characters of the trade's k5 and six digits: trade 1 with serial 1234 gives
            // 007001234. Candidates without a certificate have -1 and skip this.
            t.setStr(f->p_licno, QString::fromUtf16(trades[c.trade - 1].k5).left(3) +
                                     QString::number(c.licSerial).rightJustified(6, u'0'));
            t.setStr(f->p_areano, areaCode + QString::number(c.areaSerial).rightJustified(6, u'0'));
        }
    });

    report(progress, u"寫入考場…"_s);
    // A written-test room names its host school by the school's exam-site code, the way the
    // room screens look the host up; a practical-test room by the school's code.
    auto writeRooms = [&](const QString &table, const std::vector<Room> &rooms, bool byExamSite) {
        rewrite(db, table, qsizetype(rooms.size()), [&](Table &t, qsizetype i) {
            const Room &r = rooms[size_t(i)];
            const School &host = schools[size_t(r.school)];
            t.setStr(u"schno", byExamSite ? host.examNo : host.no);
            t.setStr(u"clano", r.code);
            t.setStr(u"st_no", r.st);
            t.setStr(u"ed_no", r.ed);
        });
    };
    // Before the seated stage both lists are empty, so these calls leave empty tables and no rooms
    // from an earlier run.
    writeRooms(u"claord"_s, written, true);
    writeRooms(u"claord1"_s, practical, false);

    // The web registration's fee file: per school, per trade a flag and the head counts by
    // test type, the first group for the highest grade, the second for the others. Numbering
    // from it gives the same blocks as the candidates' admission numbers.
    report(progress, u"寫入繳費檔…"_s);
    using Heads = std::array<std::array<std::array<int, 2>, 5>, tradeCount + 1>;
    // Indexed by school, trade code, test type and group. Trade and type count from 1, so their
    // entries 0 stay unused.
    std::vector<Heads> heads(size_t(schoolCount), Heads{});
    for (const Cand &c : cands)
        ++heads[c.school][c.trade][c.type][c.senior ? 0 : 1];
    TableDef paid{u"paid"_s, {{u"schno"_s, 'C', 2, 0}}, {}};
    paid.inDatabase = false;
    for (int t = 1; t <= tradeCount; ++t) {
        const QString kk = QString::number(t).rightJustified(2, u'0');
        paid.fields.append({u"c"_s + kk, 'N', 1, 0});
        // Thirty-two characters hold two groups of four test types with four digits each; the row
        // callback below must build exactly that width.
        paid.fields.append({u"n"_s + kk, 'C', 32, 0});
    }
    std::vector<std::pair<FieldRef, FieldRef>> flagAndCounts; // per trade: cKK and nKK
    rewrite(db, paid, schoolCount, [&](Table &t, qsizetype s) {
        if (flagAndCounts.empty()) {
            for (int k = 1; k <= tradeCount; ++k) {
                const QString kk = QString::number(k).rightJustified(2, u'0');
                flagAndCounts.emplace_back(t.ref(QString(u"c"_s + kk)),
                                           t.ref(QString(u"n"_s + kk)));
            }
        }
        t.setStr(u"schno", schools[size_t(s)].no);
        for (int k = 1; k <= tradeCount; ++k) {
            QString counts;
            int total = 0;
            // With 12 highest-grade candidates of type 1 and 3 of type 3, the text begins
            // 0012000000030000, and the other grades fill the next sixteen digits.
            for (int group = 0; group < 2; ++group) {
                for (int type = 1; type <= 4; ++type) {
                    // A larger count would take five digits and push the later ones out of place.
                    const int n = std::min(heads[size_t(s)][k][type][group], 9999);
                    total += n;
                    counts += QString::number(n).rightJustified(4, u'0');
                }
            }
            t.setNum(flagAndCounts[size_t(k - 1)].first, total > 0 ? 1 : 0);
            t.setStr(flagAndCounts[size_t(k - 1)].second, counts);
        }
    });
    // Comes last because it reads the finished seats and scores, and it adds its row counts to the
    // same report.
    writeDeliveries(db, o, cands, rep);
    return rep;
}

} // namespace dorvane::demo
