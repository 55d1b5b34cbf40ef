// Every line the game shows or says of the daily challenge and the online ranking, in one place.
#pragma once

// In the game's own language, marked for the catalogue: tr() each one where it is shown or formatted.
extern const char TEXT_DAILY_HINT[];
extern const char TEXT_DAILY_RACE_HINT[];  // once today's board holds a game: the day's game, or a race
extern const char TEXT_DAILY_FETCHING[];
extern const char TEXT_NO_SERVER[];
extern const char TEXT_NO_SERVER_PAGE[];  // in a browser: a page has no settings file or command line
extern const char TEXT_DAILY_NO_ANSWER[];
extern const char TEXT_DAILY_BAD_ANSWER[];
extern const char TEXT_DAILY_BUSY[];  // 429 or 503 to the daily's request
extern const char TEXT_SENT[];        // ranked, with a rank that made no sense
extern const char TEXT_DAILY_COUNTS[];    // the title, before the day's first attempt starts
extern const char TEXT_DAILY_PRACTICE[];  // the title, before a later one starts
extern const char TEXT_NAMES_TODAY[];     // the server's limit of names claimed a day
extern const char TEXT_SENDING[];
extern const char TEXT_RANK_TODAY_OF_TOTAL[];  // rank, then the players on the day's board
extern const char TEXT_RANK_TODAY[];
extern const char TEXT_RANK_ALL_TIME_OF_TOTAL[];  // rank, then the players on the all-time board
extern const char TEXT_RANK_ALL_TIME[];
extern const char TEXT_KEPT_FOR_LATER[];  // with why: TEXT_NO_ANSWER or TEXT_BUSY
extern const char TEXT_NO_ANSWER[];
extern const char TEXT_BUSY[];
extern const char TEXT_NOT_KEPT[];
extern const char TEXT_REFUSED[];  // with the HTTP status
extern const char TEXT_NO_NAME[];
extern const char TEXT_NAME_TAKEN[];
extern const char TEXT_NAME_REFUSED[];  // with the server's reason
extern const char TEXT_TOKEN_NOT_KEPT[];
extern const char TEXT_TOKEN_REFUSED[];
extern const char TEXT_SEND_HINT[];          // the result screen, before the game is sent
extern const char TEXT_HISTORY_SEND_HINT[];  // the history browser, under its list
extern const char TEXT_QUIT_NOT_SENT[];      // the history browser, for a game given up from the pause
extern const char TEXT_PRACTICE_NOT_SENT[];  // the history browser, for a practice or a race
