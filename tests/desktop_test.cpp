// Around the game's frame: the command line, settings.ini, where files live, the player's keys and
// pads in the key snapshot, the frame's place in a window of any size, and the pad's stick.
#include "child_process.h"
#include "test_support.h"

#include "platform/frame_fit.h"
#include "platform/i_system.h"
#include "platform/null/i_null.h"
#include "platform/pad_stick.h"
#include "screens/language.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "screens/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        // mkdtemp writes the name it chose over the six X's, so the pattern must be a string that
        // can be changed. `path` keeps its own copy after the pattern is gone.
        std::string pattern = (fs::temp_directory_path() / "vireel-desktop-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
};

// Puts the program name in front of `args` and hands back the result and the message. The buffer
// starts unset, so parse_options has to leave a finished string in it on success too. The
// GoodCommandLines test relies on that when it expects "".
int parse(std::vector<const char*> args, GameOptions* out, std::string* message)
{
    args.insert(args.begin(), "vireel");
    char text[OPTION_PATH_MAX + 64];
    int result = parse_options(static_cast<int>(args.size()), args.data(), out, text, sizeof text);
    *message = text;
    return result;
}

}  // namespace

// --- The command line ---

TEST(Options, GoodCommandLines)
{
    struct Case {
        std::vector<const char*> args;
        int result, scale, window_mode, mute;
        const char* data_dir;
        const char* replay;
    };
    // Each row gives the expected value of every field compared below, not just the one its option
    // sets. An option that disturbed another field, or a field left unset when nothing was given,
    // would show. The scale 0 and the empty strings stand for options that were not given.
    const Case cases[] = {
        {{}, OPTIONS_RUN, 0, WINDOW_MODE_UNSET, 0, "", ""},
        {{"--scale", "3"}, OPTIONS_RUN, 3, WINDOW_MODE_UNSET, 0, "", ""},
        {{"--scale=8", "--fullscreen"}, OPTIONS_RUN, 8, WINDOW_MODE_FULLSCREEN, 0, "", ""},
        {{"--fullscreen", "--windowed"}, OPTIONS_RUN, 0, WINDOW_MODE_WINDOWED, 0, "", ""},  // the last one wins
        {{"--data-dir", "/tmp/x", "--mute", "replay2.dat"}, OPTIONS_RUN, 0, WINDOW_MODE_UNSET, 1, "/tmp/x", "replay2.dat"},
        {{"--data-dir=rel/dir"}, OPTIONS_RUN, 0, WINDOW_MODE_UNSET, 0, "rel/dir", ""},
        {{"--scale", "08", "--data-dir", "a=b"}, OPTIONS_RUN, 8, WINDOW_MODE_UNSET, 0, "a=b", ""},
        {{"--", "--odd-name.dat"}, OPTIONS_RUN, 0, WINDOW_MODE_UNSET, 0, "", "--odd-name.dat"},
        {{"-"}, OPTIONS_RUN, 0, WINDOW_MODE_UNSET, 0, "", "-"},
        {{"--help"}, OPTIONS_HELP, 0, WINDOW_MODE_UNSET, 0, "", ""},
        {{"--scale", "2", "--version"}, OPTIONS_VERSION, 2, WINDOW_MODE_UNSET, 0, "", ""},
        {{"--version", "--help"}, OPTIONS_VERSION, 0, WINDOW_MODE_UNSET, 0, "", ""},  // the first answer wins
    };
    for (const Case& c : cases) {
        GameOptions options;
        std::string message;
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        // A wrong result ends the test here, since comparing the fields after a refused command
        // line would only add noise.
        ASSERT_EQ(parse(c.args, &options, &message), c.result) << message;
        EXPECT_EQ(options.scale, c.scale);
        EXPECT_EQ(options.window_mode, c.window_mode);
        EXPECT_EQ(options.mute, c.mute);
        EXPECT_STREQ(options.data_dir, c.data_dir);
        EXPECT_STREQ(options.replay_file, c.replay);
        EXPECT_EQ(message, "");
    }
}

