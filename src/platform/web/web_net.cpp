// HTTP for the browser: the page's fetch, started and polled like the desktop's worker, never waited on.
#include "platform/i_net.h"

#include <emscripten.h>

#include <cstring>
#include <unistd.h>

// No request outlives this, as on the desktop: a server that stops answering cannot keep a slot forever.
enum { REQUEST_TIMEOUT_MS = 20000 };

// The page keeps each slot's request in Module.vireelNet: its state (0 under way, 1 answered,
// -1 failed), status and answer bytes. The body is copied out of the game's memory before fetch
// starts, so the caller may reuse its buffer.
EM_JS(void, js_net_start, (int slot, const char* method, const char* url, const char* headers, const unsigned char* body, int size, int timeout_ms), {
    var net = Module.vireelNet || (Module.vireelNet = []);
    var entry = {state: 0, status: 0, answer: null};
    var limit = new AbortController();
    net[slot] = entry;
    var init = {method: UTF8ToString(method), headers: {}, cache: "no-store", signal: limit.signal};
    UTF8ToString(headers).split("\n").forEach(function(line) {
        var colon = line.indexOf(":");
        if (colon > 0)
            init.headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
    });
    if (size > 0)
        init.body = HEAPU8.slice(body, body + size);
    var timer = setTimeout(function() { limit.abort(); }, timeout_ms);
    fetch(UTF8ToString(url), init).then(function(response) {
        return response.arrayBuffer().then(function(bytes) {
            entry.status = response.status;
            entry.answer = new Uint8Array(bytes);
            entry.state = 1;
        });
    }).catch(function() {
        entry.state = -1;
    }).finally(function() {
        clearTimeout(timer);
    });
});
EM_JS(int, js_net_state, (int slot), { var e = Module.vireelNet && Module.vireelNet[slot]; return e ? e.state : -1; });
EM_JS(int, js_net_status, (int slot), { var e = Module.vireelNet && Module.vireelNet[slot]; return e ? e.status : 0; });
EM_JS(int, js_net_answer, (int slot, unsigned char* out, int size), {
    var e = Module.vireelNet && Module.vireelNet[slot];
    if (!e || e.state !== 1)
        return 0;
    var count = Math.min(size, e.answer.length);
    HEAPU8.set(e.answer.subarray(0, count), out);
    return count;
});
// A request let go while under way finishes on its own, as on the desktop (a game sent is still
// sent); its answer lands in an entry no slot holds any more.
EM_JS(void, js_net_drop, (int slot), { if (Module.vireelNet) Module.vireelNet[slot] = null; });

namespace {
int slot_busy[NET_SLOTS];  // 1 while a slot's request belongs to a caller
int requests_started;
char header_lines[NET_HEADERS * NET_HEADER_MAX + 1];  // the headers, each ended by a newline
}  // namespace

enum { METHOD_MAX = 8 };

static bool fits(const char* text, int size) { return text && std::strlen(text) < static_cast<size_t>(size); }

static int free_slot(void)
{
    for (int slot = 0; slot < NET_SLOTS; slot++)
        if (!slot_busy[slot])
            return slot;
    return -1;
}

// A header holding a newline would split into two on the page's side: refused like one too long.
static int join_headers(const char* const* headers, int header_count)
{
    header_lines[0] = '\0';
    for (int k = 0; k < header_count; k++) {
        if (!fits(headers[k], NET_HEADER_MAX) || std::strpbrk(headers[k], "\r\n"))
            return -1;
        std::strcat(header_lines, headers[k]);
        std::strcat(header_lines, "\n");
    }
    return 0;
}

int i_net_start(const char* method, const char* url, const char* const* headers, int header_count,
                const unsigned char* body, int body_size)
{
    int slot = free_slot();
    if (slot < 0 || !fits(method, METHOD_MAX) || !fits(url, NET_URL_MAX) || header_count < 0 ||
        header_count > NET_HEADERS || body_size < 0 || body_size > NET_SEND_MAX)
        return -1;
    if (join_headers(headers, header_count) != 0)
        return -1;
    slot_busy[slot] = 1;
    requests_started++;
    js_net_start(slot, method, url, header_lines, body, body_size, REQUEST_TIMEOUT_MS);
    return slot;
}

// The page's files live in memory (copied to IndexedDB in the background), so reading one here
// is a copy, never a wait on a disk; fetch takes its own copy of the bytes at once.
int i_net_start_file(const char* method, const char* url, const char* const* headers, int header_count, int fd)
{
    static unsigned char body[NET_SEND_MAX];
    if (fd < 0)
        return -1;
    ssize_t count = read(fd, body, sizeof body);  // the browser's files are in memory: nothing waits
    close(fd);
    if (count < 0)
        return -1;
    return i_net_start(method, url, headers, header_count, body, static_cast<int>(count));
}

int i_net_poll(int handle, int* status)
{
    *status = 0;
    if (handle < 0 || handle >= NET_SLOTS || !slot_busy[handle])
        return NET_FAILED;
    int state = js_net_state(handle);
    if (state == 1) {
        *status = js_net_status(handle);
        return NET_ANSWERED;
    }
    return state == 0 ? NET_PENDING : NET_FAILED;
}

int i_net_answer(int handle, unsigned char* out, int size)
{
    if (handle < 0 || handle >= NET_SLOTS || !slot_busy[handle] || size <= 0)
        return 0;
    int cap = size < NET_ANSWER_MAX ? size : NET_ANSWER_MAX;
    return js_net_answer(handle, out, cap);
}

void i_net_finish(int handle)
{
    if (handle < 0 || handle >= NET_SLOTS)
        return;
    slot_busy[handle] = 0;
    js_net_drop(handle);
}

int i_net_requests_started(void) { return requests_started; }
