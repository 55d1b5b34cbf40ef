// The HTML pages: a day's challenge and the all-time ranking, every row with its watch and
// download links. Every text from the database is escaped.
#pragma once

#include "daily.h"
#include "store.h"

#include <string>

// Text made safe inside HTML elements and quoted attributes.
std::string escape_html(const std::string& text);
// "YYYY-MM-DDTHH:MM:SS.mmmZ" of a time in microseconds since 1970.
std::string timestamp_of_micros(long long micros);
// The start of every page up to its <body>: `title` is escaped here.
std::string page_head(const std::string& title);

// The page of a day's board (`today`: GET /), with the all-time board beside it.
std::string ranking_page_html(const Daily& daily, bool today, const Ranking& daily_ranking, const Ranking& all_time);
