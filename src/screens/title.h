// The title: the one-time intro and the main menu.
#pragma once

extern int title_frame;      // frames on the title since start-up, never reset
extern int title_intro_skippable;  // 1 once the intro has been seen (the save folder has a score file): a confirm key skips it
extern int title_choice;     // highlighted menu item, 1..4, kept across visits
extern int title_quad_x[4];  // corners of the tumbling picture this intro frame
extern int title_quad_y[4];

// At start-up: the intro plays from its first frame.
void start_title(void);
// The title scene's frame.
void title_screen(void);
