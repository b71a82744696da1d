/*
 * Turns lines of JSON into calls on a host in the same process and writes what comes back as JSON
 * lines on standard output, with complaints about the input on standard error. run() hands each
 * line to handleLine(), which carries out an "op" itself and passes other objects to send().
 * send() does not wait for the reply: replies and events are handled as the event loop runs, which
 * this code does only in waitFor() and settle(). send() and its reply callback keep pending_ and
 * outstanding_ up to date, and the await ops and the end of the input watch them.
 */
#include "Driver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <iostream>

#include "engine/MethodChannel.h"
#include "host/src/folders/RemovalPause.h"
#include "protocol/Channels.h"

namespace hostctl {
namespace {

// Any kind other than folder is printed as "application", so a new kind needs its own case here.
const char* kindName(bnhost::SystemTarget::Kind kind)
{
    return kind == bnhost::SystemTarget::Kind::folder ? "folder" : "application";
}

}  // namespace

// The callbacks are set before the bridge exists, so even its first panel or opening would be
// printed. The picker and opener made here replace whatever the caller's options held; the driver
// keeps its own pointer to the picker because the "pick" op answers through it.
Driver::Driver(Settings settings)
    : settings_(std::move(settings)),
      messenger_(engine::createMessenger()),
      picker_(std::make_shared<bnhost::ScriptedFolderPicker>()),
      opener_(std::make_shared<bnhost::RecordingSystemOpener>())
{
    clock_.start();
    picker_->setOnOpen([this](const bnhost::FolderPanel& panel) {
        print(Json{{"panel", Json{{"title", panel.title},
                                  {"message", panel.message},
                                  {"directory", panel.directory},
                                  {"prompt", panel.prompt}}}});
    });
    opener_->onRequest = [this](const bnhost::RecordingSystemOpener::Request& request) {
        if (request.what == "reveal")
            print(Json{{"opened", Json{{"reveal", request.path}}}});
        else
            print(Json{{"opened", Json{{"tool", request.target.tool},
                                       {"kind", kindName(request.target.kind)},
                                       {"target", request.target.location}}}});
    };
    bnhost::HostOptions options = settings_.options;
    options.picker = picker_;
    options.opener = opener_;
    bridge_ = std::make_unique<bnhost::HostBridge>(messenger_, std::move(options));
}

Driver::~Driver()
{
    // Both go while all members are still alive. Left to member order, pending_ would be destroyed
    // before them, and reply callbacks write to it.
    subscription_.reset();
    bridge_.reset();
}

void Driver::print(const Json& line)
{
    // An indent of -1 keeps each value on one line. The replace handler writes invalid UTF-8, as a
    // file name may contain, as a replacement character where dump() would otherwise throw. The
    // flush lets a reader on a pipe see the line at once.
    std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

bool Driver::waitFor(const std::function<bool()>& done)
{
    // Waiting blocks until something happens; the tick makes sure something
    // does, so the deadline is seen even when no reply ever comes.
    QTimer tick;
    tick.setInterval(20);
    tick.start();
    // The condition is tested before the deadline, so something already done counts as done even
    // when time has run out.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= settings_.deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Gives queued work a few turns, as handling one event may post another. It does not wait for
// replies and does not look at the deadline, so a slow request can still be outstanding
// afterwards.
void Driver::settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

Driver::Status Driver::run(LineReader& input)
{
    std::string line;
    // Counts from 1 and includes blank lines, so the number in an error message matches the input.
    for (std::size_t number = 1;; ++number) {
        // Nothing runs while the next line is awaited, as though the whole
        // input had been there at once: requests sent back to back still
        // meet the busy gate.
        const LineReader::Outcome outcome = input.next(line, settings_.deadline);
        if (outcome == LineReader::Outcome::timedOut)
            return timedOut;
        if (outcome == LineReader::Outcome::end)
            break;
        const Status status = handleLine(line, number);
        if (status != ok)
            return status;
    }
    return waitFor([this] { return outstanding_ == 0; }) ? ok : timedOut;
}

Driver::Status Driver::handleLine(const std::string& line, std::size_t number)
{
    if (line.find_first_not_of(" \t\r") == std::string::npos)
        return ok;
    // With exceptions turned off, broken text parses to a discarded value, which is not an object.
    // The check below thus catches both bad JSON and valid JSON of another type, such as an array.
    const Json json = Json::parse(line, nullptr, false);
    if (!json.is_object()) {
        std::cerr << "brightnook-hostctl: line " << number << ": not a JSON object\n";
        return badInput;
    }
    if (!json.contains("op"))
        return send(json, number);

    const Json& op = json["op"];
    auto bad = [&](const char* why) {
        std::cerr << "brightnook-hostctl: line " << number << ": " << why << '\n';
        return badInput;
    };
    if (!op.is_string())
        return bad("\"op\" must be text");
    const std::string name = op.get<std::string>();
    if (name == "await") {
        if (!json.contains("id"))
            return bad("await needs \"id\"");
        // The key is the JSON text of the id, so the number 1 and the string "1" are different
        // requests.
        const std::string key = json["id"].dump();
        // An answered id stays in the map with the value false. Awaiting it late returns ok at
        // once, and only an id that was never sent is refused.
        if (!pending_.count(key))
            return bad("await of an id that was not sent");
        return waitFor([&] { return !pending_[key]; }) ? ok : timedOut;
    }
    if (name == "awaitAll")
        return waitFor([this] { return outstanding_ == 0; }) ? ok : timedOut;
    if (name == "listen") {
        // Requests from earlier lines get a chance to reach the host before the listening starts;
        // the second settle() does the same for the listen call before the next line is read.
        settle();
        engine::EventChannel channel(messenger_, protocol::kScanProgressChannel);
        subscription_ =
            channel.listen(engine::Value(),
                           engine::EventCallbacks{
                               [this](const engine::Value& event) {
                                   print(Json{{"event", toJson(event)}});
                               },
                               [this](const engine::MethodError& error) {
                                   print(Json{{"eventError", Json{{"code", error.code}, {"message", error.message}}}});
                               },
                               {}});
        settle();
        return ok;
    }
    if (name == "cancelListen") {
        settle();
        // Cancelling without a subscription is allowed and does nothing.
        if (subscription_)
            subscription_->cancel();
        subscription_.reset();
        settle();
        return ok;
    }
    if (name == "pick") {
        if (!json.contains("answer") || !json["answer"].is_string())
            return bad("pick needs a text \"answer\"");
        // Lets a request from an earlier line open its panel before the answer is given; the
        // settle() after it lets the answer take effect.
        settle();
        picker_->answer(json["answer"].get<std::string>());
        settle();
        return ok;
    }
    if (name == "pause") {
        // A test build's next removal stops at that step (RemovalPause.h).
        if (!json.contains("at") || !json["at"].is_string() || !json.contains("report") || !json["report"].is_string())
            return bad("pause needs a text \"at\" and \"report\"");
        settle();
        if (!bnhost::armRemovalPause(json["at"].get<std::string>(), json["report"].get<std::string>()))
            return bad("cannot pause there (an unknown step, or a build without the tests)");
        return ok;
    }
    if (name == "sleep") {
        if (!json.contains("ms") || !json["ms"].is_number())
            return bad("sleep needs \"ms\"");
        QElapsedTimer timer;
        timer.start();
        // A fraction is cut off, so 1.5 waits 1 ms, and a negative number returns at once. Replies
        // and events are still printed during the sleep, since waitFor() runs the event loop.
        const qint64 ms = json["ms"].get<qint64>();
        return waitFor([&] { return timer.elapsed() >= ms; }) ? ok : timedOut;
    }
    return bad("unknown op");
}

// All checks come before pending_ and outstanding_ are touched, so a refused request leaves
// nothing to wait for.
Driver::Status Driver::send(const Json& request, std::size_t number)
{
    auto bad = [&](const std::string& why) {
        std::cerr << "brightnook-hostctl: line " << number << ": " << why << '\n';
        return badInput;
    };
    if (!request.contains("id") || !request.contains("channel") || !request.contains("method"))
        return bad("a request needs \"id\", \"channel\" and \"method\"");
    const Json& channel = request["channel"];
    const Json& method = request["method"];
    if (!channel.is_string() || !method.is_string())
        return bad("\"channel\" and \"method\" must be text");
    const std::string channelName = channel.get<std::string>();
    if (channelName != "desktop" && channelName != "media" && channelName != "system")
        return bad("\"channel\" must be desktop, media or system");
    // Stays a default value when the request has no "args".
    engine::Value arguments;
    if (request.contains("args")) {
        std::string error;
        auto value = toValue(request["args"], error);
        if (!value)
            return bad("args: " + error);
        arguments = std::move(*value);
    }
    // A copy, because the callback can run after handleLine() has returned and its parsed line is
    // gone.
    const Json id = request["id"];
    const std::string key = id.dump();
    pending_[key] = true;
    ++outstanding_;
    const qint64 sentAt = clock_.elapsed();
    engine::MethodChannel(messenger_, protocol::kChannelPrefix + channelName)
        .invokeMethod(method.get<std::string>(), arguments,
                      [this, id, key, sentAt](const engine::MethodResult& result) {
                          // The printed line carries the id and exactly one of "ok", "error" or
                          // "notImplemented", so replies can be matched to requests in whatever
                          // order they arrive.
                          Json line{{"id", id}};
                          if (result.isSuccess()) {
                              line["ok"] = toJson(result.value());
                          } else if (result.isError()) {
                              line["error"] = Json{{"code", result.error().code},
                                                   {"message", result.error().message},
                                                   {"details", toJson(result.error().details)}};
                          } else {
                              line["notImplemented"] = true;
                          }
                          if (settings_.timing)
                              line["ms"] = clock_.elapsed() - sentAt;
                          print(line);
                          if (pending_[key]) {
                              pending_[key] = false;
                              --outstanding_;
                          }
                      });
    return ok;
}

}  // namespace hostctl
