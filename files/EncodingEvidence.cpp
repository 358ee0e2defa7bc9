/*
 * Collects evidence about an input's encoding from bytes that arrive in pieces, without keeping
 * them. Utf8Validity checks UTF-8 validity. ChineseGb18030Evidence parses the bytes as GB18030
 * two- and four-byte codes and counts how many characters beyond ASCII are Chinese punctuation,
 * Chinese characters and frequent Chinese characters. Those kinds come from one shared table,
 * built on first use by decoding every two-byte code with Qt and then marking the frequent lists,
 * so the per-byte path only indexes it. Both classes hold up to four bytes of a sequence cut off
 * at a piece's end and complete it from the next piece; Add is called any number of times, then
 * Finish when the input ends. Once either class finds invalid bytes it stays invalid and ignores
 * further input.
 */
#include "files/EncodingEvidence.h"

#include <algorithm>
#include <array>
#include <memory>

#include <QStringDecoder>
#include <QStringEncoder>

namespace quenfold {

namespace {

// The most frequent Chinese characters of modern text, most frequent first (simplified).
constexpr char16_t kFrequentSimplified[] =
    u"的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于"
    u"着下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还"
    u"进好小部其些主样理心她本前开但因只从想实日军者意无力它与长把机十民第公此已工使情"
    u"明性知全三又关点正业外将两高间由问很最重并物手应战向头文体政美相见被利什二等产或"
    u"新己制身果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比员"
    u"解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太"
    u"量再感建务做接必场件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基"
    u"眼书非则听白却界达光放强即像难且权思王象完设式色路记南品住告类求据程北边死张该交"
    u"规万取拉格望觉术领共确传师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济"
    u"车亲极林服快办议往元英士证近失转夫令准布始怎呢存未远叫台单影具罗字爱击流备兵连调"
    u"深商算质团集百需价花党华城石级整府离况亚请技际约示复病息究线似官火断精满支视消越"
    u"器容照须九增研写称企八功吗包片史委乎查轻易早曾除农找装广显吧阿李标谈吃图念六引历"
    u"首医局突专费号尽另周较注语仅考落青随选列武红响虽推势参希古众构房半节土投某案黑维"
    u"革划敌致陈律足态护七兴派孩验责营星够章音跟志底站严巴例防族供效续施留讲型料终答紧"
    u"黄绝奇察母京段依批群项故按河米围江织害斗双境客纪采举杀攻父苏密低朝友诉止细愿千值"
    u"仍男钱破网热助倒育属坐帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创假久错承印"
    u"晚兰试股拿脑预谁益阳若哪微尼继送急血惊伤素药适波夜省初喜卫源食险待述陆习置居劳财"
    u"环排福纳欢雷警获模充负云停木游龙树疑层冷洲冲射略范竟句室异激汉村哈策演简卡罪判担"
    u"州静退既衣您宗积余痛检差富灵协角占配征修皮挥胜降阶审沉坚善妈刘读啊超免压银买皇养"
    u"伊怀执副乱抗犯追帮宣佛岁航优怪香著田铁控税左右份穿艺背阵草脚概恶块顿敢守酒岛托央"
    u"户烈洋哥索胡款靠评版宝座释景顾弟登货互付伯慢欧换闻危忙核暗姐介坏讨丽良序升监临亮"
    u"露永呼味野架域沙掉括舰鱼杂误湾吉减编楚肯测败屋跑梦散温困剑渐封救贵枪缺楼县尚毫移"
    u"娘朋画班智亦耳恩短掌恐遗固席松秘谢鲁遇康虑幸均销钟诗藏赶剧票损忽巨炮旧端探湖录叶"
    u"春乡附吸予礼港雨呀板庭妇归睛饭额含顺输摇招婚脱补谓督毒油疗旅泽材灭逐莫笔亡鲜词圣"
    u"择寻厂睡博勒烟授诺伦岸奥唐卖俄炸载洛健堂旁宫喝借君禁阴园谋宋避抓荣姑孙逃牙束跳顶"
    u"玉镇雪午练迫爷篇肉嘴馆遍凡础洞卷坦牛宁纸诸训私庄祖丝翻暴森塔默握戏隐熟骨访弱蒙歌"
    u"店鬼软典欲萨伙遭盘爸扩盖弄雄稳忘亿刺拥徒姆杨齐赛趣曲刀床迎冰虚玩析窗醒妻透购替塞"
    u"努休虎扬途侵刑绿兄迅套贸毕唯谷轮库迹尤竞街促延震弃甲伟麻川申缓潜闪售灯针哲络抵朱"
    u"埃抱鼓植纯夏忍页杰筑折郑贝尊吴秀混臣雅振染盛怒舞圆搞狂措姓残秋培迷诚宽宇猛摆梅毁"
    u"伸摩盟末乃悲拍丁赵乘迟";

// Their traditional forms where these differ.
constexpr char16_t kFrequentTraditional[] =
    u"這個們來爲國說時會對於過發後裏種經麼學現當沒動還進樣開從實軍無與長機關點業將兩間"
    u"問並應戰頭體見產話內給門兒東聲員論處義幾認條氣題爾別變總電數報結務場計資許統區隊"
    u"決馬書則聽卻達強難權設記類據邊張該規萬覺術領確傳師觀讓識帶導爭運飛風乾聯組濟車親"
    u"極辦議證轉準遠臺單羅愛擊備連調質團價黨華級離況亞請際約覆線斷滿視須寫稱嗎輕農裝廣"
    u"顯標談喫圖歷醫專費號盡較語僅隨選紅響雖勢參衆構節維劃敵陳態護興驗責營夠嚴續講終緊"
    u"黃絕羣項圍織鬥雙紀採舉殺蘇訴細願錢網熱屬臉職樂剛狀獨彈創錯蘭試腦預誰陽繼驚傷藥適"
    u"衛險陸習勞財環納歡獲負雲龍樹層衝範異漢簡擔靜積餘檢靈協佔徵揮勝階審堅媽劉讀壓銀買"
    u"養懷執亂幫歲優鐵稅藝陣腳惡塊頓島託戶評寶釋顧貨歐換聞壞討麗監臨艦魚雜誤灣減編測敗"
    u"夢溫劍漸貴槍樓縣畫遺祕謝魯慮銷鍾詩趕劇損舊錄葉鄉禮婦歸飯額順輸搖脫補謂療澤滅筆鮮"
    u"詞聖擇尋廠煙諾倫奧賣載宮陰園謀榮孫頂鎮練爺館礎寧紙諸訓莊絲戲隱訪軟薩夥盤擴蓋穩億"
    u"擁楊齊賽牀虛購揚綠貿畢輪庫跡競棄偉緩潛閃燈針絡純頁傑築鄭貝吳圓殘誠寬擺毀趙遲";

// What a two-byte GB18030 character is.
enum Kind : std::uint8_t { kOther, kPunctuation, kHanzi, kFrequentHanzi };

// Kinds by two-byte code: leads 81-FE, trails 40-FE (7F included, never looked up), so
// the table stays small enough for the fastest cache.
constexpr std::size_t kTrails = 0xFF - 0x40;
using KindTable = std::array<std::uint8_t, (0xFF - 0x81) * kTrails>;

// Gives the flat index of a two-byte code, with kTrails (191) slots per lead. Lead 0x81 with trail
// 0x40 gives 0, lead 0x82 with trail 0x40 gives 191, and lead 0xFE with trail 0xFE gives 125 * 191
// + 190 = 24065, the last of 24066 slots. Callers must pass a lead in 81-FE and a trail in 40-FE.
std::size_t KindIndex(std::uint8_t lead, std::uint8_t trail) {
    return static_cast<std::size_t>(lead - 0x81) * kTrails + static_cast<std::size_t>(trail - 0x40);
}

// Counts as punctuation: CJK symbols and punctuation (3000-303F), halfwidth and fullwidth forms
// (FF00-FFEF), general punctuation (2010-206F) and the middle dot.
bool IsPunctuation(char16_t unit) {
    return (unit >= 0x3000 && unit <= 0x303F) || (unit >= 0xFF00 && unit <= 0xFFEF) ||
           (unit >= 0x2010 && unit <= 0x206F) || unit == 0x00B7;
}

// Covers CJK Unified Ideographs and Extension A; later extensions lie outside the BMP, where
// GB18030 uses four-byte codes, which are counted as other.
bool IsHanzi(char16_t unit) { return (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0x3400 && unit <= 0x4DBF); }

// Built once by decoding every two-byte code, so the evidence never decodes.
std::unique_ptr<KindTable> BuildKinds() {
    auto kinds = std::make_unique<KindTable>();
    // Every slot starts as other, so the codes skipped below (trail 7F, or a pair not decoding to
    // exactly one UTF-16 unit) count as other characters.
    kinds->fill(kOther);
    // Stateless, so each pair is decoded on its own and never depends on the pair before.
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const QString decoded = decoder.decode(QByteArrayView(pair, 2));
            if (decoded.size() != 1) continue;
            const char16_t unit = decoded[0].unicode();
            (*kinds)[KindIndex(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail))] =
                IsHanzi(unit)         ? kHanzi
                : IsPunctuation(unit) ? kPunctuation
                                      : kOther;
        }
    }
    // The frequent lists are encoded back to GB18030 and their pairs overwritten with
    // kFrequentHanzi, which ranks above kHanzi; TakeHeld relies on the order other < punctuation <
    // hanzi < frequent when it compares kinds.
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    for (const auto* list : {kFrequentSimplified, kFrequentTraditional}) {
        const QByteArray bytes = encoder.encode(QStringView(list));
        // Stepping by two keeps each pair aligned only while every listed character encodes as one
        // two-byte code; k + 1 < size stops before a lone last byte.
        for (qsizetype k = 0; k + 1 < bytes.size(); k += 2) {
            (*kinds)[KindIndex(static_cast<std::uint8_t>(bytes[k]), static_cast<std::uint8_t>(bytes[k + 1]))] =
                kFrequentHanzi;
        }
    }
    return kinds;
}

