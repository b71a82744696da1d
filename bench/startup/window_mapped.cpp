// Times how long a program takes from its start to the first window it maps
// on the X display: listens to the root window's children, starts the
// program, waits for the first map after the start, then ends the program.
// Prints the milliseconds of each run and the median.
//
//   bench-window-mapped RUNS PROGRAM [ARGS...]
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the first window is mapped; negative on a time-out.
double timeOne(xcb_connection_t* x, char** command)
{
    // Drop events of earlier runs.
    xcb_flush(x);
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x))
        std::free(stale);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    double ms = -1;
    pollfd watch{xcb_get_file_descriptor(x), POLLIN, 0};
    while (ms < 0 && Clock::now() - start < std::chrono::seconds(30)) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            poll(&watch, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::free(event);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-window-mapped RUNS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = timeOne(x, argv + 2);
        if (ms < 0) {
            std::fprintf(stderr, "no window was mapped within 30 s\n");
            return 1;
        }
        std::printf("run %d: %.1f ms\n", i + 1, ms);
        times.push_back(ms);
        usleep(200 * 1000);  // let the window manager settle between runs
    }
    std::sort(times.begin(), times.end());
    std::printf("median: %.1f ms\n", times[times.size() / 2]);
    xcb_disconnect(x);
    return 0;
}
