// One frame of a game or a playback: the rule steps in the game's order, with the points where the screen draws.
#pragma once

// What the frame is told of the keys: the LOG_* bits pressed this frame (a live game's moves and
// turns; a playback's controls take theirs from its log), and whether Escape and Z were pressed.
struct FrameInput {
    int presses;
    int escape;
    int z;
};

// The layers a frame draws, each at its point between the rule steps, so the picture shows the
// state the game had there: the countdown picture; the field after the board is resolved; the
// breaking pieces before a clear animation step; what goes on top (the banner and "TIME UP").
enum { DRAW_COUNTDOWN = 0, DRAW_FIELD = 1, DRAW_CLEAR = 2, DRAW_TOP = 3 };
typedef void (*FrameDrawer)(int layer);

// What became of the game in the frame.
enum { FRAME_GOES_ON = 0, FRAME_PAUSES = 1, FRAME_ENDS = 2 };

// The controls a frame runs when no clear animation runs: given the frame's presses, they act and
// return the LOG_* bits they performed (live_controls, or the playback's log entry).
typedef int (*FrameControls)(int presses);

// Called once per frame by the live game scene (with live_controls) and by the playback step
// (with its log's controls). `draw` is called at each layer's point, or nullptr to run the rules
// alone. Returns FRAME_ENDS on the frame Z is accepted after "TIME UP", else FRAME_PAUSES when
// Escape was pressed on a step taken on a full board, else FRAME_GOES_ON.
int game_frame(const FrameInput& input, FrameControls controls, FrameDrawer draw);