const KindTable& Kinds() {
    // Built on the first call and shared afterwards; C++ initialises a function-local static once,
    // even when threads race on that first call.
    static const std::unique_ptr<KindTable> kinds = BuildKinds();
    return *kinds;
}

// Returns the length of the UTF-8 sequence a byte starts (1 for a byte that cannot start one).
int SequenceLength(std::uint8_t byte) {
    // C2-DF start two-byte sequences, E0-EF three-byte ones and F0-F4 four-byte ones. C0, C1 and
    // F5-FF can start none, so like ASCII and continuation bytes they give 1 and are never held as
    // a cut-off start.
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    return 1;
}

// A GB18030 lead is 81-FE and a two-byte trail is 40-FE except 7F; a four-byte code is lead, digit
// 30-39, lead, digit.
bool IsLead(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsTwoByteTrail(std::uint8_t byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
bool IsFourByteDigit(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x39; }

}  // namespace

void Utf8Validity::Add(QByteArrayView bytes) {
    if (!valid_) return;
    if (held_ > 0) {
        // Complete the sequence the last piece cut off.
        const qsizetype take = std::min<qsizetype>(SequenceLength(heldBytes_[0]) - held_, bytes.size());
        std::copy_n(bytes.data(), take, heldBytes_.data() + held_);
        held_ += static_cast<int>(take);
        bytes = bytes.sliced(take);
        // The piece ended before the sequence did, so the bytes stay held for the next piece.
        if (held_ < SequenceLength(heldBytes_[0])) return;
        // The completed sequence is checked alone, because the rest of the piece starts at a
        // sequence boundary.
        valid_ = QByteArrayView(heldBytes_.data(), held_).isValidUtf8();
        held_ = 0;
        if (!valid_) return;
    }
    // A sequence cut off at the end waits for the next piece.
    qsizetype whole = bytes.size();
    // Looks back at most three bytes, because a four-byte lead followed by three continuations is
    // already whole. A piece ending E4 B8 passes B8, finds E4 two back needing 3 bytes, and holds
    // those 2. A piece ending F0 90 80 80 finds only continuations and keeps everything in whole.
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        // A byte from C0 up cuts the piece only if its sequence would run past the end; C0, C1 and
        // F5-FF have length 1, stay in whole, and are rejected by the check below.
        if (byte >= 0xC0 && SequenceLength(byte) > back) whole = bytes.size() - back;
        break;
    }
    // The held bytes are judged when the next piece completes them, or rejected by Finish.
    valid_ = bytes.first(whole).isValidUtf8();
    held_ = static_cast<int>(bytes.size() - whole);
    std::copy_n(bytes.data() + whole, held_, heldBytes_.data());
}

