// The encoding a file's bytes are read in, and the lines along which the
// reading tells GBK from the sets whose bytes it reads almost all of: each
// limit is met from both sides by a small file built here. Where a limit
// lies on ICU's ratings, the case states the ratings it stands on.
#include <gtest/gtest.h>

#include "platform/datawindow/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucsdet.h>

#include "tests/support/InCharset.h"

namespace
{

using Enc = pb::TextEncoding;
using tallyra::test::inCharset;

QByteArray utf16(const QString &text)
{
    return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
}

// `count` cells of a row of GBK's two-byte table, from (lead, trail) on.
QByteArray cells(uchar lead, uchar trail, int count = 1)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += char(lead);
        out += char(trail + i);
    }
    return out;
}

// A report line under titles that no list knows, so that nothing but the
// bytes decides.
QByteArray underUnknownTitles(const QByteArray &line)
{
    return "no,name\r\n1," + line + "\r\n";
}

// ICU's detector's ratings of `bytes`, the likeliest first.
struct Ratings {
    QList<std::pair<QString, int>> list;
    explicit Ratings(const QByteArray &bytes)
    {
        UErrorCode status = U_ZERO_ERROR;
        UCharsetDetector *detector = ucsdet_open(&status);
        ucsdet_setText(detector, bytes.constData(), int32_t(bytes.size()), &status);
        int32_t found = 0;
        const UCharsetMatch **matches = ucsdet_detectAll(detector, &found, &status);
        for (int32_t i = 0; U_SUCCESS(status) && i < found; ++i)
            list.append({QString::fromLatin1(ucsdet_getName(matches[i], &status)),
                         ucsdet_getConfidence(matches[i], &status)});
        ucsdet_close(detector);
    }
    int of(const char *name) const
    {
        for (const auto &[n, rating] : list)
            if (n == QLatin1String(name))
                return rating;
        return 0;
    }
    QString text() const
    {
        QStringList out;
        for (const auto &[n, rating] : list)
            out << QStringLiteral("%1=%2").arg(n).arg(rating);
        return out.join(u' ');
    }
};

// The header of the import's list: a line that holds its titles in one
// encoding alone tells the file's.
int titlesIn(const QString &line)
{
    int found = 0;
    for (QString field : line.split(u',')) {
        field.remove(u'"');
        found += field == QStringLiteral("订单编号") || field == QStringLiteral("买家会员名") ? 1 : 0;
    }
    return found;
}

// An order line of the marketplace's report, its fields by position.
QString orderLine(const QString &member, const QString &state, const QString &consignee,
                  const QString &address, const QString &title, const QString &carrier)
{
    QStringList f(32);
    f[0] = QStringLiteral("=\"3947512345678901\"");
    f[1] = member;
    f[2] = QStringLiteral("buyer@example.com");
    f[3] = f[6] = f[8] = QStringLiteral("10.00");
    f[4] = QStringLiteral("0.00");
    f[5] = f[7] = f[9] = QStringLiteral("0");
    f[10] = state;
    f[12] = consignee;
    f[13] = address;
    f[14] = QStringLiteral("快递");
    f[17] = QStringLiteral("2026-03-01 09:00:00");
    f[19] = title;
    f[20] = f[24] = QStringLiteral("1");
    f[22] = carrier;
    for (QString &field : f)
        field = u'"' + field + u'"';
    return f.join(u',') + QStringLiteral("\r\n");
}

// What ICU's detector rates a case's bytes, which its limit stands on: the
// set `rated` exactly `by` above the set `over` (when `over` is null, `by`
// is its rating).
struct Premise {
    const char *rated = nullptr;
    const char *over = nullptr;
    int by = 0;
};

struct Case {
    const char *name;
    QByteArray bytes;
    bool listTitles = false;     // the reader knows the titles of the list
    Enc encoding = Enc::Gb18030; // when it is read
    QString foreign = {};        // the set it is refused as
    QString text = {};           // when given, the text it reads as
    long invalidLine = 0;
    bool binary = false;
    Premise premise = {};
};