TEST(Options, BadCommandLinesNameTheArgument)
{
    struct Case {
        std::vector<const char*> args;
        const char* named;  // must appear in the one-line message
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-f"}, "-f"},
        {{"--scale"}, "--scale"},
        {{"--scale", "0"}, "'0'"},
        {{"--scale", "9"}, "'9'"},
        {{"--scale", "12"}, "'12'"},
        {{"--scale", "2x"}, "'2x'"},
        {{"--scale="}, "--scale"},
        {{"--data-dir"}, "--data-dir"},
        {{"--data-dir="}, "--data-dir"},
        {{"--mute=yes"}, "--mute=yes"},
        {{"--helpme"}, "--helpme"},
        {{"a.dat", "b.dat"}, "b.dat"},
        {{"--help", "--bogus"}, "--bogus"},  // an error beats an answer
        {{"--server", "file:///etc/passwd"}, "file:///etc/passwd"},
        {{"--server", "http://a\x07" "b"}, "--server"},
        {{"--server", "http://host/?x=1#frag"}, "--server"},
        {{"--server="}, "--server"},
    };
    std::string long_server = "http://" + std::string(2016, 'a');  // 2,023 characters: too long to keep
    // The table is copied to a vector because the last row needs a string built at run time. The
    // row keeps only a pointer into long_server, so that string must outlive the loop.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({{"--server", long_server.c_str()}, "--server"});
    for (const Case& c : all) {
        GameOptions options;
        std::string message;
        // back() needs at least one argument, which each row of this table has. A row with an
        // empty list must not be added here.
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(parse(c.args, &options, &message), OPTIONS_ERROR);
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        // The message is printed as a single line, so it must not carry a newline, not even one at
        // its end.
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST(Options, LangNamesACompiledLanguage)
{
    struct Case {
        std::vector<const char*> args;
        int result;
        const char* language;  // nullptr: not given
    } cases[] = {
        {{}, OPTIONS_RUN, nullptr},
        {{"--lang", "en"}, OPTIONS_RUN, "en"},
        {{"--lang=JA"}, OPTIONS_RUN, "ja"},
        {{"--lang", "ja", "--lang", "en"}, OPTIONS_RUN, "en"},
        {{"--lang", "de"}, OPTIONS_ERROR, nullptr},
        {{"--lang", "ja_JP.UTF-8"}, OPTIONS_ERROR, nullptr},
        {{"--lang"}, OPTIONS_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        GameOptions options;
        std::string message;
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        ASSERT_EQ(parse(c.args, &options, &message), c.result) << message;
        // The language is compared only for accepted lines, where a null entry in the table means
        // LANGUAGE_UNSET. "--lang=JA" must give the same index as "ja", and of two --lang options
        // the last one counts.
        if (c.result == OPTIONS_RUN) {
            EXPECT_EQ(options.language, c.language ? language_of_code(c.language) : LANGUAGE_UNSET);
        }
    }
    // every language of the catalogue is taken, and named in the usage
    for (int k = 0; k < language_count(); k++) {
        // options.language holds the language's index in the catalogue, so reading the code of
        // language k must give k back. The short usage has to name the code and the longer help
        // the language's own name, so a language added to the catalogue is checked here without a
        // new row.
        GameOptions options;
        std::string message;
        EXPECT_EQ(parse({"--lang", language_code(k)}, &options, &message), OPTIONS_RUN) << message;
        EXPECT_EQ(options.language, k);
        EXPECT_NE(std::string(options_usage()).find(language_code(k)), std::string::npos) << language_code(k);
        EXPECT_NE(std::string(options_help()).find(language_name(k)), std::string::npos) << language_code(k);
    }
}

// --scale and the settings file's scale read a number alike: what one takes, the other takes.
TEST(Options, ScaleReadsAsTheSettingsFileReadsIt)
{
    const char* texts[] = {"1", "8", "08", "0008", "0", "9", "10", "+3", "-2", "3x", "0x3", "99999999999"};
    for (const char* text : texts) {
        GameOptions options;
        std::string message;
        int result = parse({"--scale", text}, &options, &message);
        Settings settings;
        default_settings(&settings);
        // Set by hand so that a refused line leaves a known value behind. It is compared only when
        // the option was accepted.
        settings.scale = SCALE_AUTO;
        std::string file = std::string("[window]\nscale = ") + text + "\n";
        // The return value counts the skipped lines, so 0 means the file's reader took the number.
        // For "08" both readers must accept and both must give 8. For "9" both must refuse.
        int skipped = parse_settings(file.c_str(), &settings, "settings.ini", nullptr);
        SCOPED_TRACE(text);
        EXPECT_EQ(result == OPTIONS_RUN, skipped == 0) << message;
        if (result == OPTIONS_RUN) {
            EXPECT_EQ(options.scale, settings.scale);
        }
    }
}

// --- settings.ini ---

TEST(Settings, ParsesEveryKindOfValue)
{
    Settings s;
    default_settings(&s);
    // The text mixes what a hand-edited file may hold: spaces around names, a carriage return
    // before the newline, values in other letter case, and comments after a value. The last line
    // has no newline and must still be read.
    const char* text =
        "# a comment\n"
        "; another\n"
        "[window]\n"
        "  mode = FullScreen  \r\n"
        "scale=3 # a comment after the value\n"
        "smooth = yes\t; also one\n"
        "fullscreen_fit = Whole\n"
        "\n"
        "[keys]\n"
        "left = a\n"
        "right = D\n"
        "turn_clockwise = X\n"
        "turn_counterclockwise = z\n"
        "pause = KeypadEnter\n"
        "[sound]\n"
        "effects_volume = 0\n"
        "music_volume = 10\n"
        "[game]\n"
        "language = EN";  // no newline at the end
    EXPECT_EQ(parse_settings(text, &s, "settings.ini", nullptr), 0);
    EXPECT_EQ(s.window_mode, WINDOW_MODE_FULLSCREEN);
    EXPECT_EQ(s.scale, 3);
    EXPECT_EQ(s.smooth, 1);
    EXPECT_EQ(s.full_screen_fit, FULL_SCREEN_WHOLE);
    EXPECT_EQ(s.keys[ACTION_LEFT], key_code_of_name("A"));
    // Compared with a plain number rather than through key_code_of_name, as the left key is above.
    // A wrong code in the key table would agree with itself there, but not here or at the pause
    // key.
    EXPECT_EQ(s.keys[ACTION_RIGHT], 0x20);
    EXPECT_EQ(s.keys[ACTION_TURN_CLOCKWISE], KEY_X);
    EXPECT_EQ(s.keys[ACTION_TURN_COUNTERCLOCKWISE], KEY_Z);
    EXPECT_EQ(s.keys[ACTION_PAUSE], 0x9C);
    EXPECT_EQ(s.keys[ACTION_UP], KEY_UP);  // not in the file: stays
    EXPECT_EQ(s.effects_volume, 0);
    EXPECT_EQ(s.music_volume, 10);
    EXPECT_EQ(s.language, language_of_code("en"));
}

TEST(Settings, BadLinesAreSkippedWithOneWarningEach)
{
    Settings s;
    default_settings(&s);
    // Taken before the parse, so that the end of the test can tell whether any bad line changed
    // something.
    Settings defaults = s;
    const char* text =
        "mode = fullscreen\n"          // before any section
        "[window]\n"
        "scale = 9\n"                  // out of range
        "scale = auto\n"               // fine
        "smooth = maybe\n"
        "fullscreen_fit = stretched\n"
        "size = 2\n"                   // unknown key
        "just some words\n"
        "[keys]\n"
        "up = F11\n"                   // the full-screen key is not offered
        "down = NoSuchKey\n"
        "left =\n"
        "[colours]\n"                  // unknown section: its lines go with it
        "background = red\n"
        "[sound]\n"
        "music_volume = 11\n"
        "effects_volume = -1\n"
        "effects_volume = 7\n"
        "[game]\n"
        "language = klingon\n"       // not a compiled language
        "language = auto\n";
    char warnings[4096] = {};
    // The stream is given one byte less than the zeroed array, so the text always ends in a zero.
    // It must be closed before the array is read, as the stream may still hold text in its own
    // buffer.
    FILE* sink = fmemopen(warnings, sizeof warnings - 1, "w");
    ASSERT_NE(sink, nullptr);
    // The 14 skipped lines are one before any section, four in [window] with a bad name or value,
    // one with no equals sign, three keys, the [colours] heading and the line under it, two
    // volumes and one language. The heading and its line share a warning, which leaves 13.
    EXPECT_EQ(parse_settings(text, &s, "settings.ini", sink), 14);
    std::fclose(sink);
    std::string lines(warnings);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 13) << lines;  // the section's lines share its warning
    EXPECT_NE(lines.find("settings.ini:3: bad value '9'"), std::string::npos) << lines;
    EXPECT_NE(lines.find("settings.ini:13: unknown section 'colours'"), std::string::npos) << lines;
    // The one value that should differ from the defaults. The good effects_volume line comes after
    // a bad one for the same name, so a refused line must not block a later one.
    defaults.effects_volume = 7;
    // Comparing the whole struct catches a bad line that altered a setting no one thought to
    // check.
    EXPECT_EQ(std::memcmp(&s, &defaults, sizeof s), 0);
}

// The ranking's rule as the settings screen checks it before keeping a typed name or server.
TEST(Settings, OnlineNamesAndServersAreCheckedBeforeTheyAreKept)
{
    // The length limit counts characters, not bytes. The 16 kana that pass take 48 bytes in UTF-8,
    // while 17 characters are refused. Spaces are allowed singly and inside the name, but not at
    // either end or two in a row.
    const struct {
        const char* name;
        int acceptable;
    } names[] = {
        {"", 1},  // no name: nothing is sent
        {"Zoë", 1},
        {"山田 太郎", 1},
        {"a-b_c.d 9", 1},
        {"ＡＢＣあいうえおかきくけこさしすせ", 0},  // 17 characters
        {"あいうえおかきくけこさしすせそた", 1},    // 16
        {"a  b", 0},
        {"ab ", 0},
        {" ab", 0},
        {"a\tb", 0},
        {"a\xC2\x85" "b", 0},    // a C1 control
        {"a\xE2\x80\x8B" "b", 0},  // a zero-width space
        {"a\xFF" "b", 0},        // not UTF-8
        {"bob@home", 0},
    };
    for (const auto& c : names)
        EXPECT_EQ(online_name_acceptable(c.name), c.acceptable) << c.name;
    const struct {
        const char* server;
        int acceptable;
    } servers[] = {
        {"", 1},
        {"http://127.0.0.1:8080", 1},
        {"https://rank.example/vireel/", 1},
        {"http://", 0},
        {"http:///path", 0},
        {"ftp://host", 0},
        {"host:8080", 0},
        {"http://a b", 0},
        {"http://a\x7F", 0},
        {" http://a", 0},
        {"http://host/?x=1", 0},  // the game's paths follow the address
        {"http://host/#frag", 0},
    };
    for (const auto& c : servers)
        EXPECT_EQ(online_server_acceptable(c.server), c.acceptable) << c.server;

    // settings.ini is held to the same rules as it is read: a bad value is skipped with a warning.
    for (const char* line : {"server = file:///etc/passwd", "server = http://a\x07" "b", "name = a  b"}) {
        SCOPED_TRACE(line);
        Settings read;
        default_settings(&read);
        // Each line is read alone into fresh defaults, so the count of 1 belongs to it. Both
        // online fields must stay empty, which shows that a refused value is not kept in part.
        EXPECT_EQ(parse_settings((std::string("[online]\n") + line + "\n").c_str(), &read, "s", nullptr), 1);
        EXPECT_STREQ(read.online_server, "");
        EXPECT_STREQ(read.online_name, "");
    }
}

TEST(Settings, LongLineIsSkipped)
{
    Settings s;
    default_settings(&s);
    // The first setting is 16 characters and the padding 300, so the line has 316. It is dropped
    // whole though its value alone would be good, and music_volume stays at its default of 6. The
    // next line must still be read as a line of its own, not as the rest of the long one.
    std::string text = "[sound]\nmusic_volume = 3" + std::string(300, ' ') + "\neffects_volume = 2\n";
    EXPECT_EQ(parse_settings(text.c_str(), &s, "settings.ini", nullptr), 1);
    EXPECT_EQ(s.music_volume, 6);
    EXPECT_EQ(s.effects_volume, 2);
}

TEST(Settings, WrittenTextReadsBackTheSame)
{
    Settings s;
    default_settings(&s);
    s.window_mode = WINDOW_MODE_FULLSCREEN;
    s.scale = 5;
    s.smooth = 1;
    s.full_screen_fit = FULL_SCREEN_WHOLE;
    s.keys[ACTION_UP] = key_code_of_name("W");
    s.keys[ACTION_PAUSE] = key_code_of_name("Space");
    s.keys[ACTION_TURN_CLOCKWISE] = KEY_X;
    s.keys[ACTION_TURN_COUNTERCLOCKWISE] = KEY_Z;
    s.effects_volume = 0;
    s.music_volume = 10;
    s.language = language_of_code("en");
    char text[SETTINGS_TEXT_MAX];
    ASSERT_GT(format_settings(s, text, sizeof text), 0);
    Settings back;
    // Starting from the defaults means that a changed setting the written text left out would stay
    // at its default and fail the comparison.
    default_settings(&back);
    EXPECT_EQ(parse_settings(text, &back, "settings.ini", stderr), 0) << text;
    EXPECT_EQ(std::memcmp(&s, &back, sizeof s), 0) << text;
    // A buffer that cannot hold the text must give -1, so a caller can tell it from a text that
    // was written in full.
    EXPECT_EQ(format_settings(s, text, 64), -1);  // too small a buffer
}

// Each section is written once, and the comment above the keys names every key the file takes.
TEST(Settings, WrittenFileHasEachSectionOnceAndEveryKeyName)
{
    Settings s;
    default_settings(&s);
    char text[SETTINGS_TEXT_MAX];
    ASSERT_GT(format_settings(s, text, sizeof text), 0);
    std::string written = text;
    for (const char* section : {"[window]", "[keys]", "[sound]", "[game]", "[online]"}) {
        size_t first = written.find(section);
        ASSERT_NE(first, std::string::npos) << section;
        EXPECT_EQ(written.find(section, first + 1), std::string::npos) << section << " twice:\n" << written;
    }
    // The comment lines are joined with a space after each, so a name at the end of a line also
    // has a space on both sides. Searching with both spaces keeps "F1" from being found inside
    // "F10".
    std::string comments;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("#", 0) == 0)
            comments += line + " ";
    for (int code = 0; code < KEY_COUNT; code++) {
        const char* name = key_name_of_code(code);
        if (name) {
            EXPECT_NE(comments.find(" " + std::string(name) + " "), std::string::npos) << name;
        }
    }
}

TEST(Settings, EveryKeyNameReadsBackAsItsCode)
{
    for (int code = 0; code < KEY_COUNT; code++) {
        const char* name = key_name_of_code(code);
        // Codes without a name give null and are passed over. For the others, the name must lead
        // back to the same code, so two codes that shared one name would fail here.
        if (name) {
            EXPECT_EQ(key_code_of_name(name), code) << name;
        }
    }
    EXPECT_EQ(key_code_of_name("F11"), -1);
    EXPECT_EQ(key_code_of_name(""), -1);
    // Names are matched without regard to letter case.
    EXPECT_EQ(key_code_of_name("left"), KEY_LEFT);
}

namespace {

// Reads a file of the source tree from its full path, so the folder the test runs in does not
// matter. A file that cannot be opened gives an empty string, and the searches in the caller then
// fail.
std::string source_text(const char* file)
{
    std::ifstream in(std::string(VIREEL_SOURCE_DIR) + "/" + file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names settings.ini takes, in the table's order (that of the keyboard).
std::vector<std::string> table_key_names()
{
    std::vector<std::string> names;
    for (int code = 0; code < KEY_COUNT; code++)
        if (const char* name = key_name_of_code(code))
            names.push_back(name);
    return names;
}

// "A..Z", "0..9", "F1..F10", "Keypad0..Keypad9": every name from the first to the last; any
// other item is the name itself.
std::vector<std::string> expand_key_names(const std::string& item)
{
    // "Keypad0..Keypad9" splits into "Keypad0" and "Keypad9". The first digit is at 6, the prefix
    // is "Keypad", and the numbers 0 to 9 are put behind it. "A..Z" and "0..9" have single
    // characters at both ends and are walked as characters instead.
    size_t dots = item.find("..");
    if (dots == std::string::npos)
        return {item};
    std::string first = item.substr(0, dots), last = item.substr(dots + 2);
    std::vector<std::string> names;
    if (first.size() == 1 && last.size() == 1) {
        for (char c = first[0]; c <= last[0]; c++)
            names.push_back(std::string(1, c));
        return names;
    }
    size_t digits = first.find_first_of("0123456789");
    std::string prefix = first.substr(0, digits);
    // A range with no number, or with two different prefixes, is returned as written. It then
    // matches no key and is reported as an unknown name, rather than being dropped in silence.
    if (digits == std::string::npos || last.compare(0, digits, prefix) != 0)
        return {item};
    // The ends are compared as numbers, so "F1..F10" counts from 1 to 10. Compared as text, "F10"
    // would come before "F2".
    for (int n = std::stoi(first.substr(digits)); n <= std::stoi(last.substr(digits)); n++)
        names.push_back(prefix + std::to_string(n));
    return names;
}

}  // namespace

// The man page lists every key name the file takes, and the README's settings.ini opens the list
// as the game writes it: a name added to or dropped from the key table fails here until they say so.
TEST(Settings, TheManPageAndTheReadmeNameTheKeysOfTheTable)
{
    std::vector<std::string> table = table_key_names();
    // set_difference needs both lists sorted, while the README check further down needs the
    // table's own order, so both are kept.
    std::vector<std::string> sorted_table = table;
    std::sort(sorted_table.begin(), sorted_table.end());

    std::string man = source_text("dist/vireel.6");
    const std::string lead = "= a key name: ";
    size_t from = man.find(lead);
    ASSERT_NE(from, std::string::npos) << "dist/vireel.6 has no list of key names";
    from += lead.size();
    // The list ends at the first full stop that is followed by a newline. The two dots of a range
    // such as "A..Z" do not end it, as a letter follows them. Line breaks inside the list then
    // become spaces, so an item is found wherever the page wraps.
    size_t end = man.find(".\n", from);
    ASSERT_NE(end, std::string::npos);
    std::string list = man.substr(from, end - from);
    std::replace(list.begin(), list.end(), '\n', ' ');
    std::vector<std::string> listed;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        // Trims both ends. For an item of spaces alone nothing is found, npos + 1 wraps round to
        // 0, and the item ends up empty. It then counts as an unknown name.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        for (const std::string& name : expand_key_names(item))
            listed.push_back(name);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> unlisted, unknown;
    // The two differences are kept apart so that a failure says which side to mend. Duplicates
    // count as well: a name the page lists twice but the table holds once is left over in
    // `unknown`.
    std::set_difference(sorted_table.begin(), sorted_table.end(), listed.begin(), listed.end(),
                        std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), sorted_table.begin(), sorted_table.end(),
                        std::back_inserter(unknown));
    EXPECT_EQ(unlisted, std::vector<std::string>{}) << "key names dist/vireel.6 lacks";
    EXPECT_EQ(unknown, std::vector<std::string>{}) << "names dist/vireel.6 lists that no key has";

    Settings s;
    default_settings(&s);
    char text[SETTINGS_TEXT_MAX];
    ASSERT_GT(format_settings(s, text, sizeof text), 0);
    std::string written = text;
    size_t heading = written.find("# Key names");
    ASSERT_NE(heading, std::string::npos);
    std::string heading_line = written.substr(heading, written.find('\n', heading) - heading);
    std::string readme = source_text("README.md");
    // The README must hold the exact heading the game writes, with another comment line right
    // below it. The 3 added afterwards steps over the newline, the "#" and the space, to the first
    // key name.
    size_t at = readme.find(heading_line + "\n# ");
    ASSERT_NE(at, std::string::npos) << "README.md's settings.ini lacks the line the game writes: " << heading_line;
    at += heading_line.size() + 3;
    std::string shown = readme.substr(at, readme.find('\n', at) - at);
    const std::string more = " ...";
    // Checked before the subtraction below, which would wrap round to a huge number if the line
    // were shorter than the closing " ...".
    ASSERT_GE(shown.size(), more.size());
    ASSERT_EQ(shown.substr(shown.size() - more.size()), more) << shown;
    std::istringstream words(shown.substr(0, shown.size() - more.size()));
    size_t k = 0;
    // The README shows only the start of the list, so its words are compared one by one with the
    // table in the table's order. At least one word must be there, or an empty line would pass.
    for (std::string word; words >> word; k++) {
        ASSERT_LT(k, table.size()) << shown;
        EXPECT_EQ(word, table[k]) << "README.md's key names, name " << k + 1;
    }
    EXPECT_GT(k, 0u) << shown;
}

TEST(Settings, FileIsWrittenOnlyWhenSomethingChanged)
{
    TempFolder scratch;
    std::string path = (scratch.path / "config" / "vireel" / "settings.ini").string();
    Settings loaded;
    load_settings(path.c_str(), &loaded);  // missing: the defaults
    Settings defaults;
    default_settings(&defaults);
    EXPECT_EQ(std::memcmp(&loaded, &defaults, sizeof loaded), 0);

    // The two settings are those loaded and those to keep. When they are equal, the call succeeds
    // without making the file, so a player who changes nothing gets no settings.ini.
    EXPECT_EQ(save_settings(path.c_str(), loaded, loaded), 0);
    EXPECT_FALSE(fs::exists(path)) << "defaults unchanged make no file";

    Settings now = loaded;
    now.window_mode = WINDOW_MODE_FULLSCREEN;
    ASSERT_EQ(save_settings(path.c_str(), loaded, now), 0);
    struct stat folder, first, second;
    ASSERT_EQ(stat((scratch.path / "config" / "vireel").c_str(), &folder), 0);
    // The folders on the way to the file did not exist, and the save has to make them with access
    // for the owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &first), 0);

    Settings again;
    load_settings(path.c_str(), &again);
    EXPECT_EQ(again.window_mode, WINDOW_MODE_FULLSCREEN);
    EXPECT_EQ(save_settings(path.c_str(), again, again), 0);
    ASSERT_EQ(stat(path.c_str(), &second), 0);
    // Writing a new file and renaming it over the old one would change the inode number, so the
    // same number before and after shows that the second save left the file alone.
    EXPECT_EQ(first.st_ino, second.st_ino) << "an unchanged file is not replaced";
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left beside it";
}

// A file edited by hand may hold long comments: it is read to its end, and one past any sane
// size is read only as far as the cap and marked as one the game must not rewrite.
TEST(Settings, ALongFileIsReadToItsEndAndAHugeOneIsNeverRewritten)
{
    TempFolder scratch;
    std::string path = (scratch.path / "settings.ini").string();
    std::string comments;
    while (comments.size() < 6000)
        comments += "# a note the player wrote about the keys they like, kept with the file\n";
    struct Case {
        size_t padding;
        int loaded, music_volume;
    };
    // The first setting always stands at the top and is read in both cases. With 6000 the text is
    // filled past that size once, and the music volume after it must still be read as 3. With
    // SETTINGS_FILE_MAX that line lies past the cap, so the volume stays at its default of 6 and
    // the load gives -1.
    const Case cases[] = {{6000, 0, 3}, {SETTINGS_FILE_MAX, -1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padding);
        std::string text = "[sound]\neffects_volume = 2\n";
        while (text.size() < c.padding)
            text += comments;
        std::ofstream(path) << text << "music_volume = 3\n";
        Settings s;
        // The capture must be ended by GetCapturedStderr within the same round, before the next
        // one starts a new capture.
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_settings(path.c_str(), &s), c.loaded);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.effects_volume, 2);
        EXPECT_EQ(s.music_volume, c.music_volume);
        // The message and the return value have to agree: the player is told that the file will
        // not be rewritten exactly when the load did not give 0.
        EXPECT_EQ(said.find("will not rewrite") != std::string::npos, c.loaded != 0) << said;
    }
}

