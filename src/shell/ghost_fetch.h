// A ghost named by a URL (vireel --race URL): its replay fetched in the background, then raced.
#pragma once

// For a --race value that starts with http:// or https://: asks for the
// replay file at `url`. Returns 0, or -1 when the request cannot start (said on stderr).
int fetch_ghost(const char* url);
// 1 when `value` names a replay by URL rather than a file.
int is_ghost_url(const char* value);

// Once a pass: polls the request; once the replay has arrived, the race
// starts as soon as the title shows (at once when it does). A failure is said on stderr.
void ghost_fetch_pass(void);
// Tests: 1 while a request is under way (the replay's, or the look at today's board the title
// asks for) or its replay waits for the title.
int ghost_fetch_waiting(void);
