// The glyph atlas builder: it fails the build on a character no font can draw, finds the strings
// in code and translations (not in comments), and its atlas draws as SDL_ttf does.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

#ifdef VIREEL_MAKE_GLYPH_ATLAS

struct BuilderRun {
    int status;
    std::string output;  // stdout and stderr together
};

// Runs the builder in the scratch folder with `arguments`, writing its atlas there.
BuilderRun make_atlas(const std::string& arguments)
{
    std::string command = std::string(VIREEL_MAKE_GLYPH_ATLAS) + " --out atlas.cpp " + arguments + " 2>&1";
    BuilderRun run = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// U+1F3AE (a video game emoji): in neither the brush face nor the gothic.
const char NO_GLYPH[] = "\xF0\x9F\x8E\xAE";

TEST(GlyphAtlas, ACharacterNoFontHasFailsTheBuildAndSaysWhereItIs)
{
    enter_scratch_dir(false);
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        int status;
        std::string said;  // part of the message, "" when it must succeed
    };
    const Case cases[] = {
        {"in a string literal", "menu.cpp", std::string("// menu\nconst char* items[] = {\"Start\",\n  \"Play ") + NO_GLYPH + "\"};\n",
         1, "menu.cpp:3: no font has a glyph for U+1F3AE"},
        {"escaped in a string literal", "escaped.cpp", "const char* s = \"\\U0001F3AE\";\n", 1, "escaped.cpp:1: no font has a glyph for U+1F3AE"},
        {"after a quote character literal", "quote.cpp", std::string("char q = '\"'; const char* s = \"") + NO_GLYPH + "\";\n", 1,
         "quote.cpp:1: no font"},
        {"in a translation's continuation line", "ja.po",
         std::string("msgid \"Start\"\nmsgstr \"\"\n\"\xE3\x82\xB9\xE3\x82\xBF\xE3\x83\xBC\xE3\x83\x88") + NO_GLYPH + "\"\n", 1,
         "ja.po:2: no font has a glyph for U+1F3AE"},
        {"only in comments", "comments.cpp", std::string("// \"") + NO_GLYPH + "\"\n/* \"" + NO_GLYPH + "\" */\nconst char* s = \"ok\";\n", 0, ""},
        {"only in a translation's msgid", "en.po", std::string("msgid \"") + NO_GLYPH + "\"\nmsgstr \"Start\"\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(c.file, c.text);
        std::string file = c.file;
        bool po = file.size() > 3 && file.compare(file.size() - 3, 3, ".po") == 0;
        std::remove("atlas.cpp");
        BuilderRun run = make_atlas((po ? "--po " : "") + file);
        EXPECT_EQ(run.status, c.status) << run.output;
        if (!c.said.empty()) {
            EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        }
        std::ifstream atlas("atlas.cpp");
        EXPECT_EQ(atlas.good(), c.status == 0) << "an atlas is written only when it is complete";
    }
}

TEST(GlyphAtlas, ABadCommandLineIsRefused)
{
    enter_scratch_dir(false);
    for (const char* arguments : {"--po", "--unknown x.cpp", "--characters"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(make_atlas(arguments).status, 2);
    }
    EXPECT_EQ(make_atlas("missing.cpp").status, 1);
}

// Every ordered pair of printable ASCII characters, in lines short enough for the banner font:
// drawn glyph by glyph from the atlas, each line must match SDL_ttf's rendering of it whole.
TEST(GlyphAtlas, EveryAsciiPairDrawsAsSdlTtfDrawsIt)
{
    enter_scratch_dir(false);
    std::string arguments;
    for (char first = ' '; first <= '~'; first++) {
        std::string line;
        for (char second = ' '; second <= '~'; second++) {
            line += first;
            line += second;
            if (line.size() >= 24 || second == '~') {
                std::string quoted = "'";
                for (char c : line)
                    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
                arguments += " --characters " + quoted + "'";
                line.clear();
            }
        }
    }
    BuilderRun run = make_atlas(arguments);
    EXPECT_EQ(run.status, 0) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find("3800 drawings as SDL_ttf draws them"), std::string::npos) << run.output.substr(0, 2000);
}

#else

TEST(GlyphAtlas, NotBuiltHere) { GTEST_SKIP() << "a cross build uses an atlas made elsewhere"; }

#endif

}  // namespace