void check(const Case &c)
{
    SCOPED_TRACE(c.name);
    const Ratings ratings(c.bytes);
    if (c.premise.rated) {
        const int by = ratings.of(c.premise.rated) - (c.premise.over ? ratings.of(c.premise.over) : 0);
        ASSERT_EQ(by, c.premise.by) << "the fixture's premise: " << ratings.text().toStdString();
    }
    const pb::HeaderScore score = c.listTitles ? pb::HeaderScore(titlesIn) : pb::HeaderScore();
    const pb::FileText read = pb::readTextFile(
        c.bytes, score, {QStringLiteral("交易成功"), QStringLiteral("卖家已发货，等待买家确认")});
    EXPECT_EQ(read.foreignEncoding.toStdString(), c.foreign.toStdString()) << ratings.text().toStdString();
    EXPECT_EQ(read.binary, c.binary);
    EXPECT_EQ(read.invalidLine, c.invalidLine);
    if (c.foreign.isEmpty() && !c.binary) {
        EXPECT_EQ(int(read.encoding), int(c.encoding));
        if (!c.text.isEmpty()) {
            EXPECT_EQ(read.text.toStdString(), c.text.toStdString());
        } else if (c.invalidLine == 0) {
            EXPECT_FALSE(read.text.isEmpty());
        }
    }
}

} // namespace

// UTF-16 and UTF-32 without a byte-order mark: ICU tells the byte order by
// the units that read as Latin letters, digits and line breaks in one order
// and not in the other.
TEST(TextEncoding, WideTextWithoutAMarkIsToldByItsByteOrder)
{
    const QString lines = QStringLiteral("no,name\r\n张三,1\r\n");
    // Each of these hanzi is a two-byte UTF-8 sequence in UTF-16LE's bytes
    // (试 is U+8BD5, D5 8B), so that the bytes read as UTF-8 too.
    const QString readsAsUtf8 = QStringLiteral("试话过近,评背胖\r\n1,2\r\n");
    const Case cases[] = {
        {.name = "utf-32 without a mark, whose other byte order ICU does not rate at all",
         .bytes = QStringEncoder(QStringEncoder::Utf32LE).encode(lines),
         .encoding = Enc::Utf32LE,
         .text = lines,
         .premise = {"UTF-32BE", nullptr, 0}},
        {.name = "utf-16 without a mark whose bytes ICU rates as UTF-8 first",
         .bytes = utf16(readsAsUtf8),
         .encoding = Enc::Utf16LE,
         .text = readsAsUtf8,
         .premise = {"UTF-8", "UTF-16LE", 30}},
        {.name = "utf-16 without a mark that begins with a lone low surrogate",
         .bytes = QByteArray("\x00\xDC", 2) + utf16(QStringLiteral("no,name\r\n1,2\r\n")),
         .binary = true},
        {.name = "utf-16 without a mark whose lines end in CR alone, a lone surrogate on line 3",
         .bytes = utf16(QStringLiteral("no,name\r1,2\r")) + QByteArray("\x00\xD8", 2) +
                  utf16(QStringLiteral(",3\r")),
         .encoding = Enc::Utf16LE,
         .invalidLine = 3},
    };
    for (const Case &c : cases)
        check(c);
}