// Held bytes at the end mean the input stopped inside a sequence.
void Utf8Validity::Finish() {
    if (held_ != 0) valid_ = false;
}

void ChineseGb18030Evidence::Add(QByteArrayView bytes) {
    // A character cut off by the last piece is completed first.
    while (valid_ && held_ > 0 && !bytes.isEmpty()) {
        // Feeds one byte at a time so TakeHeld rejects a bad byte as soon as it arrives; a
        // two-byte character finishes after one more byte, while a four-byte one may need three.
        heldBytes_[held_++] = static_cast<std::uint8_t>(bytes.front());
        bytes = bytes.sliced(1);
        TakeHeld();
    }
    if (!valid_) return;
    const KindTable& kinds = Kinds();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* const end = data + bytes.size();
    // Counted in locals: the bytes are read through a char type, which could alias members.
    std::uint64_t counts[4] = {};
    bool valid = true;
    // ASCII bytes are skipped; only characters beyond ASCII enter the counts.
    while (data < end) {
        const std::uint8_t lead = *data;
        if (lead < 0x80) {
            ++data;
            continue;
        }
        // A character is only started with four bytes left, so the four-byte test may read data[2]
        // and data[3]; a two-byte character in the last three bytes is counted by the tail loop
        // instead.
        if (end - data < 4) break;  // perhaps cut off: held for the next piece below
        const std::uint8_t second = data[1];
        if (IsLead(lead) && IsTwoByteTrail(second)) {
            // The kind from the table indexes the local counts directly, since the enum values are
            // 0 to 3.
            ++counts[kinds[KindIndex(lead, second)]];
            data += 2;
        } else if (IsLead(lead) && IsFourByteDigit(second) && IsLead(data[2]) && IsFourByteDigit(data[3])) {
            ++counts[kOther];  // outside the common set: rare characters, emoji
            data += 4;
        } else {
            // Also reached for a byte 80 or FF in lead position; the counts gathered up to here
            // still go into the totals.
            valid = false;
            break;
        }
    }
    // Each total includes the narrower ones after it: characters_ >= chinese_ >= hanzi_ >=
    // frequent_.
    characters_ += counts[kOther] + counts[kPunctuation] + counts[kHanzi] + counts[kFrequentHanzi];
    chinese_ += counts[kPunctuation] + counts[kHanzi] + counts[kFrequentHanzi];
    hanzi_ += counts[kHanzi] + counts[kFrequentHanzi];
    frequent_ += counts[kFrequentHanzi];
    valid_ = valid;
    // The last few bytes, one at a time through the held character.
    for (; valid_ && data < end; ++data) {
        // ASCII between characters is skipped, but once a character is started every following
        // byte belongs to it.
        if (held_ == 0 && *data < 0x80) continue;
        heldBytes_[held_++] = *data;
        TakeHeld();
    }
}

