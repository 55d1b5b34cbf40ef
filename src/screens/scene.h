// What every screen reads and writes: the scene the next pass runs and the key hold counters.
#pragma once

enum {
    SCENE_TITLE = 0,
    SCENE_PLAY = 1,
    SCENE_RESULT = 2,
    SCENE_REPLAY = 3,
    SCENE_REPLAY_SELECT = 4,
    SCENE_HELP = 5,
    SCENE_PAUSE = 6,
    SCENE_HISTORY = 7,  // the history browser, reached from the replay selection
    SCENE_SETTINGS = 8,  // the settings, reached from the title menu
    SCENE_KEY_LIST = 9,  // every key of the game, reached from the settings
    SCENE_QUIT = 13,
};

// DirectInput scan codes of the keys the game reads.
enum {
    KEY_ESCAPE = 0x01,
    KEY_TAB = 0x0F,
    KEY_Q = 0x10,
    KEY_ENTER = 0x1C,
    KEY_LEFT_SHIFT = 0x2A,
    KEY_Z = 0x2C,
    KEY_X = 0x2D,
    KEY_M = 0x32,
    KEY_COMMA = 0x33,
    KEY_PERIOD = 0x34,
    KEY_RIGHT_SHIFT = 0x36,
    KEY_LEFT_ALT = 0x38,
    KEY_SPACE = 0x39,
    KEY_KEYPAD_ENTER = 0x9C,
    KEY_RIGHT_ALT = 0xB8,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
};

extern int scene;          // the screen the next pass runs; written only by whatever leaves a screen
extern int key_hold[256];  // frames each key has been down, counting this one; 0 when up

// A key is pressed this frame when its counter is exactly 1.
inline bool key_pressed(int code) { return key_hold[code] == 1; }
