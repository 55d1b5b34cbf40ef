// Tickets are "PLAYER.DATE.ISSUED.COUNTS.MAC", the MAC an HMAC-SHA-256 under the server's
// secret; the attempt itself is also stored, so a restart keeps it and a ticket is good once.
#include "tickets.h"

#include "crypto.h"
#include "puzzle/game.h"

#include <cstdlib>
#include <vector>

enum { MAX_TICKET_BYTES = 160 };

// The signed part of a ticket. The MAC's message starts "ticket " so it can never be a date's
// (the daily seeds are MACs of dates under the same secret).
static std::string ticket_payload(const Ticket& ticket)
{
    return std::to_string(ticket.player_id) + "." + ticket.date + "." + std::to_string(ticket.issued) + "." +
           (ticket.counts ? "1" : "0");
}

static std::string ticket_mac(const std::string& secret, const std::string& payload)
{
    return hex(hmac_sha256(secret, "ticket " + payload));
}

std::string sign_ticket(const std::string& secret, const Ticket& ticket)
{
    std::string payload = ticket_payload(ticket);
    return payload + "." + ticket_mac(secret, payload);
}

static std::vector<std::string> split_dots(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

static bool whole_number(const std::string& text, long long* value)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::atoll(text.c_str());
    return true;
}

bool read_ticket(const std::string& secret, const std::string& text, Ticket* ticket)
{
    if (text.size() > MAX_TICKET_BYTES)
        return false;
    std::vector<std::string> parts = split_dots(text);
    if (parts.size() != 5 || (parts[3] != "0" && parts[3] != "1"))
        return false;
    Ticket read{0, parts[1], 0, parts[3] == "1"};
    if (!whole_number(parts[0], &read.player_id) || !whole_number(parts[2], &read.issued))
        return false;
    // The payload is rebuilt from the values read, so only the one spelling of them is signed.
    std::string payload = ticket_payload(read);
    if (payload != text.substr(0, text.rfind('.')) || !same_bytes(ticket_mac(secret, payload), parts[4]))
        return false;
    *ticket = read;
    return true;
}

std::string why_practice(const DailyClaim& claim)
{
    if (!claim.has_ticket)
        return "sent without a ticket: only a daily attempt (POST /api/daily/attempts) ranks on the day's board";
    if (!claim.ticket_signed)
        return "the ticket is not one this server gave";
    if (claim.ticket.player_id != claim.player_id)
        return "the ticket was given to another player";
    if (claim.ticket.date != claim.daily)
        return "the ticket is for another day's challenge";
    if (!claim.ticket.counts)
        return "a second attempt today: practice, not ranked on the day's board";
    if (claim.attempt_issued != claim.ticket.issued)
        return "the ticket is not the player's attempt of the day";
    if (claim.attempt_game != 0)
        return "the day's attempt already has its game";
    long long play_micros = static_cast<long long>(claim.frames) * 1000000 / FRAMES_PER_SECOND * claim.min_play_time / 100;
    if (claim.arrival - claim.ticket.issued < play_micros)
        return "sent sooner after its ticket than the game takes to play";
    return "";
}