void ChineseGb18030Evidence::TakeHeld() {
    // Runs after each byte is appended. It either counts a finished character and clears held_,
    // marks the input invalid, or, when no branch applies (a lone lead, or lead and digit with or
    // without a third lead), waits for more bytes.
    const std::uint8_t lead = heldBytes_[0];
    if (!IsLead(lead)) {
        valid_ = false;
    } else if (held_ == 2 && IsTwoByteTrail(heldBytes_[1])) {
        const std::uint8_t kind = Kinds()[KindIndex(lead, heldBytes_[1])];
        ++characters_;
        chinese_ += kind >= kPunctuation;
        hanzi_ += kind >= kHanzi;
        frequent_ += kind == kFrequentHanzi;
        held_ = 0;
    } else if (held_ >= 2 && !IsFourByteDigit(heldBytes_[1])) {
        valid_ = false;
    } else if (held_ >= 3 && !IsLead(heldBytes_[2])) {
        valid_ = false;
    } else if (held_ == 4) {
        // The fourth byte must be a digit; a four-byte character counts only as other, as in Add.
        valid_ = IsFourByteDigit(heldBytes_[3]);
        ++characters_;
        held_ = 0;
    }
}

// A held lead, or two or three bytes of a four-byte code, left at the end means the input stopped
// inside a character.
void ChineseGb18030Evidence::Finish() {
    if (held_ != 0) valid_ = false;
}

bool ChineseGb18030Evidence::CommonChinese() const {
    // Integer products avoid division and floating point. With 18 Chinese of 20 characters, 180 >=
    // 180 passes; with 9 frequent of 15 hanzi, 90 >= 90 passes. With no characters beyond ASCII
    // the ratio tests pass, but frequent_ >= 3 fails.
    return valid_ && chinese_ * 10 >= characters_ * 9 && frequent_ * 10 >= hanzi_ * 6 && frequent_ >= 3;
}

}  // namespace quenfold
