// Every line the game shows or says of the daily challenge and the online ranking, in one place.
#pragma once

inline constexpr char TEXT_DAILY_HINT[] = "← daily challenge";
inline constexpr char TEXT_DAILY_FETCHING[] = "asking the server for today's challenge…";
inline constexpr char TEXT_NO_SERVER[] = "no server: set [online] server in settings.ini or --server URL";
inline constexpr char TEXT_DAILY_NO_ANSWER[] = "the server did not answer: no daily challenge now";
inline constexpr char TEXT_DAILY_BAD_ANSWER[] = "the server's answer made no sense: no daily challenge now";
inline constexpr char TEXT_SENDING[] = "sending…";
inline constexpr char TEXT_RANK_OF_TOTAL[] = "#%d of %d today";
inline constexpr char TEXT_RANK[] = "#%d today";
inline constexpr char TEXT_KEPT_FOR_LATER[] = "not sent now (%s): it will be sent at the next start";
inline constexpr char TEXT_NO_ANSWER[] = "no answer";
inline constexpr char TEXT_BUSY[] = "the server is busy";
inline constexpr char TEXT_NOT_KEPT[] = "not sent: the game could not be kept for sending";
inline constexpr char TEXT_REFUSED[] = "not sent: the server refused the game (%d)";
inline constexpr char TEXT_NO_NAME[] = "not sent: set your name in [online] of settings.ini";
inline constexpr char TEXT_NAME_TAKEN[] = "not sent: the name is taken; choose another in settings.ini";
inline constexpr char TEXT_NAME_REFUSED[] = "not sent: the server refused the name (%s)";
inline constexpr char TEXT_TOKEN_REFUSED[] = "not sent: the server does not know this player's token";
inline constexpr char TEXT_TOKEN_NOT_KEPT[] = "not sent: the player's token could not be saved";
