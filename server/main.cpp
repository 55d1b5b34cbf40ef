// vireel-server: opens the database and the secret, listens, and stops cleanly on SIGTERM.
#include "admin.h"
#include "api.h"
#include "daily.h"
#include "guard.h"
#include "options.h"
#include "store.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

// $XDG_DATA_HOME/vireel-server (default ~/.local/share/vireel-server), made mode 0700 when missing.
static std::string data_folder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : std::string(home && *home ? home : ".") + "/.local/share";
    std::string folder = base + "/vireel-server";
    std::string made;
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        made = folder.substr(0, slash);
        mkdir(made.c_str(), 0700);
    }
    return folder;
}

// SIGTERM and SIGINT, blocked in every thread before the first one starts, so they reach only
// the thread of stop_on_signal.
static sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

// Set by serve once it no longer listens, or never will: the stopping thread waits for no more.
static std::atomic<bool> serving_over{false};

// A thread that waits for those signals and stops the server: the listener closes, the
// requests in flight finish, and listen_after_bind returns. A signal that comes before the
// listener runs (while the database opens, or just after "listening" is said) is held until it
// does, because stopping a server not yet listening does nothing and it would then run on.
static std::thread stop_on_signal(GuardedServer& server)
{
    sigset_t signals = stop_signals();
    return std::thread([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        while (!serving_over.load()) {
            if (server.is_running()) {
                server.stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

// Lets the stopping thread go once the server no longer listens.
static void end_stop_thread(std::thread& signal_waiter)
{
    serving_over = true;
    pthread_kill(signal_waiter.native_handle(), SIGTERM);
    signal_waiter.join();
}

static int serve(ServerOptions& options)
{
    sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    bool need_folder = options.db_url.empty() || options.secret_file.empty();
    std::string folder = need_folder ? data_folder() : "";
    if (options.db_url.empty())
        options.db_url = "sqlite:" + folder + "/vireel.sqlite";
    if (options.secret_file.empty())
        options.secret_file = folder + "/secret";
    std::string secret = load_or_make_secret(options.secret_file);
    std::unique_ptr<Database> database = open_database(options.db_url);
    database->migrate();
    use_database(std::move(database));

    std::signal(SIGPIPE, SIG_IGN);
    GuardedServer server(options.threads, options.max_connections, options.request_timeout);
    install_routes(server, options, secret);
    std::thread signal_waiter = stop_on_signal(server);
    if (options.reuse_port)
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        });
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port(options.host);
    else if (!server.bind_to_port(options.host, port))
        port = -1;
    if (port < 0) {
        std::fprintf(stderr, "vireel-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        end_stop_thread(signal_waiter);
        return 1;
    }
    std::fprintf(stderr, "vireel-server: listening on http://%s:%d/\n", options.host.c_str(), port);
    std::fflush(stderr);
    server.listen_after_bind();
    end_stop_thread(signal_waiter);
    std::fprintf(stderr, "vireel-server: stopped\n");
    return 0;
}

int main(int argc, char** argv)
{
    // Every request allocates and frees a replay's worth of bytes on its own thread; without
    // this, glibc hands the memory back to the system each time (an madvise and a TLB flush on
    // every core per request).
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (argc > 1 && std::strcmp(argv[1], "admin") == 0)
        return run_admin(argc - 1, argv + 1, [] { return "sqlite:" + data_folder() + "/vireel.sqlite"; });
    ServerOptions options;
    int status = parse_options(argc, argv, &options);
    if (status == OPTIONS_EXIT_OK)
        return 0;
    if (status == OPTIONS_EXIT_USAGE)
        return 2;
    try {
        return serve(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vireel-server: %s\n", e.what());
        return 1;
    }
}
