// HTTP over libcurl, loaded at the first request: each request runs on a worker thread of its own; the frame loop only reads an atomic state.
#include "platform/i_net.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

// A slot's life: FREE -> (game) SENDING -> (worker) ANSWERED or FAILED -> (game) FREE. A slot the
// game lets go while SENDING becomes DROPPED, and its worker frees it when done. Each field is
// written by one side only while the state says it owns the slot, so no lock is ever taken.
enum { SLOT_FREE, SLOT_SENDING, SLOT_ANSWERED, SLOT_FAILED, SLOT_DROPPED };

// No request outlives this: a server that stops answering cannot keep a slot forever.
enum { CONNECT_TIMEOUT_S = 5, REQUEST_TIMEOUT_S = 20 };

namespace {
struct NetSlot {
    std::atomic<int> state{SLOT_FREE};
    char method[8];
    char url[NET_URL_MAX];
    char headers[NET_HEADERS][NET_HEADER_MAX];
    int header_count;
    unsigned char body[NET_SEND_MAX];
    int body_size;
    int body_fd;  // -1, or the file the worker reads the body from (and closes)
    unsigned char answer[NET_ANSWER_MAX];
    int answer_size;
    int status;
};
}  // namespace
static NetSlot net_slots[NET_SLOTS];
static int requests_started;  // written by the game's thread only

// libcurl, and the twenty libraries it brings (TLS, Kerberos, LDAP...), are loaded by the first
// request's worker: a game without a server never loads them, and the frame loop never waits
// for the disk they are read from. One row a function the game calls.
#define CURL_CALLS(X) X(global_init) X(easy_init) X(easy_setopt) X(easy_perform) X(easy_getinfo) X(easy_cleanup) X(slist_append) X(slist_free_all)
static struct {
#define CURL_POINTER(name) decltype(&curl_##name) name;
    CURL_CALLS(CURL_POINTER)
#undef CURL_POINTER
} curl;
static const char CURL_LIBRARY[] = "libcurl.so.4";
static std::once_flag curl_loading;
static bool curl_ready;  // written once under curl_loading: every row found and the library set up

static void load_curl(void)
{
    void* library = dlopen(CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vireel: no network: %s\n", dlerror());
        return;
    }
#define CURL_FIND(name) curl.name = reinterpret_cast<decltype(&curl_##name)>(dlsym(library, "curl_" #name));
    CURL_CALLS(CURL_FIND)
#undef CURL_FIND
#define CURL_FOUND(name) &&curl.name
    bool found = true CURL_CALLS(CURL_FOUND);
#undef CURL_FOUND
    if (!found)
        std::fprintf(stderr, "vireel: no network: %s lacks a function the game needs\n", CURL_LIBRARY);
    curl_ready = found && curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

static bool fits(const char* text, int size) { return text && std::strlen(text) < static_cast<size_t>(size); }

// The answer's bytes as they arrive, as far as the slot holds them.
static size_t keep_answer(char* data, size_t size, size_t count, void* user)
{
    NetSlot* slot = static_cast<NetSlot*>(user);
    size_t bytes = size * count;
    size_t room = static_cast<size_t>(NET_ANSWER_MAX - slot->answer_size);
    size_t taken = bytes < room ? bytes : room;
    std::memcpy(slot->answer + slot->answer_size, data, taken);
    slot->answer_size += static_cast<int>(taken);
    return bytes;
}

// The body a file gives, read on the worker: false when it cannot be read.
static bool read_body_file(NetSlot* slot)
{
    if (slot->body_fd < 0)
        return true;
    int count = 0;
    ssize_t got = 0;
    while (count < NET_SEND_MAX &&
           ((got = read(slot->body_fd, slot->body + count, static_cast<size_t>(NET_SEND_MAX - count))) > 0 ||
            (got < 0 && errno == EINTR)))
        count += got > 0 ? static_cast<int>(got) : 0;
    close(slot->body_fd);
    slot->body_fd = -1;
    slot->body_size = count;
    return got >= 0;
}

// The worker: one whole request, then the state that hands the slot back.
static void run_request(NetSlot* slot)
{
    std::call_once(curl_loading, load_curl);
    CURL* handle = curl_ready && read_body_file(slot) ? curl.easy_init() : nullptr;
    curl_slist* header_list = nullptr;
    int outcome = SLOT_FAILED;
    if (handle) {
        for (int k = 0; k < slot->header_count; k++)
            header_list = curl.slist_append(header_list, slot->headers[k]);
        curl.easy_setopt(handle, CURLOPT_URL, slot->url);
        curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, slot->method);
        curl.easy_setopt(handle, CURLOPT_HTTPHEADER, header_list);
        curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(CONNECT_TIMEOUT_S));
        curl.easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(REQUEST_TIMEOUT_S));
        curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_answer);
        curl.easy_setopt(handle, CURLOPT_WRITEDATA, slot);
        if (std::strcmp(slot->method, "GET") != 0) {
            curl.easy_setopt(handle, CURLOPT_POSTFIELDS, slot->body);
            curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(slot->body_size));
        }
        if (curl.easy_perform(handle) == CURLE_OK) {
            long status = 0;
            curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            slot->status = static_cast<int>(status);
            outcome = SLOT_ANSWERED;
        }
        curl.slist_free_all(header_list);
        curl.easy_cleanup(handle);
    }
    int expected = SLOT_SENDING;
    if (!slot->state.compare_exchange_strong(expected, outcome, std::memory_order_acq_rel))
        slot->state.store(SLOT_FREE, std::memory_order_release);  // dropped by the game meanwhile
}

