// Fetching a ghost's replay by URL without holding up a frame, and starting its race on the title.
#include "shell/ghost_fetch.h"

#include "platform/i_net.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "screens/race.h"
#include "screens/scene.h"

#include <cstdio>
#include <cstring>

enum { HTTP_OK = 200 };

static int fetch_handle = -1;
static char fetch_url[NET_URL_MAX];
static unsigned char fetched[REPLAY_FILE_BYTES];
static int fetched_size;  // > 0 once a replay arrived, until its race starts

int ghost_fetch_waiting(void) { return fetch_handle >= 0 || fetched_size > 0; }

int is_ghost_url(const char* value)
{
    return std::strncmp(value, "http://", 7) == 0 || std::strncmp(value, "https://", 8) == 0;
}

int fetch_ghost(const char* url)
{
    if (fetch_handle >= 0)
        i_net_finish(fetch_handle);
    fetched_size = 0;
    std::snprintf(fetch_url, sizeof fetch_url, "%s", url);
    fetch_handle = i_net_start("GET", url, nullptr, 0, nullptr, 0);
    if (fetch_handle < 0) {
        std::fprintf(stderr, "vireel: %s: cannot race this replay: the request could not start\n", url);
        return -1;
    }
    return 0;
}

// The answer: a replay file's bytes (a short one plays as far as it goes), or why not.
static void take_answer(int outcome, int status)
{
    int count = outcome == NET_ANSWERED ? i_net_answer(fetch_handle, fetched, sizeof fetched) : 0;
    i_net_finish(fetch_handle);
    fetch_handle = -1;
    if (outcome != NET_ANSWERED)
        std::fprintf(stderr, "vireel: %s: cannot race this replay: no answer\n", fetch_url);
    else if (status != HTTP_OK || count <= 0)
        std::fprintf(stderr, "vireel: %s: cannot race this replay: HTTP %d\n", fetch_url, status);
    else
        fetched_size = count;
}

void ghost_fetch_pass(void)
{
    if (fetch_handle >= 0) {
        int status = 0;
        int outcome = i_net_poll(fetch_handle, &status);
        if (outcome != NET_PENDING)
            take_answer(outcome, status);
    }
    if (fetched_size <= 0 || scene != SCENE_TITLE)
        return;
    decode_replay(fetched, fetched_size);
    fetched_size = 0;
    if (race_loaded_replay() != 0)
        std::fprintf(stderr, "vireel: %s: cannot race this replay: it never ends\n", fetch_url);
}
