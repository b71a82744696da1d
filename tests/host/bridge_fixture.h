/*
 * Runs a HostBridge inside the test process and lets a test talk to it through method channels.
 * SetUp makes the temporary home and redirects the XDG folders; the test may then change options()
 * and has to call start() before it sends calls. A call returns at once with a shared slot that
 * the reply callback fills, and waiting on it runs the event loop. The scripted panel and the
 * opener are shared with the bridge, so a test can steer or inspect them while the bridge runs.
 * TearDown ends the bridge before it restores the environment.
 */
#pragma once
// A bridge on a real messenger with a scripted folder panel, a recording
// opener and a home folder and settings file in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/BinaryMessenger.h"
#include "engine/MethodChannel.h"
#include "host/src/bridge/HostBridge.h"
#include "host/src/grants/ScriptedFolderPicker.h"
#include "host/src/storage/HostPaths.h"
#include "host/src/system/SystemOpener.h"
#include "tests/support/TestSupport.h"

namespace bridgetest {

// A file that cannot be opened reads as the empty string, so a missing file and an empty one look
// the same to the caller.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces existing content. The stream is a temporary that closes at the end of the statement, so
// the text can be read right after. The parent folder must exist.
inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Makes one level, so parents have to be made first.
inline void makeDir(const std::string& path) { ::mkdir(path.c_str(), 0755); }

// A pending reply of one call.
struct Call {
    // Shared with the reply callback, so a late reply still has a place to go after this Call was
    // copied or destroyed.
    std::shared_ptr<std::optional<engine::MethodResult>> result =
        std::make_shared<std::optional<engine::MethodResult>>();
    bool arrived() const { return result->has_value(); }
    // Runs the event loop until the reply is there.
    const engine::MethodResult& get() const
    {
        // A nonfatal check, since ASSERT cannot be used in a function that returns a value. The
        // error stored below keeps the dereference valid. The returned reference lives as long as
        // the shared slot.
        EXPECT_TRUE(bntest::spinUntil([this] { return arrived(); })) << "no reply";
        if (!arrived())
            *result = engine::MethodResult::error("test", "no reply");
        return **result;
    }
};

// The placeholder differs from real codes, so a comparison with an expected code fails readably on
// a success.
inline std::string errorCode(const engine::MethodResult& r) { return r.isError() ? r.error().code : "<no error>"; }
inline std::string errorMessage(const engine::MethodResult& r) { return r.isError() ? r.error().message : ""; }

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = bnhost::resolvedPath(temp.path().toStdString());
        home = root + "/home";
        // Just the path is set: neither the file nor its folders are made here, so a test starts
        // without settings.
        settings = root + "/config/BrightNook/settings.json";
        makeDir(home);
        // Keep the data and configuration folders of the machine untouched.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        // The old values were saved above; setting these first would lose them.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(root + "/data"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root + "/config"));
    }

    void TearDown() override
    {
        // The bridge goes first, while the variables still point into the temporary folder.
        bridge.reset();
        for (const auto& [name, value] : saved) {
            // A variable that was unset is removed again, not set to an empty value.
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // Options before start() may be changed by the test.
    bnhost::HostOptions& options()
    {
        // The defaults go in once. start() calls this again, and without the flag it would
        // overwrite what the test changed.
        if (!optionsReady) {
            opts.home = home;
            opts.settingsPath = settings;
            opts.picker = picker;
            opts.opener = opener;
            optionsReady = true;
        }
        return opts;
    }

    bnhost::HostBridge& start()
    {
        options();
        bridge = std::make_unique<bnhost::HostBridge>(messenger, opts);
        return *bridge;
    }

    Call call(const char* channel, const std::string& method, engine::Value arguments = {})
    {
        Call pending;
        // The callback owns a copy of the slot's pointer and nothing of this fixture's stack.
        engine::MethodChannel(messenger, channel)
            .invokeMethod(method, arguments, [result = pending.result](const engine::MethodResult& r) { *result = r; });
        return pending;
    }
    Call desktop(const std::string& method, engine::Value arguments = {})
    {
        return call(protocol::kDesktopChannel, method, std::move(arguments));
    }
    // Returns a copy, because the Call is a temporary that dies with this statement.
    engine::MethodResult desktopNow(const std::string& method, engine::Value arguments = {})
    {
        return desktop(method, std::move(arguments)).get();
    }

    // "grantAccess" answered by the panel with `answer`.
    engine::MethodResult grantWith(const std::string& kind, const std::string& answer, bool reuse = false)
    {
        // The answer is set before the call, so it is there when the panel opens.
        picker->answer(answer);
        engine::Map args{{"kind", kind}};
        // The key is left out when false, which is how a caller that does not know it would send
        // the call.
        if (reuse)
            args.emplace_back("reuse", true);
        return desktopNow("grantAccess", engine::Value(std::move(args)));
    }

    // Declared first and so destroyed last: the folder outlives the members below.
    QTemporaryDir temp;
    std::string root, home, settings;
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::shared_ptr<bnhost::ScriptedFolderPicker> picker = std::make_shared<bnhost::ScriptedFolderPicker>();
    std::shared_ptr<bnhost::RecordingSystemOpener> opener = std::make_shared<bnhost::RecordingSystemOpener>();
    std::unique_ptr<bnhost::HostBridge> bridge;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    bnhost::HostOptions opts;
    bool optionsReady = false;
};

// Points into r, so r must outlive the pointer. An error reply and a missing key both give null.
inline const engine::Value* field(const engine::MethodResult& r, const char* key)
{
    return r.isSuccess() ? r.value().find(key) : nullptr;
}

inline std::string textField(const engine::MethodResult& r, const char* key)
{
    const engine::Value* v = field(r, key);
    return v && v->isString() ? *v->asString() : std::string("<none>");
}

}  // namespace bridgetest
