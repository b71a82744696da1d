// Starts a program on the X display and reports, as one JSON line, when its
// first top-level window was mapped (milliseconds after the start), when the
// window then first answered the window manager's ping (its event loop
// turned: it can paint and take input), the longest wait for a later ping
// (pinged again 5 ms after each answer: the longest stall of its event loop)
// until the process went idle (under 5 % of a processor for a second), when
// that was, and its memory then (resident and peak, MB). The program is
// then asked to quit. With --until, the probe goes on instead until FILE
// exists (a driver clicks through the window meanwhile), and also lists
// every stall over 50 ms as [end, length, cpu]: the end in seconds of the
// system's monotonic clock (Python's time.monotonic()), the length in ms,
// and the processor time the program's main thread ran meanwhile (ms): on
// a busy machine a stall may be mostly waiting for a processor.
//
//   bench-window-probe [--timeout SECONDS] [--until FILE] -- PROGRAM ARGS...
//
// Run it on a display where nothing else maps windows meanwhile.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User plus system CPU time of the process, in clock ticks; -1 when gone.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Processor time the main thread of the process has run, in ms (its schedstat).
double mainThreadCpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    stat >> ns;
    return ns / 1e6;
}

// A "VmRSS"-style line of /proc/PID/status in MB; -1 when absent.
double statusMb(pid_t pid, const char* name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return -1;
}

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int timeout = 120;
    const char* until = nullptr;
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc)
            timeout = std::atoi(argv[++first]);
        else if (std::strcmp(argv[first], "--until") == 0 && first + 1 < argc)
            until = argv[++first];
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout SECONDS] [--until FILE] -- PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    // Structure events of the root bring the ping's answer.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so the server selects the events before the program starts.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first + 1], argv + first + 1);
        _exit(127);
    }

    const xcb_atom_t protocols = atom(x, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(x, "_NET_WM_PING");
    std::map<xcb_window_t, xcb_window_t> clientOfFrame;  // a window manager's frames
    xcb_window_t window = XCB_WINDOW_NONE;
    const auto sendPing = [&] {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = window;
        xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(x);
    };

    double mapped = -1;
    double answered = -1;
    double pingSent = -1;  // the ping in flight, if any
    double longestGap = 0;
    double cpuAtPing = 0;
    std::vector<std::array<double, 3>> stalls;  // over 50 ms: end (monotonic s), length, main thread's cpu (ms)
    double nextPing = 0;
    // Idle: under 5 % of a processor used over one second (the pings cost
    // far less), after the first answer.
    const long long idleTicks = sysconf(_SC_CLK_TCK) / 20;
    long long ticks = -1;
    double ticksSince = 0;
    double idle = -1;
    const int fd = xcb_get_file_descriptor(x);
    while (idle < 0 && msSince(start) < timeout * 1000.0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY) {
                auto* moved = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
                clientOfFrame[moved->parent] = moved->window;
            } else if (type == XCB_MAP_NOTIFY && mapped < 0) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect) {
                    mapped = msSince(start);
                    const auto client = clientOfFrame.find(map->window);
                    window = client == clientOfFrame.end() ? map->window : client->second;
                    pingSent = msSince(start);
                    cpuAtPing = mainThreadCpuMs(child);
                    sendPing();
                }
            } else if (type == XCB_CLIENT_MESSAGE && pingSent >= 0) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->window == screen->root && message->data.data32[0] == ping) {
                    const double now = msSince(start);
                    if (answered < 0) {
                        answered = now;
                    } else {
                        longestGap = std::max(longestGap, now - pingSent);
                        if (now - pingSent > 50)
                            stalls.push_back({monotonicSeconds(), now - pingSent, mainThreadCpuMs(child) - cpuAtPing});
                    }
                    pingSent = -1;
                    nextPing = now + 5;
                }
            }
            std::free(event);
        }
        const double now = msSince(start);
        if (answered >= 0 && pingSent < 0 && now >= nextPing) {
            pingSent = now;
            cpuAtPing = mainThreadCpuMs(child);
            sendPing();
        }
        struct stat seen {};
        if (until && answered >= 0 && stat(until, &seen) == 0)
            idle = now;
        if (!until && answered >= 0 && (ticks < 0 || now - ticksSince >= 1000)) {
            const long long used = cpuTicks(child);
            if (ticks >= 0 && used - ticks <= idleTicks)
                idle = ticksSince;
            ticks = used;
            ticksSince = now;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 5);
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended early\n");
            return 1;
        }
    }
    if (idle < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::fprintf(stderr, "no window mapped, answering and idle in %d s\n", timeout);
        return 3;
    }
    if (pingSent >= 0)  // a ping still unanswered counts as a gap so far
        longestGap = std::max(longestGap, msSince(start) - pingSent);

    const double rss = statusMb(child, "VmRSS");
    const double peak = statusMb(child, "VmHWM");
    std::string stallList;
    for (const auto& [end, length, cpu] : stalls)
        stallList += (stallList.empty() ? "" : ", ")
                     + ("[" + std::to_string(end) + ", " + std::to_string(length) + ", " + std::to_string(cpu) + "]");
    std::printf(
        "{\"mapped_ms\": %.1f, \"answered_ms\": %.1f, \"longest_stall_ms\": %.1f, \"idle_ms\": %.0f, "
        "\"rss_mb\": %.1f, \"peak_mb\": %.1f, \"stalls\": [%s]}\n",
        mapped, answered, longestGap, idle, rss, peak, stallList.c_str());
    kill(child, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    xcb_disconnect(x);
    return 0;
}
