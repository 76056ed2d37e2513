/*
 * Holds the title and the mission text of ten stages in Korean, English, Chinese and Japanese, and
 * looks them up by stage number and language. The strings are separate static members; two helper
 * functions gather their addresses into one table of ten for each language, and title() and
 * detail() pick a table and then an entry. Stages count from 1 and table entries from 0. A stage
 * outside 1 to 10 gives null, while a language without texts here gives English, so callers need a
 * null check only for the stage.
 */
#include "rules/DescriptionMessage.h"

#include <array>

#include "rules/Languages.h"

namespace game {

// The Korean texts carry no language suffix; the other three sets add _English, _Chinese or
// _Japanese to the same names. The strings are built during static initialization, so code that
// runs in another file's static initializers may come before them and must not read them.
const std::string DescriptionMessage::stage_mission_Title1 = "도원결의: 유비, 관우, 장비 의형제를 맺다.";
// The Korean missions carry their own line breaks as \r\n, with a line holding a single space
// between the two goals. A renderer has to cope with the \r as well as the \n.
const std::string DescriptionMessage::stage_mission_Detail1 =
    "1. 유비,관우,장비를 아군으로 만들기\r\n \r\n 2.승리조건: \r\n 적장 '황건적'을 무찌를것";
const std::string DescriptionMessage::stage_mission_Title2 = "영웅난립: 동탁과의 전투.";
// Stages 2 to 5 each ask for one new ally before the victory condition, where stage 1 asks for
// three.
const std::string DescriptionMessage::stage_mission_Detail2 =
    "1. 조운을 아군으로 만들기\r\n \r\n 2.승리조건: \r\n 적장 '여포'를 무찌를것";
const std::string DescriptionMessage::stage_mission_Title3 = "중원제패: 조조와의 전투.";
const std::string DescriptionMessage::stage_mission_Detail3 =
    "1. 서서를 아군으로 만들기\r\n \r\n 2.승리조건: \r\n 적장 '전위','허저'를 무찌를것";
const std::string DescriptionMessage::stage_mission_Title4 = "복룡획득: 제갈량을 만나다.";
const std::string DescriptionMessage::stage_mission_Detail4 =
    "1. 제갈량을 아군으로 만들기\r\n \r\n 2.승리조건: \r\n 적장 '조조','하후연','순유' 을 무찌를것";
const std::string DescriptionMessage::stage_mission_Title5 = "형주점령: 방통을 얻다.";
// The victory condition here is to wipe out a whole band, where the other stages name generals or
// a leader to defeat.
const std::string DescriptionMessage::stage_mission_Detail5 =
    "1. 방통을 아군으로 만들기\r\n \r\n 2.승리조건: \r\n 적장 '형주의 산적들'을 '전멸' 시킬것";
const std::string DescriptionMessage::stage_mission_Title6 = "적벽대전: 오나라와의 전쟁";
// From this stage on there is no ally to win, so the victory condition becomes number 1 and the
// text has a single break.
const std::string DescriptionMessage::stage_mission_Detail6 =
    "1.승리조건: \r\n 적장 '손권','손상향',황개','주유'를 무찌를것";
const std::string DescriptionMessage::stage_mission_Title7 = "삼분지계: 중원에서의 전쟁";
const std::string DescriptionMessage::stage_mission_Detail7 =
    "1.승리조건: \r\n 적장 '조조','전위','허저','하후연',순유'를 무찌를것";
const std::string DescriptionMessage::stage_mission_Title8 = "사마의와의 전쟁";
const std::string DescriptionMessage::stage_mission_Detail8 = "1.승리조건: \r\n 적장 '사마의'를 무찌를것";
// Stages 9 and 10 share one title in every language and differ only in the digit at its end, so
// the digit has to stay.
const std::string DescriptionMessage::stage_mission_Title9 = "천하통일을 위하여1";
const std::string DescriptionMessage::stage_mission_Detail9 = "1.승리조건: \r\n 적장 '동탁'을 무찌를것";
const std::string DescriptionMessage::stage_mission_Title10 = "천하통일을 위하여2";
// The backslashes keep the question marks apart: two of them followed by an apostrophe form a
// trigraph, which compilers that honour trigraphs replace with ^. The string itself holds three
// plain question marks.
const std::string DescriptionMessage::stage_mission_Detail10 = "1.승리조건: \r\n 적장 '?\?\?'을 무찌를것";
// The English set is also what every language without its own texts reads, so a change here shows
// in those languages too.
const std::string DescriptionMessage::stage_mission_Title1_English =
    "Do Won's Resolution: RyuBi, GuanYu, and ZhangBi made brothers.";
// The English missions have no line breaks: both goals follow each other on one line, and wrapping
// is left to whatever draws the text.
const std::string DescriptionMessage::stage_mission_Detail1_English =
    "1. Make RyuBi, GuanYu, and ZhangBi allied 2. Victory condition: defeat the enemy field'Hwang Geon-jeok'";
const std::string DescriptionMessage::stage_mission_Title2_English =
    "Heroic Confusion: Battle with Dong Tak.";
const std::string DescriptionMessage::stage_mission_Detail2_English =
    "1. Make Zhowoon an ally 2. Victory Condition: Defeat the enemy general'Yupo'";
const std::string DescriptionMessage::stage_mission_Title3_English = "Midfield Conquest: Battle with CaoCao.";
const std::string DescriptionMessage::stage_mission_Detail3_English =
    "1. Make SuSu an ally 2. Victory conditions: Defeat the enemy general 'JunWei' and'Huju'";
const std::string DescriptionMessage::stage_mission_Title4_English = "Acquire Dragon: Meet JegalRyang";
// The two literals are joined into one string by the compiler, so the space at the end of the
// first is what separates the name from the "and" that follows.
const std::string DescriptionMessage::stage_mission_Detail4_English =
    "1. Make JegalRyang an ally 2. Victory Condition: Defeat the enemy generals'CaoCao','Ha Hoo Yun' "
    "and'SunYu'";
const std::string DescriptionMessage::stage_mission_Title5_English =
    "Occupation of HyungJu: Gaining Bang Tong.";
const std::string DescriptionMessage::stage_mission_Detail5_English =
    "1. Make Bangtong an ally 2. Victory condition:'Annihilate' the enemy general'Bandits of Hyeongju'";
const std::string DescriptionMessage::stage_mission_Title6_English =
    "The Battle of the Red Cliffs: The War with Oh Nation";
// As in the Korean set, the victory condition is number 1 from stage 6 on, because these missions
// have no ally to win.
const std::string DescriptionMessage::stage_mission_Detail6_English =
    "1. Victory Conditions: Defeat the enemy generals'Son Guan','Son Sang Hyang', Hwang gae', and'Joo You'";
const std::string DescriptionMessage::stage_mission_Title7_English = "The Tribunal: The War in the Mid-West";
const std::string DescriptionMessage::stage_mission_Detail7_English =
    "1. Victory Conditions: Defeat the enemy generals'CaoCao','JunWei','Huju','Ha Hoo Yun', and 'SunYu'";
const std::string DescriptionMessage::stage_mission_Title8_English = "War with SamaYi";
const std::string DescriptionMessage::stage_mission_Detail8_English =
    "1. Victory Conditions: Defeat the enemy general'SamaYi'";
const std::string DescriptionMessage::stage_mission_Title9_English = "For the unification of the world 1";
const std::string DescriptionMessage::stage_mission_Detail9_English =
    "1. Victory Conditions: Defeat the enemy general'Dong Tak'";
const std::string DescriptionMessage::stage_mission_Title10_English = "For the unification of the world 2";
// Escaped for the same reason as the Korean text of this stage: unescaped, the last two question
// marks and the apostrophe could be read as a trigraph.
const std::string DescriptionMessage::stage_mission_Detail10_English =
    "1. Victory Conditions: Defeat the enemy general'?\?\?'";
// The texts outside ASCII are ordinary narrow literals, so their bytes depend on the character
// sets the compiler uses for source and execution. Both must suit the code that reads these
// strings, or the text comes out garbled.
const std::string DescriptionMessage::stage_mission_Title1_Chinese = "韩元的决议：刘备，关羽和张飞结为兄弟。";
// One line without breaks, as in English; the numbers 1 and 2 alone mark where each goal begins.
const std::string DescriptionMessage::stage_mission_Detail1_Chinese =
    "1.结盟刘备，关羽和张飞2.胜利条件：击败敌军将军“黄巾贼”";
const std::string DescriptionMessage::stage_mission_Title2_Chinese = "英雄般的困惑：与董卓作战。";
const std::string DescriptionMessage::stage_mission_Detail2_Chinese =
    "1.与赵云结为盟友。2.胜利条件：击败敌军将军'吕布'";
const std::string DescriptionMessage::stage_mission_Title3_Chinese = "中场征服：与曹操作战。";
const std::string DescriptionMessage::stage_mission_Detail3_Chinese =
    "1.让徐庶成为盟友. 2.胜利条件：击败敌方将军“典韦”和“许褚”";
const std::string DescriptionMessage::stage_mission_Title4_Chinese = "习得龙：遇见诸葛亮";
const std::string DescriptionMessage::stage_mission_Detail4_Chinese =
    "1.使诸葛亮成为盟友。2.胜利条件：击败敌人的将军'曹操'，'夏侯渊'和'荀攸'；";
const std::string DescriptionMessage::stage_mission_Title5_Chinese = "荆州的占领：获得庞统。";
const std::string DescriptionMessage::stage_mission_Detail5_Chinese =
    "1.使庞统成为盟友2.胜利条件：'歼灭'敌将军''荆州匪徒'";
const std::string DescriptionMessage::stage_mission_Title6_Chinese = "红崖战役：与民族之战";
const std::string DescriptionMessage::stage_mission_Detail6_Chinese =
    "1.胜利条件：击败敌人的将军“孙权”，“孙尙香”，“黄盖”和“周瑜”";
const std::string DescriptionMessage::stage_mission_Title7_Chinese = "法庭：中西部战争";
const std::string DescriptionMessage::stage_mission_Detail7_Chinese =
    "1.胜利条件：击败敌将“曹操”，“典韦”，“许褚”，“夏侯渊”和“荀攸”";
const std::string DescriptionMessage::stage_mission_Title8_Chinese = "与司马懿的战争";
const std::string DescriptionMessage::stage_mission_Detail8_Chinese = "1.胜利条件：击败敌将“司马懿”";
const std::string DescriptionMessage::stage_mission_Title9_Chinese = "为了世界的统一1";
const std::string DescriptionMessage::stage_mission_Detail9_Chinese = "1.胜利条件：击败敌将'董德'";
const std::string DescriptionMessage::stage_mission_Title10_Chinese = "为了世界的统一2";
// Asks for the enemy general's defeat without a name, where the Korean and English texts show
// question marks in its place.
const std::string DescriptionMessage::stage_mission_Detail10_Chinese = "1.胜利条件：击败敌方将军";
// The last of the four sets. As in the others, a stage's title and mission are separate strings,
// tied together only by the number in their names and their position in the tables.
const std::string DescriptionMessage::stage_mission_Title1_Japanese =
    "ウォンの決議：劉備、関羽、張飛が兄弟になる。";
const std::string DescriptionMessage::stage_mission_Detail1_Japanese =
    "1.アライアンス劉備、関羽、張飛2.勝利条件：敵の将軍「黄巾の乱」を倒す";
const std::string DescriptionMessage::stage_mission_Title2_Japanese = "英雄的な混乱：董卓と戦ってください。";
const std::string DescriptionMessage::stage_mission_Detail2_Japanese =
    "1.趙雲と同盟を結ぶ。 2.勝利条件：敵の将軍「呂布」を倒す";
const std::string DescriptionMessage::stage_mission_Title3_Japanese = "ミッドフィールド征服：曹操との戦い。";
const std::string DescriptionMessage::stage_mission_Detail3_Japanese =
    "1.徐庶を味方にしよう2.勝利条件：敵の将軍「典韋」と「許褚」を倒す";
const std::string DescriptionMessage::stage_mission_Title4_Japanese = "ドラゴンの学習：諸葛亮に会う";
const std::string DescriptionMessage::stage_mission_Detail4_Japanese =
    "1.諸葛亮を味方にします。 2.勝利条件：敵の将軍「曹操」、「小宝源」、「雪陽」を倒す。";
const std::string DescriptionMessage::stage_mission_Title5_Japanese = "荊州の占領：龐統を買収。";
const std::string DescriptionMessage::stage_mission_Detail5_Japanese =
    "1.パントンを味方にする2.勝利条件：敵の将軍「荊州バンディット」を「全滅」させる";
const std::string DescriptionMessage::stage_mission_Title6_Japanese = "赤壁の戦い：国との戦い";
const std::string DescriptionMessage::stage_mission_Detail6_Japanese =
    "1.勝利条件：敵の将軍「孫権」、「孫権」、「黄蓋」、「周瑜」を倒す";
const std::string DescriptionMessage::stage_mission_Title7_Japanese = "裁判所：中西部戦争";
const std::string DescriptionMessage::stage_mission_Detail7_Japanese =
    "1.勝利条件：敵の将軍「曹操」、「典韋」、「許褚」、「Xiahouyuan」、「Xunyou」を倒す";
const std::string DescriptionMessage::stage_mission_Title8_Japanese = "司馬懿との戦争";
const std::string DescriptionMessage::stage_mission_Detail8_Japanese = "1.勝利条件：敵将軍「司馬懿」を倒す";
const std::string DescriptionMessage::stage_mission_Title9_Japanese = "世界の統一のために1";
const std::string DescriptionMessage::stage_mission_Detail9_Japanese = "1.勝利条件：敵の将軍「ドンデ」を倒す";
const std::string DescriptionMessage::stage_mission_Title10_Japanese = "世界の統一のために2";
// Like the Chinese text of this stage, it gives no name and no question marks, so nothing needs
// escaping.
const std::string DescriptionMessage::stage_mission_Detail10_Japanese = "1.勝利条件：敵の将軍を倒す";

namespace {

using Table = std::array<const std::string*, 10>;

// Picks the title table of a language. The table type has exactly ten entries: one too many does
// not compile, but one too few leaves a null pointer at the end, which title() would return as if
// the stage did not exist. Adding a stage therefore means changing the array size, all four tables
// here and in details(), and the upper bound in both lookups.
const Table& titles(std::string_view language) {
    using D = DescriptionMessage;
    // Position decides the stage: entry 0 is stage 1 and entry 9 is stage 10. The tables hold
    // addresses and copy no text, and being static they are set up once and can be returned by
    // reference.
    static const Table korean = {&D::stage_mission_Title1, &D::stage_mission_Title2, &D::stage_mission_Title3,
                                 &D::stage_mission_Title4, &D::stage_mission_Title5, &D::stage_mission_Title6,
                                 &D::stage_mission_Title7, &D::stage_mission_Title8, &D::stage_mission_Title9,
                                 &D::stage_mission_Title10};
    static const Table english = {&D::stage_mission_Title1_English, &D::stage_mission_Title2_English,
                                  &D::stage_mission_Title3_English, &D::stage_mission_Title4_English,
                                  &D::stage_mission_Title5_English, &D::stage_mission_Title6_English,
                                  &D::stage_mission_Title7_English, &D::stage_mission_Title8_English,
                                  &D::stage_mission_Title9_English, &D::stage_mission_Title10_English};
    static const Table chinese = {&D::stage_mission_Title1_Chinese, &D::stage_mission_Title2_Chinese,
                                  &D::stage_mission_Title3_Chinese, &D::stage_mission_Title4_Chinese,
                                  &D::stage_mission_Title5_Chinese, &D::stage_mission_Title6_Chinese,
                                  &D::stage_mission_Title7_Chinese, &D::stage_mission_Title8_Chinese,
                                  &D::stage_mission_Title9_Chinese, &D::stage_mission_Title10_Chinese};
    static const Table japanese = {&D::stage_mission_Title1_Japanese, &D::stage_mission_Title2_Japanese,
                                   &D::stage_mission_Title3_Japanese, &D::stage_mission_Title4_Japanese,
                                   &D::stage_mission_Title5_Japanese, &D::stage_mission_Title6_Japanese,
                                   &D::stage_mission_Title7_Japanese, &D::stage_mission_Title8_Japanese,
                                   &D::stage_mission_Title9_Japanese, &D::stage_mission_Title10_Japanese};
    // The parameter has the same name as the namespace. Before `::` only namespaces and types are
    // considered, so language::Korean still means the constant while the left side is the
    // argument.
    if (language == language::Korean) return korean;
    if (language == language::Chinese) return chinese;
    if (language == language::Japanese) return japanese;
    // English is the fallback and so has no test of its own; a name that matches none of the three
    // above ends here.
    return english;
}

// The counterpart of titles() for the mission texts. Both must test the same languages and keep
// the same stage order, or a screen would pair a title with the mission of another stage or
// language.
const Table& details(std::string_view language) {
    using D = DescriptionMessage;
    // Same order as the title table, so one index serves both: entry 4 is stage 5 in each.
    static const Table korean = {&D::stage_mission_Detail1, &D::stage_mission_Detail2,
                                 &D::stage_mission_Detail3, &D::stage_mission_Detail4,
                                 &D::stage_mission_Detail5, &D::stage_mission_Detail6,
                                 &D::stage_mission_Detail7, &D::stage_mission_Detail8,
                                 &D::stage_mission_Detail9, &D::stage_mission_Detail10};
    static const Table english = {&D::stage_mission_Detail1_English, &D::stage_mission_Detail2_English,
                                  &D::stage_mission_Detail3_English, &D::stage_mission_Detail4_English,
                                  &D::stage_mission_Detail5_English, &D::stage_mission_Detail6_English,
                                  &D::stage_mission_Detail7_English, &D::stage_mission_Detail8_English,
                                  &D::stage_mission_Detail9_English, &D::stage_mission_Detail10_English};
    static const Table chinese = {&D::stage_mission_Detail1_Chinese, &D::stage_mission_Detail2_Chinese,
                                  &D::stage_mission_Detail3_Chinese, &D::stage_mission_Detail4_Chinese,
                                  &D::stage_mission_Detail5_Chinese, &D::stage_mission_Detail6_Chinese,
                                  &D::stage_mission_Detail7_Chinese, &D::stage_mission_Detail8_Chinese,
                                  &D::stage_mission_Detail9_Chinese, &D::stage_mission_Detail10_Chinese};
    static const Table japanese = {&D::stage_mission_Detail1_Japanese, &D::stage_mission_Detail2_Japanese,
                                   &D::stage_mission_Detail3_Japanese, &D::stage_mission_Detail4_Japanese,
                                   &D::stage_mission_Detail5_Japanese, &D::stage_mission_Detail6_Japanese,
                                   &D::stage_mission_Detail7_Japanese, &D::stage_mission_Detail8_Japanese,
                                   &D::stage_mission_Detail9_Japanese, &D::stage_mission_Detail10_Japanese};
    // The comparison is by exact text, so a name in another letter case or a shortened one reads
    // English.
    if (language == language::Korean) return korean;
    if (language == language::Chinese) return chinese;
    if (language == language::Japanese) return japanese;
    return english;
}

}  // namespace

// Returns a pointer to one of the static strings above: the caller does not own it, and it stays
// valid for as long as the program's static objects exist.
const std::string* DescriptionMessage::title(int32_t stage, std::string_view language) {
    // Tested before the subtraction and the cast, so stage 0 or a negative number never becomes a
    // huge index.
    if (stage < 1 || stage > 10) return nullptr;
    // Stage 3 in Korean gives entry 2 of the Korean table, which is stage_mission_Title3.
    return titles(language)[static_cast<size_t>(stage - 1)];
}

// Follows the same rules as title(), so for one stage and language either both return a text or
// both return null.
const std::string* DescriptionMessage::detail(int32_t stage, std::string_view language) {
    if (stage < 1 || stage > 10) return nullptr;
    // Stage 10 gives entry 9, the last one; in a language without its own set that is
    // stage_mission_Detail10_English.
    return details(language)[static_cast<size_t>(stage - 1)];
}

}  // namespace game
