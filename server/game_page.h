// The page of one game: its figures, its fair-play signals and where it stands.
#pragma once

#include "fairplay.h"
#include "store.h"

#include <optional>
#include <string>

// `signals` is absent for a game stored before they were measured.
std::string game_page_html(const GameRow& game, const std::optional<FairPlaySignals>& signals);
