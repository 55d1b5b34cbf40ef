// The languages: which locale gives which language, the lookup, the translation check of the
// build, and every screen in every language with its texts inside the frame and their boxes.
#include "screens_support.h"

#include "platform/i_text.h"
#include "screen_tour.h"
#include "screens/help.h"
#include "screens/language.h"
#include "screens/look.h"
#include "shell/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- Choosing the language ---

std::map<std::string, std::string> environment;  // what the locale cases read instead of getenv

const char* read_test_environment(const char* name)
{
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

std::string language_of_environment(void)
{
    char buffer[256];
    const char* locales[8];
    int count = environment_locales(read_test_environment, buffer, sizeof buffer, locales, 8);
    return language_code(language_for_locales(locales, count));
}

TEST(Locale, TheEnvironmentChoosesAsGettextReadsIt)
{
    struct Case {
        std::map<std::string, std::string> variables;
        const char* language;
    } cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "ja"}}, "ja"},
        {{{"LANG", "de_DE.UTF-8"}}, "en"},               // no German: English
        {{}, "en"},                                      // nothing set
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "jam_JM"}}, "en"},                    // another language that starts with "ja"
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US"}}, "ja"},  // empty is unset
        {{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "fr:de:ja"}, {"LANG", "en_US.UTF-8"}}, "ja"},                  // first one spoken
        {{{"LANGUAGE", "en"}, {"LC_ALL", "ja_JP.UTF-8"}}, "en"},
        {{{"LANGUAGE", "::"}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, "en"},      // the C locale ignores LANGUAGE
        {{{"LANGUAGE", "ja"}, {"LANG", "POSIX"}}, "en"},
        {{{"LANGUAGE", "ja"}}, "en"},                     // no locale at all is the C locale
    };
    for (const Case& c : cases) {
        environment = c.variables;
        std::string shown;
        for (const auto& [name, value] : c.variables)
            shown += name + "=" + value + " ";
        EXPECT_EQ(language_of_environment(), c.language) << shown;
    }
    environment.clear();
}

