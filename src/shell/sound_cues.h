// What the game sounds like: rule events, scene changes and the scene's music mapped onto the
// sound table, and the M key with its note.
#pragma once

// After the rule steps of a game frame (live and playback): a sound for each event
// the rules reported this frame.
void play_rule_event_sounds(void);

// Once a pass after the scene's screen ran (`scene_before` is the scene it
// ran): M mutes or unmutes, a change of scene sounds, the music follows the scene, and the
// mute note is drawn over the frame while it shows.
void update_sound_after_scene(int scene_before);
