// The replay selection: the slot list, wrapping, "back", and starting a playback from a slot.
#include "screens_support.h"

#include "puzzle/game.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/replay_select.h"
#include "screens/assets.h"
#include "screens/sounds.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const int YELLOW = 0xFFFF00;

// A replay file of the full size with the given seed, one logged Z at entry 5 and a score.
void write_slot_file(const char* name, int seed, int saved_score)
{
    unsigned char bytes[36008] = {};
    bytes[5] = 0x10;
    for (int i = 0; i < 4; i++) {
        bytes[36000 + i] = static_cast<unsigned char>(static_cast<unsigned>(seed) >> (8 * i));
        bytes[36004 + i] = static_cast<unsigned char>(static_cast<unsigned>(saved_score) >> (8 * i));
    }
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class ReplaySelect : public ScreenTest {
protected:
    void SetUp() override
    {
        for (const char* name : {"replay1.dat", "replay2.dat", "replay3.dat"})
            fs::remove(name);
        check_replay_slots();
        set_keys({});
        scene = SCENE_REPLAY_SELECT;
        replay_choice = 1;
        game_seed = 1234;
        std::memset(input_log, 0, sizeof input_log);
        input_log[7] = 0x04;
    }
    static void frame(void)
    {
        i_clear_screen();
        replay_select_screen();
    }
};

// Yellow pixels in the row of item k (1..4), item text and score text together.
int item_yellow(int item) { return count_color(30, 40 * item, SCREEN_WIDTH, 40 * item + 40, YELLOW); }

// Drawn before the keys, so a new selection shows from the next frame.
TEST_F(ReplaySelect, SelectionWrapsAndShowsFromTheNextFrame)
{
    set_keys({KEY_UP});
    frame();
    EXPECT_EQ(replay_choice, 4);
    EXPECT_GT(item_yellow(1), 0);
    EXPECT_EQ(item_yellow(4), 0);
    set_keys({});
    frame();
    EXPECT_GT(item_yellow(4), 0);
    EXPECT_EQ(item_yellow(1), 0);
    set_keys({KEY_DOWN});
    frame();
    EXPECT_EQ(replay_choice, 1);
    set_keys({KEY_UP, KEY_DOWN});
    frame();
    EXPECT_EQ(replay_choice, 1);
}

// A slot with a replay file shows the score file's score; one without shows "----", whatever
// the score file says.
TEST_F(ReplaySelect, SlotScoresShowOnlyForSlotsHoldingAReplay)
{
    write_slot_file("replay2.dat", 99, 777);
    check_replay_slots();
    for (int& slot_score : replay_scores)
        slot_score = 0;
    frame();
    std::vector<unsigned> zero = snapshot();
    replay_scores[1] = 4321;
    replay_scores[2] = 4321;
    frame();
    EXPECT_GT(count_differences(zero, snapshot(), 170, 80, SCREEN_WIDTH, 120), 0) << "slot 2 holds a replay";
    EXPECT_EQ(count_differences(zero, snapshot(), 170, 120, SCREEN_WIDTH, 160), 0) << "slot 3 shows ----";
    EXPECT_EQ(count_differences(zero, snapshot(), 170, 40, SCREEN_WIDTH, 80), 0);
}

TEST_F(ReplaySelect, BackReadsNothingAndReturnsToTheTitle)
{
    write_slot_file("replay1.dat", 99, 0);
    replay_choice = 4;
    set_keys({KEY_Z});
    frame();
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(game_seed, 1234);
    EXPECT_EQ(input_log[5], 0);
}

TEST_F(ReplaySelect, SlotLoadsItsFileAndStartsAPlayback)
{
    write_slot_file("replay2.dat", 99, 777);
    replay_choice = 2;
    set_keys({KEY_Z});
    frame();
    EXPECT_EQ(scene, SCENE_REPLAY);
    EXPECT_EQ(game_seed, 99);
    EXPECT_EQ(input_log[5], 0x10);
    EXPECT_EQ(input_log[7], 0);
    EXPECT_EQ(score, 0) << "the file's score is not the playback's";
    EXPECT_EQ(countdown, 180);
}

// An empty slot (no file, or an empty one) cannot be chosen: a short sound says no, and memory
// stays as it was.
TEST_F(ReplaySelect, AnEmptySlotIsRefusedWithASound)
{
    std::ofstream("replay1.dat").close();
    for (int slot : {1, 3}) {
        SCOPED_TRACE(slot);
        replay_choice = slot;
        null_reset_sound_log();
        set_keys({KEY_Z});
        frame();
        EXPECT_EQ(scene, SCENE_REPLAY_SELECT);
        EXPECT_EQ(game_seed, 1234);
        EXPECT_EQ(input_log[7], 0x04);
        ASSERT_EQ(null_sound_count(), 1);
        EXPECT_EQ(null_sound(0).id, SOUND_REFUSE);
    }
}

// Every confirm key plays a slot; X and Escape go back from any item, as "back" does.
TEST_F(ReplaySelect, ConfirmAndBackKeys)
{
    write_slot_file("replay2.dat", 99, 777);
    struct Case {
        int key, choice, scene;
    } cases[] = {
        {KEY_ENTER, 2, SCENE_REPLAY},  {KEY_KEYPAD_ENTER, 2, SCENE_REPLAY}, {KEY_SPACE, 2, SCENE_REPLAY},
        {KEY_ENTER, 4, SCENE_TITLE},   {KEY_X, 2, SCENE_TITLE},             {KEY_ESCAPE, 1, SCENE_TITLE},
    };
    for (const Case& c : cases) {
        scene = SCENE_REPLAY_SELECT;
        replay_choice = c.choice;
        set_keys({c.key});
        frame();
        EXPECT_EQ(scene, c.scene) << "key " << c.key << " on item " << c.choice;
    }
}

}  // namespace