static NetSlot* free_slot(int* handle)
{
    for (int k = 0; k < NET_SLOTS; k++) {
        if (net_slots[k].state.load(std::memory_order_acquire) == SLOT_FREE) {
            *handle = k;
            return &net_slots[k];
        }
    }
    return nullptr;
}

// A request with its body in memory (`body`) or in a file (`body_fd`, -1 for none).
static int start_request(const char* method, const char* url, const char* const* headers, int header_count,
                         const unsigned char* body, int body_size, int body_fd)
{
    int handle = -1;
    NetSlot* slot = free_slot(&handle);
    if (!slot || !fits(method, sizeof slot->method) || !fits(url, NET_URL_MAX) || header_count < 0 ||
        header_count > NET_HEADERS || body_size < 0 || body_size > NET_SEND_MAX)
        return -1;
    for (int k = 0; k < header_count; k++)
        if (!fits(headers[k], NET_HEADER_MAX))
            return -1;
    std::strcpy(slot->method, method);
    std::strcpy(slot->url, url);
    for (int k = 0; k < header_count; k++)
        std::strcpy(slot->headers[k], headers[k]);
    slot->header_count = header_count;
    if (body_size > 0)
        std::memcpy(slot->body, body, static_cast<size_t>(body_size));
    slot->body_size = body_size;
    slot->body_fd = body_fd;
    slot->answer_size = 0;
    slot->status = 0;
    slot->state.store(SLOT_SENDING, std::memory_order_release);
    try {
        std::thread(run_request, slot).detach();
    } catch (...) {
        slot->body_fd = -1;  // the caller closes it, as for any request that did not start
        slot->state.store(SLOT_FREE, std::memory_order_release);
        return -1;
    }
    requests_started++;
    return handle;
}

int i_net_start(const char* method, const char* url, const char* const* headers, int header_count,
                const unsigned char* body, int body_size)
{
    return start_request(method, url, headers, header_count, body, body_size, -1);
}

int i_net_start_file(const char* method, const char* url, const char* const* headers, int header_count, int fd)
{
    int handle = fd >= 0 ? start_request(method, url, headers, header_count, nullptr, 0, fd) : -1;
    if (handle < 0 && fd >= 0)
        close(fd);
    return handle;
}

static NetSlot* slot_of(int handle) { return handle >= 0 && handle < NET_SLOTS ? &net_slots[handle] : nullptr; }

int i_net_poll(int handle, int* status)
{
    *status = 0;
    NetSlot* slot = slot_of(handle);
    int state = slot ? slot->state.load(std::memory_order_acquire) : SLOT_FAILED;
    if (state == SLOT_SENDING)
        return NET_PENDING;
    if (state != SLOT_ANSWERED)
        return NET_FAILED;
    *status = slot->status;
    return NET_ANSWERED;
}

int i_net_answer(int handle, unsigned char* out, int size)
{
    NetSlot* slot = slot_of(handle);
    if (!slot || slot->state.load(std::memory_order_acquire) != SLOT_ANSWERED)
        return 0;
    int count = slot->answer_size < size ? slot->answer_size : size;
    std::memcpy(out, slot->answer, static_cast<size_t>(count));
    return count;
}

void i_net_finish(int handle)
{
    NetSlot* slot = slot_of(handle);
    if (!slot)
        return;
    int expected = SLOT_SENDING;
    if (slot->state.compare_exchange_strong(expected, SLOT_DROPPED, std::memory_order_acq_rel))
        return;
    if (expected == SLOT_ANSWERED || expected == SLOT_FAILED)
        slot->state.store(SLOT_FREE, std::memory_order_release);
}

int i_net_requests_started(void) { return requests_started; }
