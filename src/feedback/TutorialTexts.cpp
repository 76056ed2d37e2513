/*
 * Holds the tutorial's texts in eleven languages and returns one step's text with the game's title
 * filled in. A system language name first goes through textLanguage, which maps it to a language
 * that has texts, with English as the fallback. languageFor then picks that language's entry, and
 * stepText copies the step out of it and replaces the title mark. title uses the same lookup for
 * the title alone. The tables are compile-time constants, so nothing has to be set up first and
 * the functions can be called in any order.
 */
#include "feedback/TutorialTexts.h"

#include <array>

namespace game::tutorial {
namespace {

// Where a step's text holds the game's title.
constexpr std::string_view kTitleMark = "{title}";

// One language's entry. Its members are views, so an entry owns no characters. This works because
// the tables below fill them from string literals, which last as long as the program; a view of a
// temporary string would be left dangling.
struct Language {
    // The key that both lookups compare, character for character: "Korean" matches, "korean" does
    // not. It is the language's English name, even where the texts use another script. Names have
    // to be unique across the tables, because the first match ends the search.
    std::string_view name;
    // Goes in place of the title mark and is also what title returns. It is stored per language
    // because some entries write it in their own script, such as Korean and Russian, while others,
    // such as German and Vietnamese, keep the Latin spelling.
    std::string_view title;
    // Step n sits at index n - 1, so the order carries meaning: one index has to hold the same
    // step in every language. kSteps fixes the length. More texts than that do not compile, but
    // fewer do, and the elements left over become empty views.
    std::array<std::string_view, kSteps> steps;
};

// The fallback, kept apart from kOthers so that a lookup has an entry to return when nothing
// matches. Neighbouring literals with no comma between them join into one text, so the commas
// alone mark where a step ends. Losing the comma after the second text, for example, would put the
// login text into step 2, make the choice of a character step 3, move each later step up by one
// and leave the last element empty, all without a compile error.
constexpr Language kEnglish{
    "English",
    "Halvicor",
    {
        "Hello! Welcome to'{title}'. I am Zhuge Gong Myeong to explain the game to you.",
        "This game is a game where you choose and play longevity according to the scenario, or play against "
        "other players. If you do not need an explanation, close this window. You can switch the tutorial "
        "off "
        "under the settings icon.",
        "Please log in first. Close this window for a while with the Help button on the right, then set your "
        "e-mail (ID), password and nickname.",
        "Now choose a character to play. At first you can choose one of Ryubi, GuanYu and ZhangBi; the other "
        "heroes become selectable when you collect gems and gold.",
        "Then, let’s select a character and play the game. Choose one of the three and press the button for "
        "entering a 1:1 battle.",
        "You win when you destroy the enemy's headquarters or when the enemy player's energy goes to zero. "
        "If no "
        "other player enters within 15 seconds, a battle against the computer starts by itself.",
        "Our troops arrive periodically: infantry, hammer soldiers, archers and nurses who heal. They grow "
        "stronger with your hero's level, and each one that is created costs a little gold.",
        "Power attacks and special moves have a cool time. Power attacks are unlimited, while every hero has "
        "a "
        "number of special moves that grows with the level.",
        "You can use items during the game. Buy them in the shop with gems or gold, or earn them by posting "
        "on "
        "a social network and by watching advertisements.",
        "It is advantageous to collect a lot of diamonds. You get them from cleared scenarios, 1:1 wins and "
        "the "
        "event screen; wins give gold too, and the longer your winning streak, the more gold you get.",
        "Now the explanation is over. Defeat the enemies and become the winner. Good luck!",
    },
};

// The ten languages besides English, each with its texts in the order of the English ones. Both
// lookups loop over the whole array, so a new language needs only an entry here, under the name
// callers will pass. In each entry the title mark stands in the first step alone. Pieces of a text
// join with nothing between them, so a piece that ends at a word break carries its own trailing
// space; the Chinese and Japanese texts need none. Korean sets its paragraphs apart with blank
// lines, while the others run on as plain prose.
constexpr Language kOthers[] = {
    {"Korean",
     "할비코르",
     {
         "안녕하세요!\n\n'{title}'에 오신 것을 환영합니다.\n\n저는 여러분께 게임을 설명해 드릴 제갈 "
         "공명입니다.",
         "이 게임은 '장수'를 선택해서 시나리오를 따라 플레이하거나,\n\n다른 플레이어와 대전하는 "
         "게임입니다.\n\n"
         "설명이 필요 없으시면 이 창을 닫아 주세요.\n\n튜토리얼은 설정 아이콘에서 끌 수 있습니다.",
         "먼저 로그인을 해주세요.\n\n오른쪽의 도움말 버튼으로 이 창을 잠시 닫고,\n\n이메일(ID), 비밀번호, "
         "닉네임을 "
         "설정하세요.\n\n나중에 하셔도 됩니다.",
         "이제 플레이할 장수를 고릅니다.\n\n처음에는 유비, 관우, 장비 중 한 명을 고를 수 있습니다.\n\n다른 "
         "장수는 "
         "보석과 골드를 모으면 선택할 수 있습니다.",
         "그럼 장수를 선택하고 게임을 플레이 해보겠습니다.\n\n세 장수 중 한 명을 고르고 1:1 대전 입장 버튼을 "
         "누르세요.",
         "적의 본진을 파괴하거나,\n\n적 장수의 에너지가 0이 되면 승리합니다.\n\n15초 안에 다른 플레이어가 "
         "들어오지 "
         "않으면 컴퓨터와의 대전이 자동으로 시작됩니다.",
         "주기적으로 '원군'이 도착합니다.\n\n보병, 망치병, 궁수, 치료하는 간호병이 있습니다.\n\n장수의 "
         "레벨이 "
         "오를수록 강해지며, 하나가 만들어질 때마다 골드가 조금 듭니다.",
         "파워공격과 필살기는 각각 '쿨타임'이 있습니다.\n\n파워공격은 무제한이고,\n\n필살기는 장수마다 "
         "정해진 "
         "횟수가 있으며 레벨이 오르면 늘어납니다.",
         "게임 중 아이템을 사용 할 수 있습니다.\n\n아이템은 상점에서 보석이나 골드로 사거나,\n\nSNS에 글을 "
         "올리고 "
         "광고를 보면 얻을 수 있습니다.",
         "'보석'을 많이 모으는것이 유리합니다.\n\n보석은 시나리오 클리어, 1:1 승리, 이벤트 화면에서 얻을 수 "
         "있습니다.\n\n승리하면 골드도 받으며, 연승이 길수록 더 많은 골드를 받습니다.",
         "설명은 여기까지입니다.\n\n적을 물리치고 승자가 되세요.\n\n행운을 빕니다!",
     }},
    {"German",
     "Halvicor",
     {
         "Hallo! Willkommen bei '{title}'. Ich bin Zhuge Gong Myeong und erkläre dir das Spiel.",
         "In diesem Spiel wählst du einen Helden und spielst das Szenario, oder du trittst gegen andere "
         "Spieler "
         "an. Wenn du keine Erklärung brauchst, schließe dieses Fenster. Das Tutorial lässt sich unter dem "
         "Einstellungssymbol ausschalten.",
         "Bitte melde dich zuerst an. Schließe dieses Fenster kurz mit der Hilfe-Taste rechts und lege dann "
         "E-Mail (ID), Passwort und Spitznamen fest.",
         "Wähle jetzt einen Helden zum Spielen. Zu Beginn stehen Ryubi, GuanYu und ZhangBi zur Wahl; die "
         "anderen "
         "Helden werden wählbar, wenn du Edelsteine und Gold sammelst.",
         "Dann wählen wir einen Helden und spielen. Wähle einen der drei und drücke die Taste für einen "
         "1:1-Kampf.",
         "Du gewinnst, wenn du das Hauptquartier des Gegners zerstörst oder die Energie des gegnerischen "
         "Helden "
         "auf null sinkt. Tritt innerhalb von 15 Sekunden kein anderer Spieler bei, beginnt von selbst ein "
         "Kampf "
         "gegen den Computer.",
         "Unsere Truppen treffen regelmäßig ein: Fußsoldaten, Hammerkrieger, Bogenschützen und heilende "
         "Sanitäterinnen. Sie werden mit der Stufe deines Helden stärker, und jeder neue Soldat kostet ein "
         "wenig "
         "Gold.",
         "Kraftangriffe und Spezialangriffe haben eine Abklingzeit. Kraftangriffe sind unbegrenzt, "
         "Spezialangriffe "
         "hat jeder Held nur in bestimmter Zahl, die mit der Stufe wächst.",
         "Im Spiel kannst du Gegenstände einsetzen. Du kaufst sie im Laden mit Edelsteinen oder Gold oder "
         "verdienst sie, indem du in einem sozialen Netzwerk postest und Werbung ansiehst.",
         "Es lohnt sich, viele Edelsteine zu sammeln. Du bekommst sie für abgeschlossene Szenarien, "
         "1:1-Siege und "
         "auf dem Ereignisbildschirm; Siege bringen auch Gold, und je länger deine Siegesserie, desto mehr "
         "Gold.",
         "Die Erklärung ist nun zu Ende. Besiege die Feinde und werde zum Sieger. Viel Glück!",
     }},
    {"French",
     "Halvicor",
     {
         "Bonjour ! Bienvenue dans '{title}'. Je suis Zhuge Gong Myeong et je vais vous expliquer le jeu.",
         "Dans ce jeu, vous choisissez un héros et jouez le scénario, ou vous affrontez d'autres joueurs. Si "
         "vous "
         "n'avez pas besoin d'explications, fermez cette fenêtre. Le tutoriel peut être désactivé sous "
         "l'icône "
         "des paramètres.",
         "Connectez-vous d'abord. Fermez un instant cette fenêtre avec le bouton Aide à droite, puis "
         "indiquez "
         "votre e-mail (ID), votre mot de passe et votre pseudo.",
         "Choisissez maintenant un héros. Au début, vous pouvez choisir Ryubi, GuanYu ou ZhangBi ; les "
         "autres "
         "héros deviennent disponibles en réunissant des gemmes et de l'or.",
         "Alors, choisissons un héros et jouons. Choisissez l'un des trois et appuyez sur le bouton pour "
         "entrer "
         "dans un combat 1:1.",
         "Vous gagnez en détruisant le quartier général ennemi ou quand l'énergie du héros ennemi tombe à "
         "zéro. "
         "Si aucun autre joueur n'entre dans les 15 secondes, un combat contre l'ordinateur commence de "
         "lui-même.",
         "Nos troupes arrivent régulièrement : fantassins, soldats au marteau, archers et infirmières qui "
         "soignent. Elles deviennent plus fortes avec le niveau de votre héros, et chaque soldat créé coûte "
         "un "
         "peu d'or.",
         "Les attaques puissantes et les attaques spéciales ont un temps de recharge. Les attaques "
         "puissantes "
         "sont illimitées, les attaques spéciales sont en nombre limité pour chaque héros et augmentent avec "
         "le "
         "niveau.",
         "Vous pouvez utiliser des objets pendant la partie. Achetez-les à la boutique avec des gemmes ou de "
         "l'or, ou gagnez-les en publiant sur un réseau social et en regardant des publicités.",
         "Il est avantageux de réunir beaucoup de gemmes. Vous les obtenez en terminant des scénarios, en "
         "gagnant des combats 1:1 et sur l'écran des événements ; les victoires rapportent aussi de l'or, "
         "d'autant plus que la série de victoires est longue.",
         "L'explication est terminée. Battez les ennemis et devenez le vainqueur. Bonne chance !",
     }},
    {"Portuguese",
     "Halvicor",
     {
         "Olá! Bem-vindo a '{title}'. Eu sou Zhuge Gong Myeong e vou explicar o jogo para você.",
         "Neste jogo você escolhe um herói e joga o cenário, ou enfrenta outros jogadores. Se não precisar "
         "de "
         "explicação, feche esta janela. O tutorial pode ser desligado no ícone de configurações.",
         "Primeiro, faça login. Feche esta janela por um momento com o botão Ajuda à direita e depois defina "
         "e-mail (ID), senha e apelido.",
         "Agora escolha um herói para jogar. No início você pode escolher Ryubi, GuanYu ou ZhangBi; os "
         "outros "
         "heróis ficam disponíveis quando você junta gemas e ouro.",
         "Então, vamos escolher um herói e jogar. Escolha um dos três e aperte o botão para entrar numa "
         "batalha "
         "1:1.",
         "Você vence quando destrói o quartel-general inimigo ou quando a energia do herói inimigo chega a "
         "zero. "
         "Se nenhum outro jogador entrar em 15 segundos, uma batalha contra o computador começa sozinha.",
         "Nossas tropas chegam periodicamente: infantaria, soldados de martelo, arqueiros e enfermeiras que "
         "curam. Elas ficam mais fortes com o nível do seu herói, e cada soldado criado custa um pouco de "
         "ouro.",
         "Ataques de força e ataques especiais têm tempo de recarga. Os ataques de força são ilimitados; "
         "cada "
         "herói tem um número de ataques especiais que cresce com o nível.",
         "Você pode usar itens durante o jogo. Compre-os na loja com gemas ou ouro, ou ganhe-os publicando "
         "numa "
         "rede social e assistindo a anúncios.",
         "Vale a pena juntar muitas gemas. Você as ganha ao concluir cenários, vencer batalhas 1:1 e na tela "
         "de "
         "eventos; as vitórias também dão ouro, e quanto maior a sequência de vitórias, mais ouro.",
         "A explicação termina aqui. Derrote os inimigos e seja o vencedor. Boa sorte!",
     }},
    {"Russian",
     "Халвикор",
     {
         "Здравствуйте! Добро пожаловать в «{title}». Я Чжугэ Гун Мён и расскажу вам об игре.",
         "В этой игре вы выбираете героя и проходите сценарий или сражаетесь с другими игроками. Если "
         "объяснения "
         "не нужны, закройте это окно. Обучение можно отключить под значком настроек.",
         "Сначала войдите в игру. Ненадолго закройте это окно кнопкой «Помощь» справа, затем укажите e-mail "
         "(ID), пароль и никнейм.",
         "Теперь выберите героя. Вначале доступны Лю Бэй, Гуань Юй и Чжан Фэй; остальные герои открываются, "
         "когда "
         "вы соберёте самоцветы и золото.",
         "Итак, выберем героя и сыграем. Выберите одного из трёх и нажмите кнопку входа в бой 1:1.",
         "Вы побеждаете, когда разрушаете штаб противника или когда энергия вражеского героя падает до нуля. "
         "Если за 15 секунд никто не присоединится, сам начнётся бой с компьютером.",
         "Наши войска прибывают регулярно: пехота, молотобойцы, лучники и лечащие санитарки. Они сильнеют с "
         "уровнем героя, а каждый новый воин стоит немного золота.",
         "У мощных и особых атак есть время перезарядки. Мощные атаки не ограничены, а особых атак у каждого "
         "героя определённое число, которое растёт с уровнем.",
         "Во время игры можно использовать предметы. Покупайте их в магазине за самоцветы или золото или "
         "получайте за публикации в социальной сети и просмотр рекламы.",
         "Выгодно собирать много самоцветов. Их дают за пройденные сценарии, победы 1:1 и на экране событий; "
         "победы приносят и золото, тем больше, чем длиннее серия побед.",
         "На этом объяснение окончено. Разбейте врагов и станьте победителем. Удачи!",
     }},
    {"Chinese",
     "哈维科尔",
     {
         "你好！欢迎来到《{title}》。我是诸葛孔明，由我来为你介绍这款游戏。",
         "在这款游戏中，你可以选择武将按剧情进行游戏，也可以与其他玩家对战。如果不需要说明，请关闭此窗口。教"
         "程可以在设置图标中关闭。",
         "请先登录。用右侧的帮助按钮暂时关闭此窗口，然后设置电子邮件（ID）、密码和昵称。",
         "现在选择要使用的武将。一开始可以在刘备、关羽和张飞中选择一位；收集宝石和金币后即可选择其他武将。",
         "那么，让我们选择武将开始游戏吧。从三位中选择一位，然后按下进入1:1对战的按钮。",
         "摧毁敌方大本营或使敌方武将的体力降为零即可获胜。如果15秒内没有其他玩家进入，将自动开始与电脑的对战"
         "。",
         "我方援军会定期到达：步兵、锤兵、弓箭手和治疗的护士。他们会随着武将等级的提升而变强，每产生一名士兵"
         "都要花费少量金币。",
         "强力攻击和必杀技都有冷却时间。强力攻击不限次数，必杀技每位武将都有固定次数，并随等级增加。",
         "游戏中可以使用道具。道具可在商店用宝石或金币购买，也可以通过在社交网络发帖和观看广告获得。",
         "多收集宝石会很有利。通关剧情、赢得1:"
         "1对战以及活动画面都可以获得宝石；胜利还能获得金币，连胜越多，金币越多。",
         "说明到此结束。击败敌人，成为胜利者吧。祝你好运！",
     }},
    {"Japanese",
     "ハルヴィコル",
     {
         "こんにちは！『{title}』へようこそ。ゲームを説明する諸葛孔明です。",
         "このゲームは武将を選んでシナリオに沿ってプレイするか、ほかのプレイヤーと対戦するゲームです。説明が"
         "必要なければこのウィンドウを閉じてください。チュートリアルは設定アイコンからオフにできます。",
         "まずログインしてください。右のヘルプボタンでこのウィンドウをしばらく閉じ、メールアドレス（ID）、パ"
         "スワード、ニックネームを設定してください。",
         "では、プレイする武将を選びます。最初は劉備、関羽、張飛の中から一人を選べます。ほかの武将は宝石とゴ"
         "ールドを集めると選べるようになります。",
         "それでは武将を選んでゲームをプレイしてみましょう。三人の中から一人を選び、1:"
         "1対戦に入るボタンを押してください。",
         "敵の本陣を破壊するか、敵武将のエネルギーがゼロになると勝利です。15秒以内にほかのプレイヤーが入らな"
         "ければ、コンピューターとの対戦が自動で始まります。",
         "味方の援軍が定期的に到着します。歩兵、ハンマー兵、弓兵、回復する看護兵です。武将のレベルが上がるほ"
         "ど強くなり、一人生まれるたびに少しゴールドがかかります。",
         "パワー攻撃と必殺技にはそれぞれクールタイムがあります。パワー攻撃は無制限で、必殺技は武将ごとに回数"
         "が決まっており、レベルが上がると増えます。",
         "ゲーム中にアイテムを使えます。アイテムはショップで宝石やゴールドで買うか、SNSへの投稿や広告の視聴で"
         "手に入ります。",
         "宝石をたくさん集めると有利です。シナリオのクリア、1:"
         "1の勝利、イベント画面で手に入ります。勝利するとゴールドももらえ、連勝が長いほど多くもらえます。",
         "説明はここまでです。敵を倒して勝者になってください。幸運を祈ります！",
     }},
    {"Thai",
     "ฮาลวิคอร์",
     {
         "สวัสดี! ยินดีต้อนรับสู่ '{title}' ข้าคือจูกัดขงเบ้ง ผู้จะอธิบายเกมนี้ให้ท่านฟัง",
         "ในเกมนี้ท่านเลือกขุนพลแล้วเล่นตามเนื้อเรื่อง หรือต่อสู้กับผู้เล่นคนอื่น หากไม่ต้องการคำอธิบาย ให้ปิดหน้าต่างนี้ "
         "ท่านปิดบทสอนได้ที่ไอคอนการตั้งค่า",
         "กรุณาเข้าสู่ระบบก่อน ปิดหน้าต่างนี้สักครู่ด้วยปุ่มช่วยเหลือทางขวา แล้วตั้งอีเมล (ID) รหัสผ่าน และชื่อเล่น",
         "ตอนนี้เลือกขุนพลที่จะเล่น ตอนแรกเลือกได้หนึ่งคนจากเล่าปี่ กวนอู และเตียวหุย ขุนพลคนอื่นจะเลือกได้เมื่อสะสมอัญมณีและทองคำ",
         "ถ้าอย่างนั้น มาเลือกขุนพลแล้วเล่นเกมกันเถอะ เลือกหนึ่งในสามคนแล้วกดปุ่มเพื่อเข้าสู่การต่อสู้แบบ 1:1",
         "ท่านชนะเมื่อทำลายกองบัญชาการของศัตรู หรือเมื่อพลังของขุนพลศัตรูหมดลง หากไม่มีผู้เล่นอื่นเข้ามาภายใน 15 วินาที "
         "การต่อสู้กับคอมพิวเตอร์จะเริ่มเอง",
         "กองทัพเสริมของเรามาถึงเป็นระยะ ได้แก่ ทหารราบ ทหารค้อน พลธนู และพยาบาลที่รักษา พวกเขาแข็งแกร่งขึ้นตามเลเวลของขุนพล "
         "และทุกนายที่สร้างขึ้นต้องใช้ทองคำเล็กน้อย",
         "การโจมตีพลังและท่าไม้ตายมีเวลาคูลดาวน์ การโจมตีพลังใช้ได้ไม่จำกัด ส่วนท่าไม้ตายขุนพลแต่ละคนมีจำนวนครั้งที่เพิ่มขึ้นตามเลเวล",
         "ท่านใช้ไอเท็มระหว่างเกมได้ ซื้อได้ที่ร้านค้าด้วยอัญมณีหรือทองคำ หรือได้รับจากการโพสต์บนโซเชียลเน็ตเวิร์กและการดูโฆษณา",
         "การสะสมอัญมณีให้มากเป็นประโยชน์ ได้จากการผ่านเนื้อเรื่อง การชนะแบบ 1:1 และหน้ากิจกรรม การชนะยังได้ทองคำ "
         "ยิ่งชนะติดต่อกันนานก็ยิ่งได้ทองคำมาก",
         "คำอธิบายจบเพียงเท่านี้ จงเอาชนะศัตรูและเป็นผู้ชนะ ขอให้โชคดี!",
     }},
    {"Vietnamese",
     "Halvicor",
     {
         "Xin chào! Chào mừng đến với '{title}'. Ta là Gia Cát Khổng Minh, người sẽ giải thích trò chơi cho "
         "bạn.",
         "Trong trò chơi này, bạn chọn một vị tướng và chơi theo kịch bản, hoặc đấu với những người chơi "
         "khác. "
         "Nếu không cần giải thích, hãy đóng cửa sổ này. Có thể tắt hướng dẫn ở biểu tượng cài đặt.",
         "Trước hết hãy đăng nhập. Đóng cửa sổ này một lúc bằng nút Trợ giúp bên phải, rồi đặt e-mail (ID), "
         "mật "
         "khẩu và biệt danh.",
         "Bây giờ hãy chọn tướng để chơi. Lúc đầu bạn chọn được một trong Lưu Bị, Quan Vũ và Trương Phi; các "
         "tướng "
         "khác sẽ mở khi bạn thu thập đá quý và vàng.",
         "Vậy hãy chọn tướng và chơi thử nhé. Chọn một trong ba người rồi nhấn nút để vào trận đấu 1:1.",
         "Bạn thắng khi phá hủy đại bản doanh của địch hoặc khi năng lượng của tướng địch về không. Nếu "
         "trong 15 "
         "giây không có người chơi nào vào, trận đấu với máy sẽ tự bắt đầu.",
         "Quân tiếp viện của ta đến định kỳ: bộ binh, lính búa, cung thủ và y tá chữa thương. Họ mạnh lên "
         "theo cấp "
         "của tướng, và mỗi người lính được tạo ra tốn một ít vàng.",
         "Đòn mạnh và tuyệt chiêu đều có thời gian hồi. Đòn mạnh không giới hạn, còn tuyệt chiêu mỗi tướng "
         "có số lần "
         "nhất định, tăng theo cấp.",
         "Bạn có thể dùng vật phẩm trong trận. Mua chúng ở cửa hàng bằng đá quý hoặc vàng, hoặc nhận được "
         "khi đăng "
         "bài lên mạng xã hội và xem quảng cáo.",
         "Thu thập nhiều đá quý sẽ có lợi. Bạn nhận đá quý khi vượt kịch bản, thắng trận 1:1 và ở màn hình "
         "sự kiện; "
         "thắng trận còn được vàng, chuỗi thắng càng dài thì càng nhiều vàng.",
         "Phần giải thích đến đây là hết. Hãy đánh bại kẻ thù và trở thành người chiến thắng. Chúc may mắn!",
     }},
    {"Arabic",
     "هالفيكور",
     {
         "مرحبًا! أهلًا بك في '{title}'. أنا تشوغه غونغ ميونغ، وسأشرح لك اللعبة.",
         "في هذه اللعبة تختار بطلًا وتلعب القصة، أو تنازل لاعبين آخرين. إن لم تكن بحاجة إلى شرح فأغلق هذه "
         "النافذة. "
         "يمكنك إيقاف الشرح من أيقونة الإعدادات.",
         "سجّل الدخول أولًا. أغلق هذه النافذة قليلًا بزر المساعدة على اليمين، ثم اضبط البريد الإلكتروني "
         "(المعرّف) "
         "وكلمة المرور والاسم المستعار.",
         "اختر الآن بطلًا لتلعب به. في البداية يمكنك اختيار ليو باي أو قوان يو أو تشانغ في، ويصبح الأبطال "
         "الآخرون "
         "متاحين عندما تجمع الجواهر والذهب.",
         "إذن لنختر بطلًا ونلعب. اختر واحدًا من الثلاثة واضغط زر الدخول إلى معركة 1:1.",
         "تفوز عندما تدمّر مقر العدو أو عندما تنفد طاقة بطل العدو. إن لم يدخل لاعب آخر خلال 15 ثانية تبدأ "
         "معركة "
         "ضد الحاسوب من تلقاء نفسها.",
         "تصل قواتنا بانتظام: مشاة وجنود المطارق ورماة وممرضات يعالجن الجرحى. تزداد قوتهم مع مستوى بطلك، "
         "ويكلّف "
         "كل جندي يُصنع قليلًا من الذهب.",
         "للهجمات القوية والحركات الخاصة وقت انتظار. الهجمات القوية بلا حدود، أما الحركات الخاصة فلكل بطل "
         "عدد منها "
         "يزداد مع المستوى.",
         "يمكنك استخدام العناصر أثناء اللعب. اشترها من المتجر بالجواهر أو الذهب، أو احصل عليها بالنشر على "
         "شبكة "
         "اجتماعية ومشاهدة الإعلانات.",
         "من المفيد جمع الكثير من الجواهر. تحصل عليها من إنهاء القصص والفوز في معارك 1:1 ومن شاشة الأحداث؛ "
         "والفوز "
         "يمنحك الذهب أيضًا، وكلما طالت سلسلة انتصاراتك زاد الذهب.",
         "انتهى الشرح. اهزم الأعداء وكن المنتصر. حظًا موفقًا!",
     }},
};

// Returns a reference into the constant tables, so the result stays valid for the whole run and
// callers have no null case to handle. The scan is linear, over ten entries at most.
const Language& languageFor(std::string_view textLanguage) {
    // The comparison is by length and characters, not by address, so a name built at run time
    // matches as well as a literal does.
    for (const Language& l : kOthers)
        if (l.name == textLanguage) return l;
    // Reached for unknown names such as "Italian" and for "English" itself, which is not in
    // kOthers. Both get the same entry, so English needs no test of its own.
    return kEnglish;
}

}  // namespace

// Narrows a system language to one that has texts: "Thai" stays "Thai", while "Italian" becomes
// "English". The result is the name of a table entry, so passing it in again gives the same name
// back.
std::string_view textLanguage(std::string_view systemLanguage) {
    // Returns the table's own name rather than the equal argument. The table's name views a
    // literal, while the argument may view a string of the caller's that is gone before the result
    // is used.
    for (const Language& l : kOthers)
        if (l.name == systemLanguage) return l.name;
    // The same fallback as in languageFor. The two have to agree, or the name reported here would
    // differ from the language whose texts are shown.
    return kEnglish.name;
}

// Meant for a name that textLanguage has returned, but it accepts others too, since languageFor
// falls back by itself: "Russian" gives "Халвикор", and a name with no entry, such as "Italian",
// gives the English title "Halvicor".
std::string_view title(std::string_view textLanguage) {
    // The view points at a literal, not at the argument, so it can be kept after the argument's
    // string has gone.
    return languageFor(textLanguage).title;
}

// Steps are counted from 1. The result is a new string that belongs to the caller, unlike the
// views returned by the two functions above. For step 1 and "Italian", textLanguage gives
// "English", languageFor gives kEnglish, index 0 is copied, and "Welcome to'{title}'" in it
// becomes "Welcome to'Halvicor'".
std::string stepText(int32_t step, std::string_view systemLanguage) {
    // This has to come before the index is worked out. Step 0 would give -1, which the cast to
    // size_t turns into a huge index, and the array's operator[] is not required to check its
    // range. A step outside 1 to kSteps gives an empty string instead of an error, so a caller
    // that counts past the end gets no text.
    if (step < 1 || step > kSteps) return {};
    // The reference is kept because the step and the title must come from the same entry; that way
    // a text is not mixed with another language's title. An unknown language has already become
    // "English" by the time languageFor sees it.
    const Language& language = languageFor(textLanguage(systemLanguage));
    // A copy is needed because the title is written into the text, while the table holds read-only
    // views of literals. Step 1 reads index 0 and step 11 reads index 10.
    std::string text(language.steps[static_cast<size_t>(step - 1)]);
    // Texts without the mark give npos and pass through unchanged, which is the usual case after
    // step 1. In the English first step the mark is found at offset 18, and its 7 characters give
    // way to the 8 of "Halvicor", so the string grows by one. Titles of other lengths work the
    // same way, as replace moves the rest of the text. Only the first mark is replaced, which is
    // enough while no text holds two; a second one would be shown as written.
    if (const size_t at = text.find(kTitleMark); at != std::string::npos)
        text.replace(at, kTitleMark.size(), language.title);
    return text;
}

}  // namespace game::tutorial
