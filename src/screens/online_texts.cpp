// The texts of the daily challenge and the online ranking, in the game's own language (po/ has the others).
#include "screens/online_texts.h"

#include "screens/language.h"

const char TEXT_DAILY_HINT[] = TR_MARK("{left} デイリーチャレンジ");
const char TEXT_DAILY_RACE_HINT[] = TR_MARK("{left} デイリー  R: 1 位とレース  B: 自分とレース");
const char TEXT_DAILY_FETCHING[] = TR_MARK("今日のチャレンジをサーバーに問い合わせ中…");
const char TEXT_NO_SERVER[] = TR_MARK("サーバーが未設定です。設定画面の「ランキングのサーバー」で設定できます");
const char TEXT_NO_SERVER_PAGE[] = TR_MARK("このページにはランキングのサーバーがありません");
const char TEXT_DAILY_NO_ANSWER[] = TR_MARK("サーバーが応答しません: 今はデイリーチャレンジを遊べません");
const char TEXT_DAILY_BAD_ANSWER[] = TR_MARK("サーバーの応答が読めません: 今はデイリーチャレンジを遊べません");
const char TEXT_DAILY_BUSY[] = TR_MARK("サーバーが混雑中です: 1 分ほどしてからもう一度 ← を");
const char TEXT_SENT[] = TR_MARK("送信済み (順位は不明)");
const char TEXT_DAILY_COUNTS[] = TR_MARK("1日1回の挑戦: この1回がランキングに残ります");
const char TEXT_DAILY_PRACTICE[] = TR_MARK("今日のデイリーは練習: ランキングに入りません");
const char TEXT_NAMES_TODAY[] = TR_MARK("未送信: 今日はこの回線から名前をもう登録できません");
const char TEXT_SENDING[] = TR_MARK("送信中…");
const char TEXT_RANK_TODAY_OF_TOTAL[] = TR_MARK("このスコア: 今日の %d 位 (%d 人中)");
const char TEXT_RANK_TODAY[] = TR_MARK("このスコア: 今日の %d 位");
const char TEXT_RANK_ALL_TIME_OF_TOTAL[] = TR_MARK("このスコア: 通算 %d 位 (%d 人中)");
const char TEXT_RANK_ALL_TIME[] = TR_MARK("このスコア: 通算 %d 位");
const char TEXT_KEPT_FOR_LATER[] = TR_MARK("未送信 (%s): 次の起動時に送ります");
const char TEXT_NO_ANSWER[] = TR_MARK("応答なし");
const char TEXT_BUSY[] = TR_MARK("サーバーが混雑中");
const char TEXT_NOT_KEPT[] = TR_MARK("未送信: 送るためにゲームを保存できませんでした");
const char TEXT_REFUSED[] = TR_MARK("未送信: サーバーがゲームを受け付けませんでした (%d)");
const char TEXT_NO_NAME[] = TR_MARK("未送信: 設定画面の「ランキングでの名前」を設定してください");
const char TEXT_NAME_TAKEN[] = TR_MARK("未送信: この名前は使われています。設定画面で別の名前を");
const char TEXT_NAME_REFUSED[] = TR_MARK("未送信: サーバーが名前を受け付けませんでした (%s)");
const char TEXT_TOKEN_NOT_KEPT[] = TR_MARK("未送信: 名前のトークンを保存できません (ディスクがいっぱい?)");
const char TEXT_TOKEN_REFUSED[] = TR_MARK("未送信: サーバーがこのプレイヤーのトークンを知りません");
const char TEXT_SEND_HINT[] = TR_MARK("U: このゲームをランキングに送る");
const char TEXT_HISTORY_SEND_HINT[] = TR_MARK("U: 選んだゲームをランキングに送る");
const char TEXT_QUIT_NOT_SENT[] = TR_MARK("途中でやめたゲームは送れません");
const char TEXT_PRACTICE_NOT_SENT[] = TR_MARK("練習とレースのゲームは送れません");