// The browser build passes navigator.languages.
TEST(Locale, ALocaleListChoosesItsFirstSpokenLanguage)
{
    struct Case {
        std::vector<const char*> locales;
        const char* language;
    } cases[] = {
        {{"ja-JP", "en-US"}, "ja"},
        {{"en-US", "ja"}, "en"},
        {{"fr-FR", "JA-jp", "en"}, "ja"},
        {{"ja@kana"}, "ja"},
        {{"fr", "de"}, "en"},
        {{}, "en"},
        {{"", "-JP", nullptr, "ja"}, "ja"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(language_code(language_for_locales(c.locales.data(), static_cast<int>(c.locales.size()))),
                  std::string(c.language))
            << (c.locales.empty() ? "(none)" : c.locales[0]);
}

TEST(Locale, CodesNameTheCompiledLanguages)
{
    EXPECT_EQ(language_code(LANGUAGE_SOURCE), std::string("ja"));
    EXPECT_EQ(language_of_code("ja"), LANGUAGE_SOURCE);
    EXPECT_EQ(language_of_code("EN"), language_of_code("en"));
    EXPECT_GT(language_of_code("en"), LANGUAGE_SOURCE);
    for (const char* code : {"", "e", "english", "ja_JP", "xx"})
        EXPECT_EQ(language_of_code(code), -1) << code;
    EXPECT_EQ(language_code(language_count()), nullptr);
    EXPECT_EQ(language_code(-1), nullptr);
    EXPECT_STREQ(language_name(language_of_code("ja")), "日本語") << "each language by its own name";
    EXPECT_STREQ(language_name(language_of_code("en")), "English");
    EXPECT_EQ(language_name(language_count()), nullptr);
}

// Where the README, the man page and settings.ini list the languages, they list the compiled
// ones, in the catalogue's order: a language added to po/ fails here until they name it.
TEST(Locale, TheReadmeTheManPageAndTheSettingsFileListTheCompiledLanguages)
{
    std::vector<std::string> compiled;
    for (int language = 0; language < language_count(); language++)
        compiled.push_back(language_code(language));
    Settings defaults;
    default_settings(&defaults);
    char written[SETTINGS_TEXT_MAX];
    ASSERT_GT(format_settings(defaults, written, sizeof written), 0);
    struct Case {
        const char* file;  // "" for the settings file the game writes
        const char* before;
        const char* after;
        const char* separator;
    } cases[] = {
        {"README.md", "[--lang ", "]", "|"},
        {"README.md", "`--lang ", "` for one run", "|"},
        {"README.md", "language = auto          # or ", " (auto", ", "},
        {"dist/vireel.6", ".BR language \" = \" auto \" | \" ", "\n", " \" | \" "},
        {"", "else English) or one of: ", "\n", ", "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file[0] ? c.file : "settings.ini") + ": " + c.before);
        std::string text = written;
        if (c.file[0]) {
            std::ifstream in(std::string(VIREEL_SOURCE_DIR) + "/" + c.file);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        size_t from = text.find(c.before);
        ASSERT_NE(from, std::string::npos);
        from += std::strlen(c.before);
        size_t end = text.find(c.after, from);
        ASSERT_NE(end, std::string::npos);
        std::string list = text.substr(from, end - from);
        std::vector<std::string> listed;
        for (size_t at = 0;;) {
            size_t next = list.find(c.separator, at);
            listed.push_back(list.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos)
                break;
            at = next + std::strlen(c.separator);
        }
        EXPECT_EQ(listed, compiled);
    }
}

// --- The lookup ---

class Language : public ScreenTest {
protected:
    void TearDown() override { use_language(LANGUAGE_SOURCE); }
};

TEST_F(Language, TextsFollowTheLanguageInUseAndUnknownTextsShowAsWritten)
{
    const char* source = "セーブしない";
    use_language(language_of_code("en"));
    EXPECT_STRNE(tr(source), source);
    EXPECT_STREQ(tr("not a text of the game"), "not a text of the game");
    use_language(LANGUAGE_SOURCE);
    EXPECT_EQ(tr(source), source);
    use_language(99);  // unknown: the game's own language
    EXPECT_EQ(text_language, LANGUAGE_SOURCE);
}

// English pages are laid out afresh and typed at the same pace: two bytes every third frame.
TEST_F(Language, HelpPagesAreLaidOutInTheLanguageAndTypeOutWhole)
{
    use_language(language_of_code("en"));
    EXPECT_EQ(std::string(help_text[0]).rfind("Hello", 0), 0u) << help_text[0];
    for (int k = 0; k < HELP_LINE_COUNT; k++) {
        EXPECT_EQ(help_line_len[k], static_cast<int>(std::strlen(help_text[k]))) << "line " << k;
        EXPECT_EQ(std::strchr(help_text[k], '\n'), nullptr);
    }
    help_page = 1;
    help_tick = 0;
    set_keys({});
    int page_bytes = help_line_len[3] + help_line_len[4] + help_line_len[5];
    for (int tick = 1; tick <= 3 * (page_bytes / 2 + 1); tick++)
        help_screen();
    EXPECT_STREQ(help_line[2], help_text[5]);
    use_language(LANGUAGE_SOURCE);
    EXPECT_EQ(help_line_len[0], 66);
}

// --- Every screen in every language ---

struct DrawnText {
    int x, y, font, frame;
    std::string text;
    LookBox box;  // the box it belongs to (w 0: the frame)
};
std::vector<DrawnText> drawn;
std::vector<std::string> faults;

void note_text(int x, int y, int font, const char* text)
{
    drawn.push_back({x, y, font, null_presented_frames(), text, look_text_box});
}

// The screens of our own, where every text but the frame rate belongs to a box of the look.
bool screen_of_our_own(const std::string& name)
{
    for (const char* own : {"settings", "key_list", "history", "help6"})
        if (name.rfind(own, 0) == 0)
            return true;
    return false;
}

bool frame_rate_text(const std::string& text) { return text.size() > 3 && text.compare(text.size() - 3, 3, "FPS") == 0; }

// A text leaves its box (the field, a plate, the hint bar) or, without one, the frame.
bool outside_its_box(const DrawnText& a, int w, int h)
{
    LookBox box = a.box.w > 0 ? a.box : LookBox{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    return a.x < box.x || a.y < box.y || a.x + w > box.x + box.w || a.y + h > box.y + box.h;
}

// The texts of the frame in the back buffer: none outside its box (or the frame), none without a
// box on a screen of our own, none with a character no face draws, and none running into
// another text drawn beside it on its line.
void check_screen(const char* name)
{
    std::vector<DrawnText> shown;
    for (const DrawnText& text : drawn)
        if (text.frame == null_presented_frames() - 1 && !text.text.empty())
            shown.push_back(text);
    drawn.clear();
    std::string where = std::string(language_code(text_language)) + " " + name + ": ";
    if (shown.empty())
        faults.push_back(where + "no text drawn");
    for (size_t i = 0; i < shown.size(); i++) {
        const DrawnText& a = shown[i];
        int w = i_text_width(a.font, a.text.c_str()), h = i_text_height(a.font);
        if (outside_its_box(a, w, h))
            faults.push_back(where + "'" + a.text + "' runs out of " + (a.box.w > 0 ? "its box" : "the frame"));
        if (screen_of_our_own(name) && a.box.w == 0 && !frame_rate_text(a.text))
            faults.push_back(where + "'" + a.text + "' is drawn outside the look's boxes");
        if (i_text_missing_glyphs(a.font, a.text.c_str()) > 0)
            faults.push_back(where + "'" + a.text + "' has characters no face draws");
        for (size_t j = i + 1; j < shown.size(); j++) {
            const DrawnText& b = shown[j];
            int bw = i_text_width(b.font, b.text.c_str()), bh = i_text_height(b.font);
            int shared_rows = std::min(a.y + h, b.y + bh) - std::max(a.y, b.y);
            bool same_line = 2 * shared_rows > std::min(h, bh);  // a cell's foot may reach into the next line's
            if (same_line && a.x + w > b.x && b.x + bw > a.x)
                faults.push_back(where + "'" + a.text + "' runs into '" + b.text + "'");
        }
    }
}

TEST_F(Language, EveryScreenFitsItsTextsInEveryLanguage)
{
    for (int language = 0; language < language_count(); language++) {
        fs::remove_all("history");
        use_language(language);
        i_watch_text(note_text);
        tour_screens(VIREEL_SOURCE_DIR "/tests/golden", check_screen);
        i_watch_text(nullptr);
    }
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// --- The build's check of the translations ---

struct Compiled {
    int status;
    std::string err, out;
};

// Runs the compiler on a template of `sources` and one language file `po` (its entries).
Compiled compile_catalog(const std::vector<std::string>& sources, const std::string& po)
{
    std::ofstream pot("game.pot");
    pot << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const std::string& source : sources)
        pot << "msgid \"" << source << "\"\nmsgstr \"\"\n\n";
    pot.close();
    std::ofstream("de.po") << po;
    int status = std::system("'" VIREEL_MAKE_TEXT_CATALOG "' --pot game.pot --source ja --out catalog.cpp de.po 2>err.txt");
    std::ostringstream err, out;
    err << std::ifstream("err.txt").rdbuf();
    if (fs::exists("catalog.cpp"))
        out << std::ifstream("catalog.cpp").rdbuf();
    fs::remove("catalog.cpp");
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str(), out.str()};
}

TEST(TranslationCheck, ALanguageLackingATextOrFormattingOtherArgumentsFailsTheBuild)
{
    enter_scratch_dir(false);
    const std::vector<std::string> sources = {"セーブしない", "%06dpts", "ページ\\n二行目"};
    struct Case {
        const char* name;
        std::string po;
        const char* complaint;  // nullptr: compiles
    } cases[] = {
        {"complete", "msgid \"セーブしない\"\nmsgstr \"Nicht speichern\"\n"
                     "msgid \"%06dpts\"\nmsgstr \"%d Pkt.\"\n"  // flags and width may differ
                     "msgid \"ページ\\n二行目\"\nmsgstr \"\"\n\"Seite\\n\"\n\"zweite Zeile\"\n",
         nullptr},
        {"missing", "msgid \"セーブしない\"\nmsgstr \"Nicht speichern\"\n"
                    "msgid \"%06dpts\"\nmsgstr \"%06d Pkt.\"\n",
         "no translation of \"ページ...\""},
        {"empty", "msgid \"セーブしない\"\nmsgstr \"\"\nmsgid \"%06dpts\"\nmsgstr \"%06d\"\n"
                  "msgid \"ページ\\n二行目\"\nmsgstr \"a\\nb\"\n",
         "empty translation"},
        {"fuzzy", "#, fuzzy\nmsgid \"セーブしない\"\nmsgstr \"Nein\"\nmsgid \"%06dpts\"\nmsgstr \"%06d\"\n"
                  "msgid \"ページ\\n二行目\"\nmsgstr \"a\\nb\"\n",
         "fuzzy translation"},
        {"other conversion", "msgid \"セーブしない\"\nmsgstr \"Nein\"\nmsgid \"%06dpts\"\nmsgstr \"%s Pkt.\"\n"
                             "msgid \"ページ\\n二行目\"\nmsgstr \"a\\nb\"\n",
         "conversions differ"},
        {"extra conversion", "msgid \"セーブしない\"\nmsgstr \"Nein %d\"\nmsgid \"%06dpts\"\nmsgstr \"%06d\"\n"
                             "msgid \"ページ\\n二行目\"\nmsgstr \"a\\nb\"\n",
         "conversions differ"},
        {"lines", "msgid \"セーブしない\"\nmsgstr \"Nein\"\nmsgid \"%06dpts\"\nmsgstr \"%06d\"\n"
                  "msgid \"ページ\\n二行目\"\nmsgstr \"a b\"\n",
         "not as many lines"},
    };
    for (const Case& c : cases) {
        Compiled result = compile_catalog(sources, c.po);
        if (!c.complaint) {
            EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
            EXPECT_NE(result.out.find("\"Seite\\nzweite Zeile\""), std::string::npos) << result.out;
            EXPECT_NE(result.out.find("{\"de\", texts_de}"), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.status, 1) << c.name;
            EXPECT_NE(result.err.find(c.complaint), std::string::npos) << c.name << ": " << result.err;
            EXPECT_NE(result.err.find("de.po"), std::string::npos) << c.name << ": " << result.err;
            EXPECT_EQ(result.out, "") << c.name << ": nothing is written";
        }
    }
}

}  // namespace
