// make_screens: every screen of the game drawn on the headless platform, written as PNG pictures
// at twice the frame's size (the README's and docs/screens/ pictures).
//
// usage: make_screens [--lang CODE] OUT_FOLDER      (run from the repository: it reads Vireel_Data
// and tests/golden; the game's files go to a scratch folder that is removed at the end)
#include "screen_tour.h"

#include "platform/i_video.h"
#include "save/save_folder.h"
#include "screens/language.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

enum { PICTURE_SCALE = 2 };

static std::string out_folder;

// The back buffer, each pixel drawn PICTURE_SCALE x PICTURE_SCALE, into OUT_FOLDER/NAME.png.
static void shoot(const char* name)
{
    const unsigned* frame = i_screen_pixels();
    int w = int{SCREEN_WIDTH} * PICTURE_SCALE, h = int{SCREEN_HEIGHT} * PICTURE_SCALE;
    std::vector<unsigned> big(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            big[static_cast<size_t>(y) * w + x] = frame[(y / PICTURE_SCALE) * SCREEN_WIDTH + x / PICTURE_SCALE] | 0xFF000000u;
    std::string path = out_folder + "/" + name + ".png";
    if (i_write_png(path.c_str(), w, h, big.data()) != 0) {
        std::fprintf(stderr, "make_screens: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

int main(int argc, char** argv)
{
    const char* language = nullptr;
    int at = 1;
    if (argc == 4 && std::strcmp(argv[1], "--lang") == 0) {
        language = argv[2];
        at = 3;
    }
    if (at != argc - 1 || (language && language_of_code(language) < 0)) {
        std::fprintf(stderr, "usage: make_screens [--lang CODE] OUT_FOLDER\n");
        return 2;
    }
    out_folder = argv[at];
    fs::create_directories(out_folder);
    fs::path scratch = fs::temp_directory_path() / ("vireel-screens-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    set_save_folder(scratch.c_str());
    if (game_start() != 0)
        return 1;
    use_language(language ? language_of_code(language) : language_of_code("en"));
    tour_screens("tests/golden", shoot);
    game_shutdown();
    fs::remove_all(scratch);
    return 0;
}