// GBK gives almost any pair of bytes a character, so that Big5 or Shift_JIS
// text reads whole in it as hanzi out of GB2312's common range (its level-1
// hanzi, rows B0 to D7, and its rows of Chinese punctuation and full-width
// forms, A1 and A3), and Chinese text never does: of at least 20 such
// characters, fewer than two thirds in the range are another set's; of 10
// to 19, where ICU rates that set as high as GBK.
TEST(TextEncoding, GbkIsToldFromTheSetsThatReadItsBytesByItsShareOfCommonHanzi)
{
    // 12 hanzi of the range and 6 of level 2; two more decide.
    auto withTwo = [](const QByteArray &two) {
        return underUnknownTitles(cells(0xB0, 0xA1, 12) + two + cells(0xD8, 0xC0, 6));
    };
    // GB2312's commonest hanzi, which ICU rates GBK by.
    const QByteArray commonest =
        cells(0xB5, 0xC4) + cells(0xD2, 0xBB) + cells(0xCA, 0xC7) + cells(0xD4, 0xDA) + cells(0xB2, 0xBB) +
        cells(0xC1, 0xCB) + cells(0xD3, 0xD0) + cells(0xBA, 0xCD) + cells(0xC8, 0xCB) + cells(0xD5, 0xE2) +
        cells(0xD6, 0xD0) + cells(0xB4, 0xF3) + cells(0xCE, 0xAA);
    const Case cases[] = {
        {.name = "two of row D7, the range's last", .bytes = withTwo(cells(0xD7, 0xA1, 2))},
        {.name = "two of row D8, level 2's first",
         .bytes = withTwo(cells(0xD8, 0xA1, 2)),
         .foreign = "EUC-KR"},
        {.name = "two of row B0, the range's first", .bytes = withTwo(cells(0xB0, 0xB1, 2))},
        {.name = "two of row AF", .bytes = withTwo(cells(0xAF, 0xA1, 2)), .foreign = "Big5"},
        {.name = "two Chinese punctuation marks, row A1", .bytes = withTwo(cells(0xA1, 0xA2, 2))},
        {.name = "two numbers of row A2", .bytes = withTwo(cells(0xA2, 0xA1, 2)), .foreign = "EUC-KR"},
        {.name = "two full-width digits, row A3", .bytes = withTwo(cells(0xA3, 0xB0, 2))},
        {.name = "two of row A6, Greek", .bytes = withTwo(cells(0xA6, 0xA1, 2)), .foreign = "EUC-KR"},
        {.name = "two of a row's last cell, FE", .bytes = withTwo(cells(0xB0, 0xFE) + cells(0xB1, 0xFE))},
        {.name = "two of GBK's own cells below trail A1",
         .bytes = withTwo(cells(0xB0, 0x40, 2)),
         .foreign = "Big5"},
        {.name = "14 of 21 in the range: two thirds",
         .bytes = underUnknownTitles(cells(0xB0, 0xA1, 14) + cells(0xD8, 0xC0, 7))},
        {.name = "13 of 20 in the range",
         .bytes = underUnknownTitles(cells(0xB0, 0xA1, 13) + cells(0xD8, 0xC0, 7)),
         .foreign = "EUC-KR"},
        {.name = "9 out of the range: too few to tell", .bytes = underUnknownTitles(cells(0xD8, 0xC0, 9))},
        // Of ten or fewer, ICU rates every set it reads them in alike: as
        // high as GBK is enough.
        {.name = "10 out of the range, rated as high as GBK",
         .bytes = underUnknownTitles(cells(0xD8, 0xC0, 10)),
         .foreign = "EUC-JP",
         .premise = {"EUC-JP", "GB18030", 0}},
        {.name = "20, 13 of them GB2312's commonest, rated GBK",
         .bytes = underUnknownTitles(commonest + cells(0xD8, 0xC0, 7)),
         .foreign = "EUC-JP",
         .premise = {"EUC-JP", "GB18030", -90}},
        {.name = "19, 12 of them GB2312's commonest, rated GBK",
         .bytes = underUnknownTitles(commonest.first(24) + cells(0xD8, 0xC0, 7)),
         .premise = {"EUC-JP", "GB18030", -90}},
    };
    for (const Case &c : cases)
        check(c);
}

