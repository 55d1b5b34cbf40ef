// A pad's analogue stick read as a D-pad: a dead zone and hysteresis, so one push is one press.
#pragma once

enum { STICK_PUSH = 16384, STICK_RELEASE = 8192 };  // of the axis range -32768..32767

// On every move of a stick axis: the direction the axis now stands for
// (-1, 0 or 1) given the one it stood for before and its new value. A push counts beyond half
// the range and ends only when the stick comes back inside a quarter of it, so a stick resting
// near the edge of the dead zone does not press again and again.
int stick_direction(int previous, int value);