// A warning quotes the file's text: an escape sequence there must not reach the terminal as one.
TEST(Settings, ControlCharactersInAWarningAreShownEscaped)
{
    Settings s;
    default_settings(&s);
    const char* text = "[window]\nmode = \x1b]0;owned\x07\x1b[2J\n";
    char warnings[512] = {};
    FILE* sink = fmemopen(warnings, sizeof warnings - 1, "w");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(parse_settings(text, &s, "settings.ini", sink), 1);
    std::fclose(sink);
    // Each control byte becomes four visible characters, so 0x07 is shown as \x07, and printable
    // text stays as it is. The ";" has no space before it, so it belongs to the value and does not
    // start a comment.
    EXPECT_STREQ(warnings, "vireel: settings.ini:2: bad value '\\x1B]0;owned\\x07\\x1B[2J', ignored\n");
}

TEST(Settings, UnreadableFileMeansDefaults)
{
    TempFolder scratch;
    Settings s;
    // A value other than the default, so the check shows that load_settings fills the struct
    // itself and does not leave it as it came when reading fails.
    s.scale = 7;
    load_settings(scratch.path.c_str(), &s);  // a folder, not a file
    EXPECT_EQ(s.scale, SCALE_AUTO);
}

// --- Where files live ---

namespace {

// A layout of folders on disk, made under a scratch folder, and the paths found from `cwd`.
struct Layout {
    TempFolder scratch;
    fs::path old_cwd = fs::current_path();
    // The old working folder is restored here, before the members are destroyed. `scratch` is
    // therefore removed only after the process has left it.
    ~Layout() { fs::current_path(old_cwd); }
    std::string at(const char* relative) { return (scratch.path / relative).string(); }
    void folder(const char* relative) { fs::create_directories(scratch.path / relative); }
    // Makes the asset folder with nothing in it. The tests below expect it to be found all the
    // same, so the folder's presence is what counts.
    void assets_in(const char* relative) { fs::create_directories(scratch.path / relative / ASSET_FOLDER_NAME); }
    int resolve(const char* cwd, const char* exe, const char* data_dir, const char* xdg_data,
                const char* xdg_config, const char* home, GamePaths* out)
    {
        // This changes the working folder of the whole test process, and it stays changed until
        // the Layout is destroyed.
        fs::current_path(scratch.path / cwd);
        // An empty `exe` is passed on as empty, for a program whose own path is not known.
        // Otherwise the path is made full, though no such program is ever created. The string has
        // to live through the call, since PathInputs holds only pointers.
        std::string exe_path = exe[0] ? at(exe) : "";
        PathInputs in = {exe_path.c_str(), data_dir, xdg_data, xdg_config, home};
        return resolve_paths(in, out);
    }
};

}  // namespace

