// The title screen: the tumbling-picture intro once per run, then the main menu.
#include "screens/title.h"

#include "platform/i_system.h"
#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/random.h"
#include "puzzle/game.h"
#include "save/score_file.h"
#include "screens/help.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/menu.h"
#include "screens/result.h"
#include "screens/assets.h"
#include "screens/daily_entry.h"
#include "screens/race.h"
#include "screens/scene.h"
#include "screens/sounds.h"

#include <climits>
#include <cmath>

int title_frame;
int title_choice = 1;
int title_quad_x[4];
int title_quad_y[4];

// The intro runs frames 1..300, then the screen stays black until the menu at frame 331.
enum { INTRO_LAST_FRAME = 300, BLACK_LAST_FRAME = 330 };

// The tumbling picture turns through PI_APPROX every 135 frames about the screen's centre.
static const double PI_APPROX = 3.141592;
static const double TILT = 0.785398;
static const double HALF_TURN_FRAMES = 135, QUAD_CENTRE_X = 320, QUAD_CENTRE_Y = 240, QUAD_SIZE = 250;

// The shaking picture fades in over frames 36..79 while it shakes, then stands still.
enum { SHAKE_END_FRAME = 80, SHAKE_FADE_START = 35, SHAKE_FADE_FRAMES = 45, SHAKE_RANGE = 20 };
enum { SHAKE_X = 310, SHAKE_Y = 230, SHAKE_REST = 10 };

// Fades from black over the first 30 frames and to black over the last 30.
enum { FADE_FRAMES = 30, FADE_OUT_START = INTRO_LAST_FRAME - FADE_FRAMES, OPAQUE = 255 };

enum { WHITE = 0xFFFFFF, BLACK = 0x000000 };
enum { NAME_COLOR = 0xFFAA00, VERSION_X = 400, VERSION_Y = 80, HI_SCORE_X = 30, HI_SCORE_Y = 430 };

enum { ITEM_GAME_START = 1, ITEM_REPLAY = 2, ITEM_HELP = 3, ITEM_EXIT = 4 };

// The way to the settings, under the items, the way the replay selection shows its history.
enum { SETTINGS_LINE_X = 400, SETTINGS_LINE_Y = 440 };
static const char settings_line[] = TR_MARK("settings {right}");  // a hint text: the key the player has

namespace {
struct TitleItem {
    const char* label;
    int x, y;
};
}  // namespace
// Item k of the menu is row k - 1.
static const TitleItem title_items[MENU_ITEM_COUNT] = {
    {TR_MARK("Game Start"), 400, 240},
    {TR_MARK("Replay"), 400, 290},
    {TR_MARK("Help"), 400, 340},
    {TR_MARK("Exit"), 400, 390},
};

// Corners 0..3 of the tumbling picture in intro frame `frame`, truncated toward zero.
static void place_title_quad(int frame)
{
    double angle = frame * PI_APPROX / HALF_TURN_FRAMES;
    double s = std::sin(angle), c = std::cos(angle);
    double a = std::sin(TILT), b = std::cos(TILT);
    double p = (a * s * b - a * c) * QUAD_SIZE;
    double r = (-s * a - c * a * b) * QUAD_SIZE;
    double g = c * (b * QUAD_SIZE);
    double h = s * (b * QUAD_SIZE);
    double xs[4] = {QUAD_CENTRE_X - (p + r), QUAD_CENTRE_X + (r - p), QUAD_CENTRE_X + (p + r), QUAD_CENTRE_X + (p - r)};
    double ys[4] = {QUAD_CENTRE_Y + (h - g), QUAD_CENTRE_Y + (g + h), QUAD_CENTRE_Y + (g - h), QUAD_CENTRE_Y - (g + h)};
    for (int k = 0; k < 4; k++) {
        title_quad_x[k] = static_cast<int>(xs[k]);
        title_quad_y[k] = static_cast<int>(ys[k]);
    }
}

static void draw_tumbling_picture(int frame)
{
    place_title_quad(frame);
    i_draw_image_quad(title_quad_x[0], title_quad_y[0], title_quad_x[1], title_quad_y[1], title_quad_x[2],
                      title_quad_y[2], title_quad_x[3], title_quad_y[3], title_image1, IMAGE_OPAQUE);
}

