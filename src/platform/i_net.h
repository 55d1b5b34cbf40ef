// HTTP requests that never hold up the frame loop: started, then polled once a pass until answered.
// Implemented over libcurl with a worker thread a request in sdl/ (the headless build uses the
// same worker, so tests reach a server they start on 127.0.0.1); the browser's, in web/, uses fetch.
#pragma once

// NET_SLOTS requests may be under way at once; NET_ANSWER_MAX bytes of an answer are kept (the
// rest is dropped); NET_SEND_MAX bytes of a body are sent; NET_URL_MAX bytes of a URL, NET_HEADER_MAX
// of each of at most NET_HEADERS headers.
enum { NET_SLOTS = 4, NET_ANSWER_MAX = 40960, NET_SEND_MAX = 65536, NET_URL_MAX = 1024 };
enum { NET_HEADERS = 4, NET_HEADER_MAX = 256 };

// What i_net_poll says of a request.
enum { NET_PENDING = 0, NET_ANSWERED = 1, NET_FAILED = -1 };

// Starts `method` ("GET", "POST") on
// `url` with `header_count` "Name: value" lines and `body_size` bytes of `body` (may be nullptr
// when 0); returns at once. Returns a handle 0..NET_SLOTS - 1, or -1 when every slot is busy or
// an argument is too long (nothing was sent).
int i_net_start(const char* method, const char* url, const char* const* headers, int header_count,
                const unsigned char* body, int body_size);

// For a file sent as it is (a replay in the outbox): as
// i_net_start, with the body read from `fd` (a descriptor open for reading, at most NET_SEND_MAX
// bytes) by the request's worker, so the frame loop never waits on the disk. The request owns the
// descriptor and closes it, also when it returns -1. A file that cannot be read fails the request
// (NET_FAILED, as when no answer comes).
int i_net_start_file(const char* method, const char* url, const char* const* headers, int header_count, int fd);

// Called once a pass for a started request: NET_PENDING while under way; NET_ANSWERED once the
// server answered, with its HTTP status in *status; NET_FAILED when no answer came (no server, no
// network, a timeout), *status 0.
int i_net_poll(int handle, int* status);

// Called after NET_ANSWERED: copies up to `size` bytes of the answer's body into `out` and
// returns the count (0 for no body or a bad handle).
int i_net_answer(int handle, unsigned char* out, int size);

// Called when the caller is done with a request, answered or not: the slot is free again (a
// request still under way finishes on its own and its answer is dropped).
void i_net_finish(int handle);

// Requests started since the program began: tests check that a game with no server asks nothing.
int i_net_requests_started(void);
