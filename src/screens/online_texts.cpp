// The texts of the daily challenge and the online ranking, in the game's own language (po/ has the others).
#include "screens/online_texts.h"

#include "screens/language.h"

const char TEXT_DAILY_HINT[] = TR_MARK("← デイリーチャレンジ");
const char TEXT_DAILY_FETCHING[] = TR_MARK("今日のチャレンジをサーバーに問い合わせ中…");
const char TEXT_NO_SERVER[] = TR_MARK("サーバーが未設定です: settings.ini の [online] server か --server URL");
const char TEXT_DAILY_NO_ANSWER[] = TR_MARK("サーバーが応答しません: 今はデイリーチャレンジを遊べません");
const char TEXT_DAILY_BAD_ANSWER[] = TR_MARK("サーバーの応答が読めません: 今はデイリーチャレンジを遊べません");
const char TEXT_SENDING[] = TR_MARK("送信中…");
const char TEXT_RANK_TODAY_OF_TOTAL[] = TR_MARK("今日の %d 位 (%d 人中)");
const char TEXT_RANK_TODAY[] = TR_MARK("今日の %d 位");
const char TEXT_RANK_ALL_TIME_OF_TOTAL[] = TR_MARK("通算 %d 位 (%d 人中)");
const char TEXT_RANK_ALL_TIME[] = TR_MARK("通算 %d 位");
const char TEXT_KEPT_FOR_LATER[] = TR_MARK("未送信 (%s): 次の起動時に送ります");
const char TEXT_NO_ANSWER[] = TR_MARK("応答なし");
const char TEXT_BUSY[] = TR_MARK("サーバーが混雑中");
const char TEXT_NOT_KEPT[] = TR_MARK("未送信: 送るためにゲームを保存できませんでした");
const char TEXT_REFUSED[] = TR_MARK("未送信: サーバーがゲームを受け付けませんでした (%d)");
const char TEXT_NO_NAME[] = TR_MARK("未送信: settings.ini の [online] に名前を設定してください");
const char TEXT_NAME_TAKEN[] = TR_MARK("未送信: この名前は使われています。settings.ini で別の名前を");
const char TEXT_NAME_REFUSED[] = TR_MARK("未送信: サーバーが名前を受け付けませんでした (%s)");
const char TEXT_TOKEN_REFUSED[] = TR_MARK("未送信: サーバーがこのプレイヤーのトークンを知りません");
const char TEXT_SEND_HINT[] = TR_MARK("U: このゲームをランキングに送る");
const char TEXT_HISTORY_SEND_HINT[] = TR_MARK("U: 選んだゲームをランキングに送る");
const char TEXT_QUIT_NOT_SENT[] = TR_MARK("途中でやめたゲームは送れません");
const char TEXT_PRACTICE_NOT_SENT[] = TR_MARK("練習とレースのゲームは送れません");
