// The admin command: one table row a command, each printing what it did; every change is logged
// in the database with its time and the operator's user name.
#include "admin.h"

#include "daily.h"
#include "fairplay.h"
#include "moderation.h"
#include "pages.h"
#include "store.h"

#include "save/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char admin_usage[] =
    "usage: vireel-server admin [--db URL] COMMAND\n"
    "  list-flagged   the games under review and why their signals flagged them\n"
    "  hide GAME      take game GAME off every board (its player's next best takes its place)\n"
    "  unhide GAME    put it back\n"
    "  clear GAME     end a game's review: it keeps its place, no longer marked\n"
    "  ban NAME       take every game of NAME off every board and refuse its new games\n"
    "  unban NAME     put them back\n"
    "  measure        re-enact the games stored before their signals were measured, and flag\n"
    "                 those they call for\n"
    "  stats          players, games, hidden, banned and under review\n"
    "  log            the last 50 actions, newest first\n"
    "--db as for the server (default: its own SQLite file). Every action is kept in the database\n"
    "with its time and who did it, and printed.\n";

enum { LOG_LINES_SHOWN = 50 };

int usage_error(const std::string& why)
{
    std::fprintf(stderr, "vireel-server admin: %s\n%s", why.c_str(), admin_usage);
    return 2;
}

// Who runs the command: the user behind sudo, else the user running it.
std::string operator_name()
{
    const char* sudo_user = std::getenv("SUDO_USER");
    if (sudo_user && *sudo_user)
        return sudo_user;
    const passwd* user = getpwuid(geteuid());
    return user ? user->pw_name : "uid " + std::to_string(geteuid());
}

// Prints what an action did, one line as `log` shows it; returns the exit status of a command done.
int print_note(const ModerationNote& note)
{
    std::printf("%s %s %s %s: %s\n", timestamp_of_micros(note.at).c_str(), note.operator_name.c_str(),
                note.action.c_str(), note.target.c_str(), note.detail.c_str());
    return 0;
}

bool is_game_number(const std::string& text)
{
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

long long game_number(const std::string& text) { return std::stoll(text); }

int list_flagged(const std::string&)
{
    std::vector<FlaggedGame> games = flagged_games();
    if (games.empty())
        std::printf("No game is under review.\n");
    for (const FlaggedGame& g : games)
        std::printf("game %lld  %s  %lld points  %s%s%s  %s\n", g.id, g.name.c_str(), g.score,
                    timestamp_of_micros(g.submitted).c_str(), g.hidden ? "  hidden" : "", g.banned ? "  banned" : "",
                    g.why.c_str());
    return 0;
}

int show_stats(const std::string&)
{
    ModerationCounts c = moderation_counts();
    std::printf("players %lld (banned %lld)\ngames %lld (hidden %lld, under review %lld, measured %lld)\n",
                c.players, c.banned, c.games, c.hidden, c.under_review, c.measured);
    if (c.fastest_unflagged >= 0)
        std::printf("fastest 5 seconds of a game not flagged: %.1f presses a second\n",
                    c.fastest_unflagged * FRAMES_PER_SECOND / static_cast<double>(PEAK_WINDOW_FRAMES));
    std::printf("moderation actions %lld\n", c.actions);
    return 0;
}

int show_log(const std::string&)
{
    std::vector<ModerationNote> notes = moderation_log(LOG_LINES_SHOWN);
    if (notes.empty())
        std::printf("No action yet.\n");
    for (const ModerationNote& note : notes)
        print_note(note);
    return 0;
}

int hide(const std::string& game) { return print_note(set_game_hidden(game_number(game), true, operator_name())); }
int unhide(const std::string& game) { return print_note(set_game_hidden(game_number(game), false, operator_name())); }
int clear(const std::string& game) { return print_note(end_review(game_number(game), operator_name())); }
int ban(const std::string& name) { return print_note(set_player_banned(name, true, operator_name())); }
int unban(const std::string& name) { return print_note(set_player_banned(name, false, operator_name())); }
int measure(const std::string&) { return print_note(measure_stored_games(operator_name())); }

enum Argument { NO_ARGUMENT, GAME, NAME };
struct Command {
    const char* name;
    Argument argument;
    int (*run)(const std::string& argument);
};
const Command commands[] = {
    {"list-flagged", NO_ARGUMENT, list_flagged},
    {"hide", GAME, hide},
    {"unhide", GAME, unhide},
    {"clear", GAME, clear},
    {"ban", NAME, ban},
    {"unban", NAME, unban},
    {"measure", NO_ARGUMENT, measure},
    {"stats", NO_ARGUMENT, show_stats},
    {"log", NO_ARGUMENT, show_log},
};

// Why the words do not make `command`, "" when they do.
std::string misuse(const Command& command, const std::vector<std::string>& words)
{
    if (words.size() != (command.argument == NO_ARGUMENT ? 1u : 2u))
        return words[0] + (command.argument == NO_ARGUMENT ? " takes nothing more" : " takes one argument");
    if (command.argument == GAME && !is_game_number(words[1]))
        return words[0] + ": GAME is a game's number, as in /games/12";
    return "";
}

// The database to work on: it must exist already (an SQLite file is never made here).
void open_store(const std::string& url)
{
    struct stat info;
    if (url.rfind("sqlite:", 0) == 0 && stat(url.c_str() + 7, &info) != 0)
        throw std::runtime_error("no database at " + url.substr(7));
    std::unique_ptr<Database> database = open_database(url);
    database->migrate();
    use_database(std::move(database));
}

}  // namespace

namespace {
// The options of admin, one row an option.
struct AdminOption {
    CommandOption how;
};
}  // namespace
static const AdminOption admin_options[] = {
    {{"--help", TAKES_NOTHING, 0, 0, nullptr}},
    {{"-h", TAKES_NOTHING, 0, 0, nullptr}},
    {{"--db", TAKES_TEXT, 0, 0, nullptr}},
};

int run_admin(int argc, char** argv, const std::function<std::string()>& default_db)
{
    std::string db;
    std::vector<std::string> words;
    bool help = false;
    CommandLine line;
    start_command_line(&line, argc, argv, 1);
    CommandArgument argument;
    const AdminOption* row = nullptr;
    char message[256];
    int found;
    while ((found = next_command_argument(&line, admin_options, &row, &argument, message, sizeof message)) == COMMAND_ARGUMENT) {
        if (!row)
            words.push_back(argument.text);
        else if (row->how.takes == TAKES_TEXT)
            db = argument.text;
        else
            help = true;
    }
    if (found == COMMAND_ERROR)
        return usage_error(message);
    if (help) {
        std::fputs(admin_usage, stdout);
        return 0;
    }
    if (words.empty())
        return usage_error("which command?");
    for (const Command& command : commands) {
        if (words[0] != command.name)
            continue;
        std::string why = misuse(command, words);
        if (!why.empty())
            return usage_error(why);
        try {
            open_store(db.empty() ? default_db() : db);
            return command.run(words.size() > 1 ? words[1] : "");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vireel-server admin: %s\n", e.what());
            return 1;
        }
    }
    return usage_error("no command " + words[0]);
}
