// The game's keys: each key's scan code and its name in settings.ini, one row a key.
#pragma once

enum { KEY_COUNT = 256 };  // scan codes run 0..255

// Every key of a full-size keyboard (ISO and Japanese extras and the media keys included): the
// constant the game uses, its DirectInput scan code (the index of the key arrays), and
// the name settings.ini writes for it, or nullptr for a key a player may not choose (F11 is the
// full-screen key). The back ends map their own key identifiers onto these constants.
#define GAME_KEYS(X) \
    X(KEY_ESCAPE, 0x01, "Escape")              \
    X(KEY_1, 0x02, "1")                        \
    X(KEY_2, 0x03, "2")                        \
    X(KEY_3, 0x04, "3")                        \
    X(KEY_4, 0x05, "4")                        \
    X(KEY_5, 0x06, "5")                        \
    X(KEY_6, 0x07, "6")                        \
    X(KEY_7, 0x08, "7")                        \
    X(KEY_8, 0x09, "8")                        \
    X(KEY_9, 0x0A, "9")                        \
    X(KEY_0, 0x0B, "0")                        \
    X(KEY_MINUS, 0x0C, "Minus")                \
    X(KEY_EQUALS, 0x0D, "Equals")              \
    X(KEY_BACKSPACE, 0x0E, "Backspace")        \
    X(KEY_TAB, 0x0F, "Tab")                    \
    X(KEY_Q, 0x10, "Q")                        \
    X(KEY_W, 0x11, "W")                        \
    X(KEY_E, 0x12, "E")                        \
    X(KEY_R, 0x13, "R")                        \
    X(KEY_T, 0x14, "T")                        \
    X(KEY_Y, 0x15, "Y")                        \
    X(KEY_U, 0x16, "U")                        \
    X(KEY_I, 0x17, "I")                        \
    X(KEY_O, 0x18, "O")                        \
    X(KEY_P, 0x19, "P")                        \
    X(KEY_LEFT_BRACKET, 0x1A, "LeftBracket")   \
    X(KEY_RIGHT_BRACKET, 0x1B, "RightBracket") \
    X(KEY_ENTER, 0x1C, "Enter")                \
    X(KEY_LEFT_CTRL, 0x1D, "LeftCtrl")         \
    X(KEY_A, 0x1E, "A")                        \
    X(KEY_S, 0x1F, "S")                        \
    X(KEY_D, 0x20, "D")                        \
    X(KEY_F, 0x21, "F")                        \
    X(KEY_G, 0x22, "G")                        \
    X(KEY_H, 0x23, "H")                        \
    X(KEY_J, 0x24, "J")                        \
    X(KEY_K, 0x25, "K")                        \
    X(KEY_L, 0x26, "L")                        \
    X(KEY_SEMICOLON, 0x27, "Semicolon")        \
    X(KEY_APOSTROPHE, 0x28, "Apostrophe")      \
    X(KEY_GRAVE, 0x29, "Grave")                \
    X(KEY_LEFT_SHIFT, 0x2A, "LeftShift")       \
    X(KEY_BACKSLASH, 0x2B, "Backslash")        \
    X(KEY_Z, 0x2C, "Z")                        \
    X(KEY_X, 0x2D, "X")                        \
    X(KEY_C, 0x2E, "C")                        \
    X(KEY_V, 0x2F, "V")                        \
    X(KEY_B, 0x30, "B")                        \
    X(KEY_N, 0x31, "N")                        \
    X(KEY_M, 0x32, "M")                        \
    X(KEY_COMMA, 0x33, "Comma")                \
    X(KEY_PERIOD, 0x34, "Period")              \
    X(KEY_SLASH, 0x35, "Slash")                \
    X(KEY_RIGHT_SHIFT, 0x36, "RightShift")     \
    X(KEY_KEYPAD_MULTIPLY, 0x37, nullptr)      \
    X(KEY_LEFT_ALT, 0x38, "LeftAlt")           \
    X(KEY_SPACE, 0x39, "Space")                \
    X(KEY_CAPS_LOCK, 0x3A, nullptr)            \
    X(KEY_F1, 0x3B, "F1")                      \
    X(KEY_F2, 0x3C, "F2")                      \
    X(KEY_F3, 0x3D, "F3")                      \
    X(KEY_F4, 0x3E, "F4")                      \
    X(KEY_F5, 0x3F, "F5")                      \
    X(KEY_F6, 0x40, "F6")                      \
    X(KEY_F7, 0x41, "F7")                      \
    X(KEY_F8, 0x42, "F8")                      \
    X(KEY_F9, 0x43, "F9")                      \
    X(KEY_F10, 0x44, "F10")                    \
    X(KEY_NUM_LOCK, 0x45, nullptr)             \
    X(KEY_SCROLL_LOCK, 0x46, nullptr)          \
    X(KEY_KEYPAD_7, 0x47, "Keypad7")           \
    X(KEY_KEYPAD_8, 0x48, "Keypad8")           \
    X(KEY_KEYPAD_9, 0x49, "Keypad9")           \
    X(KEY_KEYPAD_MINUS, 0x4A, nullptr)         \
    X(KEY_KEYPAD_4, 0x4B, "Keypad4")           \
    X(KEY_KEYPAD_5, 0x4C, "Keypad5")           \
    X(KEY_KEYPAD_6, 0x4D, "Keypad6")           \
    X(KEY_KEYPAD_PLUS, 0x4E, nullptr)          \
    X(KEY_KEYPAD_1, 0x4F, "Keypad1")           \
    X(KEY_KEYPAD_2, 0x50, "Keypad2")           \
    X(KEY_KEYPAD_3, 0x51, "Keypad3")           \
    X(KEY_KEYPAD_0, 0x52, "Keypad0")           \
    X(KEY_KEYPAD_PERIOD, 0x53, nullptr)        \
    X(KEY_ISO_BACKSLASH, 0x56, nullptr)        \
    X(KEY_F11, 0x57, nullptr)                  \
    X(KEY_F12, 0x58, "F12")                    \
    X(KEY_F13, 0x64, nullptr)                  \
    X(KEY_F14, 0x65, nullptr)                  \
    X(KEY_F15, 0x66, nullptr)                  \
    X(KEY_KANA, 0x70, nullptr)                 \
    X(KEY_RO, 0x73, nullptr)                   \
    X(KEY_CONVERT, 0x79, nullptr)              \
    X(KEY_NO_CONVERT, 0x7B, nullptr)           \
    X(KEY_YEN, 0x7D, nullptr)                  \
    X(KEY_KEYPAD_EQUALS, 0x8D, nullptr)        \
    X(KEY_PREVIOUS_TRACK, 0x90, nullptr)       \
    X(KEY_STOP, 0x95, nullptr)                 \
    X(KEY_NEXT_TRACK, 0x99, nullptr)           \
    X(KEY_KEYPAD_ENTER, 0x9C, "KeypadEnter")   \
    X(KEY_RIGHT_CTRL, 0x9D, "RightCtrl")       \
    X(KEY_MUTE, 0xA0, nullptr)                 \
    X(KEY_CALCULATOR, 0xA1, nullptr)           \
    X(KEY_PLAY_PAUSE, 0xA2, nullptr)           \
    X(KEY_MEDIA_STOP, 0xA4, nullptr)           \
    X(KEY_VOLUME_DOWN, 0xAE, nullptr)          \
    X(KEY_VOLUME_UP, 0xB0, nullptr)            \
    X(KEY_WEB_HOME, 0xB2, nullptr)             \
    X(KEY_KEYPAD_COMMA, 0xB3, nullptr)         \
    X(KEY_KEYPAD_DIVIDE, 0xB5, nullptr)        \
    X(KEY_PRINT_SCREEN, 0xB7, nullptr)         \
    X(KEY_RIGHT_ALT, 0xB8, "RightAlt")         \
    X(KEY_PAUSE, 0xC5, nullptr)                \
    X(KEY_HOME, 0xC7, "Home")                  \
    X(KEY_UP, 0xC8, "Up")                      \
    X(KEY_PAGE_UP, 0xC9, "PageUp")             \
    X(KEY_LEFT, 0xCB, "Left")                  \
    X(KEY_RIGHT, 0xCD, "Right")                \
    X(KEY_END, 0xCF, "End")                    \
    X(KEY_DOWN, 0xD0, "Down")                  \
    X(KEY_PAGE_DOWN, 0xD1, "PageDown")         \
    X(KEY_INSERT, 0xD2, "Insert")              \
    X(KEY_DELETE, 0xD3, "Delete")              \
    X(KEY_LEFT_WINDOWS, 0xDB, nullptr)         \
    X(KEY_RIGHT_WINDOWS, 0xDC, nullptr)        \
    X(KEY_MENU, 0xDD, nullptr)                 \
    X(KEY_POWER, 0xDE, nullptr)                \
    X(KEY_SLEEP, 0xDF, nullptr)                \
    X(KEY_WEB_SEARCH, 0xE5, nullptr)           \
    X(KEY_WEB_FAVORITES, 0xE6, nullptr)        \
    X(KEY_WEB_REFRESH, 0xE7, nullptr)          \
    X(KEY_WEB_STOP, 0xE8, nullptr)             \
    X(KEY_WEB_FORWARD, 0xE9, nullptr)          \
    X(KEY_WEB_BACK, 0xEA, nullptr)             \
    X(KEY_MY_COMPUTER, 0xEB, nullptr)          \
    X(KEY_MAIL, 0xEC, nullptr)                 \
    X(KEY_MEDIA_SELECT, 0xED, nullptr)

#define GAME_KEY_CONSTANT(constant, code, name) constant = code,
enum { GAME_KEYS(GAME_KEY_CONSTANT) };
#undef GAME_KEY_CONSTANT

// Called when settings.ini is read: the scan code of a key name (any case), or -1 for a name no
// key a player may choose has.
int key_code_of_name(const char* name);
// Called when settings.ini is written and by the settings screens: the name of a scan code, or
// nullptr for a key a player may not choose.
const char* key_name_of_code(int code);
