// The story messages of the ten scenario stages, typed in the battle's message panel when the
// stage's mission panel closes: a speaker and a text per stage in Korean, Japanese, Chinese and
// English; any other language reads the English ones.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rules/Languages.h"

namespace game::storytext {

// One message of the story table, identified by stage and language together; a second row with the
// same pair would never be reached, as find returns the first match. The views point at string
// literals, so a line can be handed out for the life of the program without copying. The text may
// hold line breaks, which the message panel types like other characters. The table size of 40 is
// 10 stages in 4 languages: a row more fails to compile, while a row fewer leaves a zeroed entry
// with stage 0 and no words.
struct StoryLine {
    int32_t stage;
    std::string_view language;
    std::string_view speaker;
    std::string_view text;
};

// The story message typed when a stage's mission panel closes.
inline constexpr std::array<StoryLine, 40> kStory = {{
    {1, language::Korean, "주인공",
     "자 이제 시작이다. \n\r 아군을 모으자 \r\n 대장이라는 황건적쯤은 가소롭지!"},
    {2, language::Korean, "동탁",
     "가소롭군. \n\r 너는 아직 나의 상대가 되질 않는다. \r\n 나의 부하들 부터 이기고 와라!"},
    {3, language::Korean, "주인공",
     "조조의 부하 전위와 허저는 맹장이다. \n\r 우선 참모 서서를 우리편으로 만들자. \r\n 서서는 마술사로 "
     "마법을 사용할 수 있다. "},
    {4, language::Korean, "주인공",
     "최고의 마술사 제갈량을 얻으면 천하를 얻는다 하였다. \n\r 이번 스테이지부터 치료병을 사용할 수 있다. "
     "\r\n 치료병은 근처 아군의 체력을 회복시켜준다."},
    {5, language::Korean, "주인공",
     "큰일이다 적들에게 포위되었다. \n\r 죽기 살기로 적을 전멸 시키도록 한다! \r\n "},
    {6, language::Korean, "주인공", "손권이 저기에 있다. \n\r 손권을 물리치고 형주를 점령하자. \r\n "},
    {7, language::Korean, "주인공", "조조! 드디어 오늘이 네 제삿날이다. \r\n 순유의 마술을 조심하도록 하자!"},
    {8, language::Korean, "주인공",
     "사마의! 조조 보다 더한 적이 있었다니... \n\r 적의 공격때문에 뭉쳐다니는 것은 위험하다!!\r\n "},
    {9, language::Korean, "주인공",
     "제군들 드디어 동탁을 무찌를 기회가 왔다. \n\r 천하통일이 멀지 않았다! \r\n "},
    {10, language::Korean, "주인공", "이제 마지막이다.. \n\r 전쟁에 마침표를 찍을 시간이다! \r\n "},
    {1, language::Japanese, "主人公", "「さあ始まりだ。味方を集めよう。隊長という黄巾賊ごろは可塑高騰！"},
    {2, language::Japanese, "董卓",
     "可塑ロプグン。君はまだ私の対戦相手がドゥェジルない。私の部下たちから勝ち来い！"},
    {3, language::Japanese, "主人公",
     "曹操の負荷典韋と許私盲腸ある。まず参謀徐庶を味方にしよう。徐庶は魔術師で魔法を使用することができる。"},
    {4, language::Japanese, "主人公",
     "最高の魔術師諸葛亮を得れば天下を得るた。今回のステージからの治療病気を使用することができる。治療病気は"
     "近くの味方の体力を回復させてくれる。"},
    {5, language::Japanese, "主人公", "大変だ。敵に包囲された。必死に敵を全滅させるようにする！"},
    {6, language::Japanese, "主人公", "孫權がそこにある。孫權を破っ荊州を占領しよう。"},
    {7, language::Japanese, "主人公", "曹操！いよいよ今日があなたの命日である。荀攸の魔法を注意しよう！"},
    {8, language::Japanese, "主人公",
     "司馬懿！曹操より加えたことがあったなんて...敵の攻撃のために団結して通うことは危険である！"},
    {9, language::Japanese, "主人公", "若い衆いよいよ董卓を倒すチャンスが来た。天下統一が遠くない！"},
    {10, language::Japanese, "主人公", "もう最後だ。戦争にピリオドを打つ時間である！"},
    {1, language::Chinese, "英雄", "让我们开始吧。收集盟友。围绕着黄色头巾叛乱的船长，可塑性飞涨！"},
    {2, language::Chinese, "董卓", "增塑剂。你对我来说还没有对手。从我的下属中获胜！"},
    {3, language::Chinese, "英雄",
     "曹操典韦和菏泽的下属是盲肠。首先，让我们的员工徐庶站在我们这边。徐庶是可以使用魔法的魔术师。"},
    {4, language::Chinese, "英雄",
     "有人说，如果您找到最好的魔术师诸葛亮，您将获得世界。此阶段可以使用治疗瓶。治疗者可以恢复附近盟友的生命"
     "。"},
    {5, language::Chinese, "英雄", "这个很难（硬。被敌人包围。拼命消灭敌人！"},
    {6, language::Chinese, "英雄", "孙权在那里。让我们击败孙权，接管酷刑股份。"},
    {7, language::Chinese, "英雄", "曹操！最后，今天是您的仪式。让我们注意荀攸的魔力吧！"},
    {8, language::Chinese, "英雄", "司马懿！聚集的敌人多于曹操...是很危险的，因为敌人的袭击而聚集在一起！！"},
    {9, language::Chinese, "英雄", "年轻人终于有机会击败董卓。世界的统一距离不远！"},
    {10, language::Chinese, "英雄", "这是最后一次。现在是时候进行一场战争了！"},
    {1, language::English, "Player",
     "let's start. Collect allies. The captain who rebelled around the yellow turban, his plasticity "
     "skyrocketed!"},
    {2, language::English, "Dong Tak", "Plasticizer. You have no rivals for me. Win from my subordinates!"},
    {3, language::English, "Player",
     "CaoCao's JunWei and Heojeo subordinates are cecum. First of all, let our employee SuSu stand on our "
     "side. SuSu is a magician who can use magic."},
    {4, language::English, "Player",
     "Some people say that if you find the best magician JegalRyang, you will get the world. The treatment "
     "bottle can be used at this stage. The healer can restore the lives of nearby allies."},
    {5, language::English, "Player",
     "This is difficult (hard. Surrounded by the enemy. Desperately destroy the enemy!"},
    {6, language::English, "Player",
     "Son Guan is there. Let us defeat Sun Quan and take over the torture stake."},
    {7, language::English, "Player",
     "Cao Cao! Finally, today is your ceremony. Let us pay attention to the magic of SunYu!"},
    {8, language::English, "Player",
     "Sama Yi! There are more enemies gathered than Cao Cao...it is very dangerous, because the enemy is "
     "attacked to gather together! !"},
    {9, language::English, "Player",
     "You guys have a chance to defeat Dong Tak at last. The unification of the world is not far away!"},
    {10, language::English, "Player", "this is the last time. It's time for a war!"},
}};

// The line of `stage` for a player of `current` (Korean, Japanese, Chinese, else English); null for a
// stage without one.
constexpr const StoryLine* find(int32_t stage, std::string_view current) {
    // Rows are compared by exact language value, so the player's language is first reduced to one
    // of the four the table holds. Without this step a player of another language would match no
    // row and get null instead of the English message.
    const std::string_view language = language::textLanguage(current);
    // The rows are scanned in order until both values match. For stage 3 in Japanese the scan
    // passes the ten Korean rows and the first two Japanese ones and returns the thirteenth. The
    // pointer refers to the constant table itself, so the caller must not free it and may keep it.
    for (const StoryLine& line : kStory)
        if (line.stage == stage && line.language == language) return &line;
    // Stages outside 1 to 10, such as 0 or 11, end here. The caller has to test for null;
    // UIManager::SetActiveMessageText does so and then types the last message it remembered.
    return nullptr;
}

}  // namespace game::storytext