TEST(Paths, RepositoryRunKeepsEverythingInTheWorkingFolder)
{
    Layout disk;
    // The asset folder in the working folder is what marks a repository run. The data, config and
    // home folders are given as well, to show that none of them is used then. The empty strings
    // mean paths relative to the working folder.
    disk.assets_in("repo");
    disk.folder("repo/build");
    GamePaths p;
    EXPECT_EQ(disk.resolve("repo", "repo/build/vireel", "", "/x/data", "/x/config", "/home/u", &p), 0);
    EXPECT_STREQ(p.pictures, "");
    EXPECT_STREQ(p.save_folder, "");
    EXPECT_STREQ(p.settings_file, "settings.ini");
}

TEST(Paths, InstalledGameFindsItsPicturesThroughItsOwnPath)
{
    Layout disk;
    disk.assets_in("usr/share/vireel");
    disk.folder("usr/bin");
    disk.assets_in("moved/opt/share/vireel");  // a prefix copied elsewhere
    disk.folder("moved/opt/bin");
    // The game is started from here so that the working folder offers no pictures. They must be
    // found from the program's own folder: from usr/bin, one level up and then into share/vireel.
    disk.folder("empty");
    struct Case {
        const char* exe;
        const char* pictures;
    };
    const Case cases[] = {{"usr/bin/vireel", "usr/share/vireel"}, {"moved/opt/bin/vireel", "moved/opt/share/vireel"}};
    for (const Case& c : cases) {
        GamePaths p;
        EXPECT_EQ(disk.resolve("empty", c.exe, "", nullptr, nullptr, "/home/u", &p), 0);
        EXPECT_EQ(p.pictures, disk.at(c.pictures));
        EXPECT_STREQ(p.save_folder, "/home/u/.local/share/vireel");
        EXPECT_STREQ(p.settings_file, "/home/u/.config/vireel/settings.ini");
    }
}

