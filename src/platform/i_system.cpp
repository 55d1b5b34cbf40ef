// The start-up and shut-down steps every back end shares: the back buffer and the text renderer.
#include "platform/i_system.h"

#include "platform/i_text.h"
#include "platform/i_video.h"

void start_drawing(void)
{
    i_video_init();
    i_text_init();
}

void stop_drawing(void)
{
    i_text_shutdown();
    i_video_shutdown();
}