// ICU's ratings tell a set from GBK only over enough different letters: on
// a few, it has rated EUC-KR 100 and GBK 10 for Chinese. Of at least 40,
// Korean reads in EUC-KR as Hangul nearly through and through (95 %), and
// Japanese in EUC-JP holds kana, is rated at least 40 above GBK, and writes
// no more than one kanji in 20 outside JIS X 0208's first level.
TEST(TextEncoding, AnotherSetIsToldByItsRatingOnlyOfEnoughLetters)
{
    auto korean = [](const char *line) {
        return inCharset(QStringLiteral("no,name\r\n1,%1\r\n").arg(QString::fromUtf8(line)), "EUC-KR");
    };
    auto japanese = [](const char *line) {
        return inCharset(QStringLiteral("no,name\r\n1,%1\r\n").arg(QString::fromUtf8(line)), "EUC-JP");
    };
    // Syllables at the codes of GB2312's commonest hanzi, then Korean's
    // commonest: ICU rates both sets 100.
    QByteArray alike =
        inCharset(QStringLiteral("的不了和人大个国来到地就出会可对过发后家成方多经么都动面看定分进好部"
                                 "理开但把民高机力长当"),
                  "GB18030");
    alike += inCharset(
        QStringLiteral(
            "이다의는에하고지가기서사대을로를한자수도시정리인아나국일어적요주전부스제해보거여으면소상"
            "게만성계들동"),
        "EUC-KR");
    const Case cases[] = {
        {.name = "39 Hangul syllables",
         .bytes = korean("김 남동구 안 지갑 최 목걸이 안 이 오 수빈 올림픽로 목걸이 경상남도 창원시 "
                         "제주특별자치도 제주시 "
                         "대구광역시 한진택배 상철 김치 경기도 수원시"),
         .premise = {"EUC-KR", "GB18030", 54}},
        {.name = "40 Hangul syllables",
         .bytes = korean("남동구 장 결제 대기 마포구 김 서윤 경기도 수원시 우산 예준 은지 손목시계 권 "
                         "세종대로 수건 서 지우 "
                         "백팩 테헤란로 우산 서초구 혜진"),
         .foreign = "EUC-KR",
         .premise = {"EUC-KR", "GB18030", 28}},
        {.name = "38 Hangul syllables and 2 hanja: 95 %",
         .bytes = korean("텀블러 우체국택배 윤 권 보성 녹차 티백 인천광역시 등기 퇴계로 수납함 블루투스 "
                         "이어폰 수납함 목걸이 "
                         "목걸이 하윤 金朴"),
         .foreign = "EUC-KR",
         .premise = {"EUC-KR", "GB18030", 90}},
        {.name = "47 Hangul syllables and 3 hanja: 94 %",
         .bytes = korean("택배 강남대로 수납함 운동화 하윤 퇴계로 손목시계 경기도 수원시 강남구 송파구 구매 "
                         "확정 유진 한 이 "
                         "휴대폰 케이스 휴대폰 케이스 윤 대전광역시 황 대구광역시 중앙대로 신 액자 중구 "
                         "중앙대로 장 金朴李"),
         .premise = {"EUC-KR", "GB18030", 33}},
        {.name = "92 Hangul syllables that ICU rates no higher than GBK",
         .bytes = underUnknownTitles(alike),
         .premise = {"EUC-KR", "GB18030", 0}},
        {.name = "39 letters with kana",
         .bytes = japanese(
             "佐川急便 花子 ヤマト運輸 福岡県 支払済み ゆうパック 花子 山本 湯のみセット 写真立て 陽菜 恵子 "
             "抹茶のお菓子セット"),
         .premise = {"EUC-JP", "GB18030", 90}},
        {.name = "40 letters with kana, rated 40 above GBK",
         .bytes = japanese(
             "井上 西濃運輸 高橋 写真立て 誠 千葉市美浜区 清水 広島県 太郎 烏丸通 ワイヤレスイヤホン 烏丸通 "
             "西新宿２丁目"),
         .foreign = "EUC-JP",
         .premise = {"EUC-JP", "GB18030", 40}},
        {.name = "40 letters with kana, rated 39 above GBK",
         .bytes = japanese("佐藤 和菓子詰め合わせ 美咲 北海道 烏丸通 リュック 新宿区 烏丸通 桜木町 三宮町 "
                           "ワイヤレスイヤホン "
                           "埼玉県"),
         .premise = {"EUC-JP", "GB18030", 39}},
        {.name = "40 kanji, 2 of them not of the first level: one in 20",
         .bytes = japanese(
             "博多駅前 佐川急便 埼玉県 直子 支払済み 清水 林 ゆい さいたま市大宮区 抹茶のお菓子セット 日本酒 "
             "宅配便 北海道 檜山 苺大福 鴎外"),
         .foreign = "EUC-JP",
         .premise = {"EUC-JP", "GB18030", 90}},
        {.name = "40 kanji without kana",
         .bytes = japanese(
             "博多駅前 西濃運輸 京都市下京区 宅配便 佐川急便 山田 愛知県 加藤 横浜市中区 愛知県 誠 北一条西 "
             "静岡県 陽菜 大阪府"),
         .premise = {"EUC-JP", "GB18030", 49}},
        {.name = "39 kanji, 2 of them not of the first level",
         .bytes = japanese(
             "吉田 神奈川県 西濃運輸 京都市下京区 静岡県 新宿区 大阪市北区 誠 松本 渡辺 北一条西 ジーンズ "
             "佐々木 梶原 苺大福 嵯峨野"),
         .premise = {"EUC-JP", "GB18030", 73}},
    };
    for (const Case &c : cases)
        check(c);
}