TEST(Paths, BuildFolderFindsTheRepositoryPictures)
{
    Layout disk;
    disk.assets_in("repo");
    disk.folder("repo/build");
    disk.folder("elsewhere");
    GamePaths p;
    // The pictures come from the folder above the program's, but the working folder is not the
    // repository, so saves go to the user's home and not beside the pictures.
    EXPECT_EQ(disk.resolve("elsewhere", "repo/build/vireel", "", nullptr, nullptr, "/home/u", &p), 0);
    EXPECT_EQ(p.pictures, disk.at("repo"));
    EXPECT_STREQ(p.save_folder, "/home/u/.local/share/vireel");
}

TEST(Paths, SaveAndSettingsFoldersFromOptionAndEnvironment)
{
    Layout disk;
    disk.assets_in("usr/share/vireel");
    disk.folder("usr/bin");
    disk.assets_in("repo");
    struct Case {
        const char* cwd;
        const char* data_dir;
        const char* xdg_data;
        const char* xdg_config;
        const char* home;
        const char* save;
        const char* settings;
    };
    // The program's path is the same in each row, so only the folders differ. An XDG folder that
    // is relative or empty is treated as not given, and the home folder is used. The --data-dir
    // value is taken as written, so "mine" stays relative, and it holds both the saves and
    // settings.ini.
    const Case cases[] = {
        {".", "", "/xd", "/xc", "/h", "/xd/vireel", "/xc/vireel/settings.ini"},
        {".", "", "relative", "", "/h", "/h/.local/share/vireel", "/h/.config/vireel/settings.ini"},
        {".", "", nullptr, nullptr, nullptr, "", ""},  // no home at all: nowhere (no_home is set)
        {".", "", "/xd", nullptr, nullptr, "", ""},    // a data home alone is not enough
        {".", "/d", "/xd", "/xc", "/h", "/d", "/d/settings.ini"},
        {"repo", "mine", nullptr, nullptr, "/h", "mine", "mine/settings.ini"},  // beats the repository run
    };
    for (const Case& c : cases) {
        GamePaths p;
        SCOPED_TRACE(c.save);
        EXPECT_EQ(disk.resolve(c.cwd, "usr/bin/vireel", c.data_dir, c.xdg_data, c.xdg_config, c.home, &p), 0);
        EXPECT_STREQ(p.save_folder, c.save);
        EXPECT_STREQ(p.settings_file, c.settings);
        // no_home must be set exactly when there is no place for the settings, and clear in the
        // other rows.
        EXPECT_EQ(p.no_home, c.settings[0] == '\0');
    }
}