// Up to frame 79 the picture fades in and jumps about, two random draws a frame even while it
// is still invisible; then it stands still.
static void draw_shaking_picture(int frame)
{
    int dx = SHAKE_REST, dy = SHAKE_REST;
    if (frame < SHAKE_END_FRAME) {
        int opacity = (frame - SHAKE_FADE_START) * OPAQUE / SHAKE_FADE_FRAMES;
        i_set_blend(BLEND_ALPHA, opacity < 0 ? 0 : opacity);
        dy = random_up_to(SHAKE_RANGE);
        dx = random_up_to(SHAKE_RANGE);
    }
    i_draw_image_rotated(SHAKE_X + dx, SHAKE_Y + dy, 1.0, 0.0, title_image2, IMAGE_TRANSPARENT);
    i_set_blend(BLEND_NONE, 0);
}

static void draw_black_veil(int opacity)
{
    i_set_blend(BLEND_ALPHA, opacity);
    i_draw_box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, BLACK, BOX_FILLED);
    i_set_blend(BLEND_NONE, 0);
}

static void intro_frame(int frame)
{
    i_set_blend(BLEND_NONE, 0);
    i_draw_box(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, WHITE, BOX_FILLED);
    draw_tumbling_picture(frame);
    draw_shaking_picture(frame);
    if (frame < FADE_FRAMES)
        draw_black_veil((FADE_FRAMES - frame) * OPAQUE / FADE_FRAMES);
    if (frame > FADE_OUT_START)
        draw_black_veil(frame < INTRO_LAST_FRAME ? (frame - FADE_OUT_START) * OPAQUE / FADE_FRAMES : OPAQUE);
}

static void draw_menu(void)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    i_draw_font_text(0, 0, NAME_COLOR, font_banner, BLACK, "Vireel");
    i_draw_font_text(VERSION_X, VERSION_Y, WHITE, font_figures, BLACK, "Ver " VIREEL_TITLE_VERSION);
    for (int k = 0; k < MENU_ITEM_COUNT; k++) {
        int selected = title_choice == k + 1;
        const TitleItem& item = title_items[k];
        i_draw_font_text(item.x, item.y, menu_color(selected), menu_font(selected), MENU_EDGE_COLOR, tr(item.label));
    }
    i_draw_textf(HI_SCORE_X, HI_SCORE_Y, WHITE, tr("HI SCORE･･･%dpts"), hi_score);
    char line[HINT_TEXT_MAX];
    hint_text(tr(settings_line), line, sizeof line);
    i_draw_font_text(SETTINGS_LINE_X, SETTINGS_LINE_Y, MENU_COLOR, font_small, MENU_EDGE_COLOR, line);
}

static void confirm_title_choice(void)
{
    play_sound(SOUND_MENU_CONFIRM);
    switch (title_choice) {
    case ITEM_GAME_START:
        scene = SCENE_PLAY;  // set before the game is dealt
        new_live_game(i_clock_ms());
        break;
    case ITEM_REPLAY:
        scene = SCENE_REPLAY_SELECT;
        break;
    case ITEM_HELP:
        scene = SCENE_HELP;
        help_tick = 0;
        help_page = 0;
        break;
    case ITEM_EXIT:  // a page is left, not quit: the title starts again
        if (i_in_browser())
            start_title();
        else
            scene = SCENE_QUIT;
        break;
    }
}

// The highlight drawn is the one from before this frame's keys.
static void menu_frame(void)
{
    if (title_choice < 1 || title_choice > MENU_ITEM_COUNT)
        title_choice = 1;
    draw_menu();
    draw_kept_note();
    move_menu_choice(&title_choice);
    if (menu_confirm_pressed()) {
        confirm_title_choice();
    } else if (key_pressed(KEY_RIGHT) || key_pressed(KEY_TAB)) {  // keys the menu has no use for
        play_sound(SOUND_MENU_CONFIRM);
        scene = SCENE_SETTINGS;
    }
}

void start_title(void) { title_frame = 0; }

int title_intro_skippable;

void title_screen(void)
{
    // The count never wraps, so the intro plays once however long the game stays open.
    if (title_frame < INT_MAX)
        title_frame++;
    // The confirm key that skips is held by the time the menu shows, so it chooses nothing there.
    if (title_intro_skippable && title_frame <= BLACK_LAST_FRAME && menu_confirm_pressed())
        title_frame = BLACK_LAST_FRAME;
    if (title_frame <= INTRO_LAST_FRAME)
        intro_frame(title_frame);
    else if (title_frame > BLACK_LAST_FRAME)
        menu_frame();
    if (scene == SCENE_TITLE)
        daily_entry_frame(title_frame > BLACK_LAST_FRAME);
    else
        forget_daily_game();  // the player went elsewhere: a seed arriving later starts nothing
    race_entry_frame(title_frame > BLACK_LAST_FRAME);
    if (title_frame == BLACK_LAST_FRAME + 1)
        play_sound(SOUND_LOGO_LAND);  // the name and the menu arrive
}
