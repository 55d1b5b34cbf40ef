// Daily attempts: the signed ticket a player is given with the day's seed, and what a game
// sent with it must show to count for the day's board.
#pragma once

#include <string>

// A ticket as given out: who, which day, when (microseconds since 1970), and whether it is the
// player's first attempt of that day.
struct Ticket {
    long long player_id;
    std::string date;
    long long issued;
    bool counts;
};

// The ticket as text, signed under the server's secret.
std::string sign_ticket(const std::string& secret, const Ticket& ticket);
// False when `text` is no ticket this server signed.
bool read_ticket(const std::string& secret, const std::string& text, Ticket* ticket);

// A daily game and the ticket it came with, as the submission saw them.
struct DailyClaim {
    long long player_id;     // who sent the game
    std::string daily;       // the day the game's seed and arrival count for ("" for none)
    long long arrival;       // microseconds since 1970
    int frames;              // the frames its re-enactment took, at 60 a second
    int min_play_time;       // % of that playing time that must have passed since the ticket
    bool has_ticket;
    Ticket ticket;           // when has_ticket: as read (signature already checked)
    bool ticket_signed;      // when has_ticket: the signature held
    long long attempt_issued;  // when the player took that day's attempt, 0 for never
    long long attempt_game;    // the game already played on it, 0 for none
};
// Why a game on a day's seed ranks on the all-time board only, in plain English; "" when it
// counts for the day.
std::string why_practice(const DailyClaim& claim);