// Sets an environment variable (nullptr: unsets it) for the life of the object.
struct EnvironmentValue {
    std::string name;
    std::string before;
    bool was_set;
    EnvironmentValue(const char* variable, const char* value) : name(variable)
    {
        // The old value is copied into a string before the change, as setenv and unsetenv may
        // invalidate the pointer getenv gave. was_set keeps a variable that was empty apart from
        // one that did not exist, so the destructor can restore either.
        const char* old = std::getenv(variable);
        was_set = old != nullptr;
        before = old ? old : "";
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    ~EnvironmentValue()
    {
        if (was_set)
            setenv(name.c_str(), before.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Without HOME (a service, `env -i`) the user's home comes from the password database, rather than
// the game saving into whatever folder it was started from.
TEST(Paths, WithoutHomeTheHomeFolderComesFromThePasswordDatabase)
{
    TempFolder scratch;
    fs::path old_cwd = fs::current_path();
    fs::current_path(scratch.path);
    // All three are unset, since either XDG variable would otherwise decide a folder before the
    // home is asked for. They get their old values back when the test ends.
    EnvironmentValue home("HOME", nullptr), data("XDG_DATA_HOME", nullptr), config("XDG_CONFIG_HOME", nullptr);
    const struct passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    GamePaths p;
    find_game_paths("", &p);
    // The working folder is restored before the checks, and so before `scratch` is removed.
    fs::current_path(old_cwd);
    EXPECT_EQ(p.no_home, 0);
    EXPECT_EQ(std::string(p.save_folder), std::string(user->pw_dir) + "/.local/share/vireel");
    EXPECT_EQ(std::string(p.settings_file), std::string(user->pw_dir) + "/.config/vireel/settings.ini");
}

TEST(Paths, NoPicturesAnywhere)
{
    Layout disk;
    disk.folder("usr/bin");
    GamePaths p;
    // -1 reports only that no pictures were found. The save folder is still filled in, as the last
    // check shows, so a caller must not take -1 to mean that the whole struct is unset. The second
    // call does the same with the program's path unknown.
    EXPECT_EQ(disk.resolve(".", "usr/bin/vireel", "", nullptr, nullptr, "/h", &p), -1);
    EXPECT_EQ(disk.resolve(".", "", "", nullptr, nullptr, "/h", &p), -1);
    EXPECT_STREQ(p.pictures, "");
    EXPECT_STREQ(p.save_folder, "/h/.local/share/vireel");
}

TEST(Paths, MakeFoldersMakesEveryLevelPrivate)
{
    TempFolder scratch;
    std::string deep = (scratch.path / "a" / "b" / "c").string();
    ASSERT_EQ(make_folders(deep.c_str()), 0);
    EXPECT_EQ(make_folders(deep.c_str()), 0);  // already there
    // Each level is checked, not just the last, because the folders made on the way down must be
    // closed to other users too.
    for (const char* level : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(fs::status(scratch.path / level).permissions() & fs::perms::all, fs::perms::owner_all) << level;
    std::ofstream(scratch.path / "file") << "x";
    // A plain file stands where a folder is needed, so the call must fail.
    EXPECT_EQ(make_folders((scratch.path / "file" / "below").c_str()), -1);
}

// --- The whole program ---

// Runs game_main with `args` in a child process in the working folder, its output to `out` and
// its errors to said.txt; a game started ends at its first pass. Returns the exit status.
int run_game_main(std::vector<const char*> args, const char* out)
{
    return run_in_child(
        [&] {
            // The streams are redirected inside the child, so the test's own output is untouched.
            // Both names may be relative, which is why callers first move to a scratch folder. 100
            // differs from the 0 and 1 the tests expect, so a failed redirect is not taken for the
            // game's answer.
            if (!std::freopen(out, "w", stdout) || !std::freopen("said.txt", "w", stderr))
                return 100;
            args.insert(args.begin(), "vireel");
            // Has to come before game_main, or a game that starts would have nothing to end it.
            null_close_window_at_start();
            int status = game_main(static_cast<int>(args.size()), args.data());
            std::fflush(stderr);
            return status;
        },
        30);
}

// Reads the errors of the latest run only, since each run opens said.txt anew and empties it. It
// must be called from the same working folder as the run.
std::string said_text(void)
{
    std::ifstream in("said.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An answer that never reached its reader (a full disk, a closed pipe) is a failure, as for the
// replay tool.
TEST(Program, HelpAndVersionThatCannotBeWrittenFail)
{
    TempFolder scratch;
    fs::path old_cwd = fs::current_path();
    fs::current_path(scratch.path);
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(run_game_main({option}, "answer.txt"), 0);
        EXPECT_GT(fs::file_size("answer.txt"), 0u);
        // Linux refuses every write to /dev/full as if the disk were full. The run just before,
        // into a plain file, shows that the same option succeeds when its answer can be written.
        EXPECT_EQ(run_game_main({option}, "/dev/full"), 1);
        EXPECT_NE(said_text().find("vireel: cannot write the answer: No space left on device"), std::string::npos)
            << said_text();
    }
    fs::current_path(old_cwd);
}

// A --data-dir with no room left for its files' names keeps nothing, and says so.
TEST(Program, ADataFolderTooLongForItsFilesIsSaidAndNothingIsKept)
{
    TempFolder scratch;
    fs::path old_cwd = fs::current_path();
    fs::current_path(scratch.path);
    std::string folder = "d";  // an existing folder of 4,088 characters, in steps a file system takes
    // The steps keep each folder name well under the 255 bytes a file system usually allows. From
    // 1 character, 40 steps of 101 give 4,041. The last part adds a slash and 46 more, which makes
    // 4,088.
    while (folder.size() + 101 < 4088 - 2)
        folder += "/" + std::string(100, 'x');
    folder += "/" + std::string(4088 - folder.size() - 1, 'y');
    ASSERT_EQ(folder.size(), 4088u);
    fs::create_directories(folder);
    EXPECT_EQ(run_game_main({"--data-dir", folder.c_str()}, "answer.txt"), 0);
    std::string said = said_text();
    EXPECT_NE(said.find("is too long; scores and replays will not be kept"), std::string::npos) << said;
    // Nothing may be written in the long folder, and the count below shows that nothing was put in
    // the working folder in its place.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "d, answer.txt, said.txt";
    fs::current_path(old_cwd);
}

// --- Keys and pads ---

TEST(Input, ChosenKeysMoveOntoTheGameKeys)
{
    Settings s;
    default_settings(&s);
    s.keys[ACTION_LEFT] = key_code_of_name("A");
    s.keys[ACTION_TURN_CLOCKWISE] = KEY_X;  // Z and X swapped
    s.keys[ACTION_TURN_COUNTERCLOCKWISE] = KEY_Z;
    struct Case {
        std::vector<int> down;
        std::vector<int> seen;  // the game keys down afterwards, among Left, Z, X, A, Up
    };
    const Case cases[] = {
        {{0x1E}, {KEY_LEFT, 0x1E}},  // A is left, and passes through as itself
        {{KEY_LEFT}, {}},            // the old key no longer moves left
        {{KEY_X}, {KEY_Z}},
        {{KEY_Z}, {KEY_X}},
        {{KEY_Z, KEY_X}, {KEY_Z, KEY_X}},
        {{KEY_UP}, {KEY_UP}},        // unchanged actions stay
    };
    for (const Case& c : cases) {
        unsigned char raw[KEY_COUNT] = {};
        unsigned char out[KEY_COUNT];
        for (int k : c.down)
            raw[k] = 1;
        // `raw` holds the keys as pressed and `out` the keys the game looks at. Turning clockwise
        // is the game's Z, so with X chosen for it, a pressed X must appear as Z. When both are
        // down both must be seen, so neither may be overwritten while the other is moved.
        remap_keys(raw, s.keys, out);
        for (int k : {int(KEY_LEFT), int(KEY_Z), int(KEY_X), 0x1E, int(KEY_UP)})
            EXPECT_EQ(out[k], std::count(c.seen.begin(), c.seen.end(), k) ? 1 : 0) << "key " << k;
    }
}

TEST(Input, PadsAndKeyboardFeedOneSnapshot)
{
    // The settings, the pressed keys and the pad buttons outlive a single test. They are put in a
    // known state first, and the settings are restored at the end so that later tests are not
    // affected.
    Settings saved = game_settings;
    default_settings(&game_settings);
    game_settings.keys[ACTION_TURN_CLOCKWISE] = key_code_of_name("J");
    null_release_all_keys();
    for (int b = 0; b < PAD_BUTTON_COUNT; b++)
        null_set_pad_button(b, 0);

    struct Case {
        int pad_button;
        int game_key;
    };
    const Case cases[] = {{PAD_UP, KEY_UP},       {PAD_DOWN, KEY_DOWN}, {PAD_LEFT, KEY_LEFT}, {PAD_RIGHT, KEY_RIGHT},
                          {PAD_SOUTH, KEY_Z},     {PAD_EAST, KEY_X},    {PAD_START, KEY_ESCAPE},
                          {PAD_BACK, KEY_Q}};
    unsigned char keys[KEY_COUNT];
    for (const Case& c : cases) {
        null_set_pad_button(c.pad_button, 1);
        read_game_keys(keys);
        EXPECT_EQ(keys[c.game_key], 1) << "pad button " << c.pad_button;  // the pad ignores the keyboard's choice
        // Exactly one key may be down, so a button that also set the chosen key J, or one left
        // over from the round before, would be noticed.
        EXPECT_EQ(std::count(keys, keys + KEY_COUNT, 1), 1);
        null_set_pad_button(c.pad_button, 0);
    }
    null_set_key(key_code_of_name("J"), 1);  // the keyboard together with the pad
    null_set_pad_button(PAD_LEFT, 1);
    read_game_keys(keys);
    EXPECT_EQ(keys[KEY_Z], 1);
    EXPECT_EQ(keys[KEY_LEFT], 1);
    null_set_pad_button(PAD_LEFT, 0);
    null_release_all_keys();
    game_settings = saved;
}

// Through the frame loop: a player who turns with J and K starts a game from the menu with J;
// Z, no longer chosen, does nothing there.
TEST(Input, ChosenKeyConfirmsInTheMenu)
{
    Settings saved = game_settings;
    game_settings.keys[ACTION_TURN_CLOCKWISE] = key_code_of_name("J");
    game_settings.keys[ACTION_TURN_COUNTERCLOCKWISE] = key_code_of_name("K");
    enter_scratch_dir(true);
    null_release_all_keys();
    ASSERT_EQ(game_start(), 0);
    // The limit of 400 passes keeps a title that stops advancing from hanging the test. The checks
    // on the scene below would then show the trouble.
    for (int i = 0; i < 400 && title_frame <= 331; i++)
        ASSERT_EQ(game_pass(), 0);  // the intro
    // Z is tried first, while the title is still up. After J the scene has changed, and a Z that
    // did nothing could no longer be told from one that worked.
    tap_key(KEY_Z);
    EXPECT_EQ(scene, SCENE_TITLE);
    tap_key(key_code_of_name("J"));
    EXPECT_EQ(scene, SCENE_PLAY);
    game_shutdown();
    game_settings = saved;
}

// The same stick value can give two answers, depending on the direction held before. At STICK_PUSH
// - 1 a stick at rest stays at 0, but one already held at 1 stays at 1 until the value falls to
// STICK_RELEASE. A stick trembling near one limit therefore does not switch on and off. A full
// swing to the other side changes direction at once, without a 0 between.
TEST(PadStick, DeadZoneAndHysteresis)
{
    struct Case {
        int previous, value, expect;
    };
    const Case cases[] = {
        {0, 0, 0},           {0, STICK_PUSH - 1, 0}, {0, STICK_PUSH, 1},    {0, -STICK_PUSH, -1},
        {1, STICK_PUSH - 1, 1},                       // held past the push: still held
        {1, STICK_RELEASE + 1, 1}, {1, STICK_RELEASE, 0}, {-1, -STICK_RELEASE - 1, -1}, {-1, -STICK_RELEASE, 0},
        {1, -32768, -1},     {-1, 32767, 1},          // straight across
    };
    for (const Case& c : cases)
        EXPECT_EQ(stick_direction(c.previous, c.value), c.expect) << c.previous << " " << c.value;
}

// --- The window ---

TEST(FrameFit, CentredKeepingItsShape)
{
    struct Case {
        int window_w, window_h;
        FrameRect expect;
    };
    // The frame keeps 4:3 and divisions are cut down to whole pixels. For 1000x700 the height
    // decides: 700 * 4 / 3 gives 933, and half of the 67 left over gives 33. For 700x2000 the
    // width decides: 700 * 3 / 4 gives 525, and half of 1475 gives 737.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}},       // full screen on 1080p: fills the height
        {1500, 900, {150, 0, 1200, 900}},
        {1000, 700, {33, 0, 933, 700}},           // between 1x and 2x: fills, no wide borders
        {3840, 2160, {480, 0, 2880, 2160}},
        {640, 1000, {0, 260, 640, 480}},          // tall and narrow
        {700, 2000, {0, 737, 700, 525}},
    };
    for (const Case& c : cases) {
        FrameRect r = fit_frame(c.window_w, c.window_h);
        // Compared as vectors so that a failure prints all four numbers of both rectangles.
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
                  (std::vector<int>{c.expect.x, c.expect.y, c.expect.w, c.expect.h}))
            << c.window_w << "x" << c.window_h;
    }
}

TEST(FrameFit, WindowScaleForTheDesktop)
{
    struct Case {
        int usable_w, usable_h, expect;
    };
    // The scale is the smaller of the whole width over 640 and 90% of the height over 480, cut
    // down and kept from 1 to 8. For 1920x1080 that is 3 and 972 / 480 = 2, so 2. For 1280x2160 it
    // is 2 and 4, so 2, which shows that the width is not reduced to 90%. For 15360x8640 it would
    // be 16, so the top of 8 applies.
    const Case cases[] = {
        {1920, 1080, 2}, {2560, 1440, 2}, {3840, 2160, 4}, {1366, 768, 1}, {1280, 720, 1},
        {1920, 1040, 1},   // 90% of 1040 is under 960
        {1280, 2160, 2},   // a portrait screen: the width decides
        {7680, 4320, 8}, {15360, 8640, 8}, {800, 600, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale_for_desktop(c.usable_w, c.usable_h), c.expect) << c.usable_w << "x" << c.usable_h;
    // No tenth is taken off here: 1500 / 640 gives 2 and 900 / 480 gives 1, and the smaller
    // counts. A window of 100x100 would come to 0 and is raised to 1.
    EXPECT_EQ(whole_scale_of_size(1500, 900), 1);
    EXPECT_EQ(whole_scale_of_size(1920, 1440), 3);
    EXPECT_EQ(whole_scale_of_size(100, 100), 1);
}
