// The stick's dead zone and hysteresis.
#include "platform/pad_stick.h"

int stick_direction(int previous, int value)
{
    if (previous > 0 && value > STICK_RELEASE)
        return 1;
    if (previous < 0 && value < -STICK_RELEASE)
        return -1;
    if (value >= STICK_PUSH)
        return 1;
    if (value <= -STICK_PUSH)
        return -1;
    return 0;
}