// A report whose orders are all closed or unpaid holds neither state the
// import takes; its few letters may all lie in GB2312's rows B0 to C8, which
// read as Hangul in EUC-KR, and ICU rate EUC-KR far above GBK. The list's
// titles in GBK tell it is GBK whatever its lines read as in another set;
// without them its letters are too few to tell it by ICU's rating.
TEST(TextEncoding, AReportOfOrdersInNoStateTheImportTakesIsReadAsGbk)
{
    const QString header = QStringLiteral("\"订单编号\",\"买家会员名\"\r\n");
    const QString unpaid =
        orderLine(QStringLiteral("阿明"), QStringLiteral("等待买家付款"), QStringLiteral("胡海波"),
                  QStringLiteral("北京"), QStringLiteral("面膜"), QStringLiteral("德邦"));
    const QString unpaidKana =
        orderLine(QStringLiteral("孔雷"), QStringLiteral("等待买家付款"), QStringLiteral("高林"),
                  QStringLiteral("福州"), QStringLiteral("かわいい猫咪贴纸"), QStringLiteral("德邦"));
    const QString english = QStringLiteral("OrderNo,Member\r\n");
    // Lines of a Big5 report under the list's titles in GBK.
    const QByteArray big5Lines =
        inCharset(orderLine(QStringLiteral("陳大文"), QStringLiteral("交易成功"), QStringLiteral("林美玲"),
                            QStringLiteral("臺北市信義區忠孝東路五段1號"), QStringLiteral("黑糖珍珠奶茶禮盒"),
                            QStringLiteral("黑貓宅急便"))
                      .replace(QStringLiteral("快递"), QStringLiteral("宅配")),
                  "Big5");
    const Case cases[] = {
        {.name = "unpaid, under the list's titles",
         .bytes = inCharset(header + unpaid, "GB18030"),
         .listTitles = true,
         .text = header + unpaid,
         .premise = {"EUC-KR", "GB18030", 50}},
        {.name = "unpaid, under English titles",
         .bytes = inCharset(english + unpaid, "GB18030"),
         .listTitles = true,
         .text = english + unpaid,
         .premise = {"EUC-KR", "GB18030", 80}},
        {.name = "unpaid, goods named in kana, under the list's titles",
         .bytes = inCharset(header + unpaidKana, "GB18030"),
         .listTitles = true,
         .text = header + unpaidKana,
         .premise = {"EUC-JP", "GB18030", 22}},
        {.name = "unpaid, goods named in kana, under English titles",
         .bytes = inCharset(english + unpaidKana, "GB18030"),
         .listTitles = true,
         .text = english + unpaidKana,
         .premise = {"EUC-JP", "GB18030", 46}},
        {.name = "Big5 lines under the list's titles in GBK",
         .bytes = inCharset(header, "GB18030") + big5Lines,
         .listTitles = true,
         .text = header + QStringDecoder("GB18030").decode(big5Lines)},
        {.name = "the Big5 lines alone", .bytes = big5Lines, .listTitles = true, .foreign = "Big5"},
    };
    for (const Case &c : cases)
        check(c);
}

// What words of a report read as: GB2312's common characters, blanks and
// ASCII aside, are the plain Chinese of a state; the same words of a Big5 or
// Shift_JIS report read as GBK are other characters.
TEST(TextEncoding, CommonChineseIsGb2312sCommonCharacters)
{
    auto asGbk = [](const char *text, const char *charset) {
        return QString(QStringDecoder("GB18030").decode(inCharset(QString::fromUtf8(text), charset)));
    };
    const struct {
        QString text;
        bool common;
    } cases[] = {
        {QStringLiteral("交易关闭"), true},
        {QStringLiteral("买家已付款，等待卖家发货"), true},
        {QStringLiteral(" 交易成功\u3000"), true},
        {QStringLiteral("交易关闭(超时)"), true},
        {QStringLiteral("ＴＲＡＤＥ"), true},
        {QString(), true},
        {QStringLiteral("貔貅"), false},     // level 2
        {QStringLiteral("かわいい"), false}, // kana
        {QStringLiteral("€"), false},
        {QStringLiteral("𠮷"), false},                                     // four bytes
        {QStringDecoder("GB18030").decode(QByteArray("\xB0\xA0")), false}, // GBK's own, below trail A1
        {asGbk("交易成功", "Big5"), false},
        {asGbk("賣家已發貨，等待買家確認", "Big5"), false},
        {asGbk("発送済み", "Shift_JIS"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pb::isCommonChinese(c.text), c.common) << c.text.toStdString();
}
