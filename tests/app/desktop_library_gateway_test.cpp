// The desktop library gateway against a fake host on a real messenger: what
// it sends and how it reads each reply.
#include <gtest/gtest.h>

#include "app/features/file_library/data/HostDesktopLibraryGateway.h"
#include "engine/MethodCall.h"
#include "engine/MethodChannel.h"
#include "tests/app/desktop_library_fakes.h"

namespace {

using bn::ErrorKind;
using bn::HostDesktopLibraryGateway;
using engine::List;
using engine::Map;
using engine::Value;

// A host that answers each method with a fixed reply (or not at all) and records the calls.
class LibraryHost {
public:
    // The handler keeps a pointer to this object and writes into its maps, so a host must stay at
    // one address while its messenger can still deliver calls. The tests hold it as a local and
    // never copy it.
    LibraryHost() : messenger(engine::createMessenger())
    {
        // The channel here is a temporary. The handler is registered with the messenger under the
        // channel's name, which is why it still answers after this statement ends.
        engine::MethodChannel(messenger, "app.brightnook/desktop")
            .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodReply reply) {
                // Recorded before the reply is chosen, so a refused or unknown method also shows
                // up in the calls the tests check.
                calls.push_back(call);
                // Errors are looked up first and win over an answer for the same method. A test
                // can therefore make "librarySaveWalk" refuse while its answer of true is still in
                // place.
                if (const auto e = errors.find(call.method); e != errors.end())
                    return reply.error(e->second, "Host says no.");
                const auto it = answers.find(call.method);
                // A missing answer and a null answer are different replies: no key means the
                // method is not implemented, while a stored Value() is a success carrying null.
                if (it == answers.end())
                    return reply.notImplemented();
                reply.success(it->second);
            });
    }
    std::shared_ptr<engine::BinaryMessenger> messenger;
    std::map<std::string, Value> answers;
    std::map<std::string, std::string> errors;
    std::vector<engine::MethodCall> calls;
    // Declared after the messenger because members are built in declaration order and this
    // initializer reads it.
    HostDesktopLibraryGateway gateway{messenger};
};

// Turns an asynchronous gateway call into a blocking one by spinning until the future is ready,
// then returns a copy of the result so the caller need not keep the future.
template <class T>
bn::Result<T> await(const bn::Future<T>& future)
{
    EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
    return *future.result();
}

// Writes just the version, the entries and a scan time of 1000. Groups, flags and the skipped
// count are left out, so a scan read from this has their defaults, which the saved arguments
// further down rely on.
Value document(std::vector<Value> entries)
{
    return Value(Map{{"version", 1}, {"entries", List(entries.begin(), entries.end())}, {"scannedAt", 1000}});
}

TEST(DesktopLibraryGateway, LoadSendsTheHeldScanAndReadsTheReply)
{
    LibraryHost host;
    const auto entry = bntest::libraryEntry("a", 3);
    host.answers["libraryLoad"] =
        Map{{"locations", List{Value(Map{{"id", "1"}, {"path", "/home/ada"}, {"kind", "files"}, {"available", true}})}},
            {"scan", document({entry->toJson()})}};
    // With no scan held the arguments are an empty map, not a "current" key with null in it.
    auto none = await(host.gateway.load(nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(host.calls.back().arguments, Value(Map{}));
    ASSERT_TRUE(none->scan);
    EXPECT_EQ(none->scan->entries().at(0)->path, entry->path);
    EXPECT_EQ(none->locations.at(0).kind, "files");

    // The scan from the first reply goes back as "current" in its JSON form, so the host can tell
    // what the caller already has.
    auto held = await(host.gateway.load(none->scan));
    ASSERT_TRUE(held);
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"current", none->scan->toJson()}}));

    struct Case {
        const char* name;
        Value reply;
        ErrorKind kind;
    };
    // The first three replies have the wrong shape and give a Type error. The last has a map where
    // a scan belongs, so it passes that check and fails in reading the document, whose version is
    // text instead of a number: a Format error.
    const Case bad[] = {
        {"no reply", Value(), ErrorKind::Type},
        {"no locations", Value(Map{{"scan", Value()}}), ErrorKind::Type},
        {"scan of another type", Value(Map{{"locations", List{}}, {"scan", "x"}}), ErrorKind::Type},
        {"bad document", Value(Map{{"locations", List{}}, {"scan", Value(Map{{"version", "1"}})}}), ErrorKind::Format},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        host.answers["libraryLoad"] = c.reply;
        auto r = await(host.gateway.load(nullptr));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind);
    }
    // A null scan beside a list of locations is a valid reply meaning that there is no scan yet.
    // The "no locations" case above also has a null scan, so it is the missing list that fails
    // there.
    host.answers["libraryLoad"] = Map{{"locations", List{}}, {"scan", Value()}};
    auto empty = await(host.gateway.load(nullptr));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->scan);

    // With the answer erased the host replies that the method is not implemented, and the caller
    // gets that as an error kind of its own.
    host.answers.erase("libraryLoad");
    auto absent = await(host.gateway.load(nullptr));
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, ErrorKind::NotImplemented);
}

TEST(DesktopLibraryGateway, RemovalMapsCarryTheReviewsPromises)
{
    const auto entry = bntest::libraryEntry("a", 3), keeper = bntest::libraryEntry("b", 3);
    // Default terms leave out the "keeper" and "days" keys altogether, while "unknown" is written
    // even when false.
    EXPECT_EQ(HostDesktopLibraryGateway::removalArguments(*entry, {}),
              Value(Map{{"entry", entry->toJson()}, {"unknown", false}}));
    bn::DesktopLibraryRemovalTerms terms;
    terms.days = 30;
    terms.keeper = *keeper;
    terms.unknown = true;
    EXPECT_EQ(HostDesktopLibraryGateway::removalArguments(*entry, terms), Value(Map{{"entry", entry->toJson()},
                                                                                    {"keeper", keeper->toJson()},
                                                                                    {"days", Value::integer(30)},
                                                                                    {"unknown", true}}));
}

TEST(DesktopLibraryGateway, RepliesOfEachMethod)
{
    LibraryHost host;
    const auto entry = bntest::libraryEntry("a", 3);
    // An empty string is a real reply here, unlike the null values given to other methods below.
    host.answers["libraryTrash"] = "";
    host.answers["libraryHash"] = std::string(64, 'a');
    host.answers["libraryReveal"] = Value();
    host.answers["libraryRestore"] = entry->toJson();
    host.answers["grantAccess"] = Value();
    host.answers["libraryScan"] = document({});
    // No answer is set for this method, just an error, whose code must reach the caller unchanged.
    host.errors["libraryBegin"] = "busy";

    auto token = await(host.gateway.trash(*entry, {}));
    ASSERT_TRUE(token);
    EXPECT_EQ(token.value(), "") << "an empty token is accepted";
    auto hash = await(host.gateway.hash(*entry));
    EXPECT_EQ(hash.value(), std::string(64, 'a'));
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"entry", entry->toJson()}}));
    auto shown = await(host.gateway.reveal(*entry));
    EXPECT_FALSE(shown.value()) << "no reply counts as false";
    auto back = await(host.gateway.restore("t1"));
    EXPECT_EQ(back.value().path, entry->path);
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"token", "t1"}}));
    // Passing true here crosses to the host as "reuse" false. The null reply then reads as not
    // granted instead of as an error.
    auto granted = await(host.gateway.grant("downloads", true));
    EXPECT_FALSE(granted.value()) << "the panel was closed";
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"kind", "downloads"}, {"reuse", false}}));
    // A document without entries still gives a scan object, so the pointer can be followed and its
    // list is empty.
    auto walked = await(host.gateway.scan("42"));
    EXPECT_TRUE(walked.value()->entries().empty());
    EXPECT_EQ(host.calls.back().arguments, Value(Map{{"session", "42"}}));
    auto begun = await(host.gateway.begin());
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error().code, "busy");

    // A number where the digest text belongs is a Type error; it is not turned into text.
    host.answers["libraryHash"] = Value(5);
    auto wrong = await(host.gateway.hash(*entry));
    EXPECT_EQ(wrong.error().kind, ErrorKind::Type);
    // Null is a failure for restore, though reveal and grant read it as false: without an entry
    // there is nothing to put back into the scan.
    host.answers["libraryRestore"] = Value();
    auto missing = await(host.gateway.restore("t1"));
    EXPECT_FALSE(missing);
}

TEST(DesktopLibraryGateway, AScanOfTheWalksOwnEntriesIsSavedWithoutThem)
{
    LibraryHost host;
    const auto a = bntest::libraryEntry("a", 3), b = bntest::libraryEntry("b", 3);
    host.answers["libraryScan"] = document({a->toJson(), b->toJson()});
    host.answers["librarySave"] = Value();
    // Returns the method names recorded since the last call and empties the record, so each check
    // sees its own calls alone.
    const auto methods = [&] {
        std::vector<std::string> names;
        for (const engine::MethodCall& call : host.calls)
            names.push_back(call.method);
        host.calls.clear();
        return names;
    };
    // The copies below replace the groups but keep this walk's entries, which is what allows the
    // short save.
    const bn::ScanPtr walked = await(host.gateway.scan("s7")).value();
    const auto merged = std::make_shared<const bn::DesktopLibraryScan>(
        walked->copy({.groups = std::vector<bn::DuplicateGroup>{{a->path, b->path}}}));
    const auto compared = std::make_shared<const bn::DesktopLibraryScan>(
        walked->copy({.groups = std::vector<bn::DuplicateGroup>{{a->path, b->path}}, .duplicatesChecked = true}));
    // Drops the "libraryScan" call, which would otherwise head the first case's list.
    methods();

    struct Case {
        const char* name;
        std::optional<Value> walkReply;  // none: the host does not know the method
        bn::ScanPtr scan;
        std::vector<std::string> sent;
    };
    // The cases run in order on one gateway. A reply of false or an unknown method falls back to
    // the whole document, yet the next case tries the short save again. Once a compared scan has
    // been saved the short way, the last case goes straight to "librarySave" even though the host
    // would answer true.
    const Case cases[] = {
        {"held walk", Value(true), merged, {"librarySaveWalk"}},
        {"host let go of the walk", Value(false), merged, {"librarySaveWalk", "librarySave"}},
        {"older host", std::nullopt, merged, {"librarySaveWalk", "librarySave"}},
        {"a comparison's groups", Value(true), compared, {"librarySaveWalk"}},
        {"after which the host holds the walk no more", Value(true), compared, {"librarySave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.answers.erase("librarySaveWalk");
        // Without a reply the key stays erased, which makes the host answer that the method is not
        // implemented.
        if (c.walkReply)
            host.answers["librarySaveWalk"] = *c.walkReply;
        ASSERT_TRUE(await(host.gateway.save(c.scan)));
        const std::vector<std::string> sent = methods();
        EXPECT_EQ(sent, c.sent);
    }

    // Entries the walk did not answer: the whole document, and the walk's
    // own never come back.
    auto rescanned = await(host.gateway.scan("s8")).value();
    // The host would accept a short save, so its absence from the calls below is the gateway's own
    // choice.
    host.answers["librarySaveWalk"] = Value(true);
    ASSERT_TRUE(
        await(host.gateway.save(std::make_shared<const bn::DesktopLibraryScan>(rescanned->without({a->path})))));
    ASSERT_TRUE(await(host.gateway.save(rescanned)));
    EXPECT_EQ(methods(), (std::vector<std::string>{"libraryScan", "librarySave", "librarySave"}));

    // What crosses: the session, the groups and the flags; the whole document otherwise.
    auto again = await(host.gateway.scan("s9")).value();
    // A fresh walk makes the short save possible again, even though the one before it had been
    // given up.
    const auto grouped = std::make_shared<const bn::DesktopLibraryScan>(
        again->copy({.groups = std::vector<bn::DuplicateGroup>{{a->path, b->path}}, .skipped = 4}));
    host.calls.clear();
    ASSERT_TRUE(await(host.gateway.save(grouped)));
    EXPECT_EQ(host.calls.at(0).arguments, Value(Map{{"session", "s9"},
                                                    {"groups", List{List{a->path, b->path}}},
                                                    {"scannedAt", Value::integer(1000)},
                                                    {"duplicatesChecked", false},
                                                    {"skipped", Value::integer(4)},
                                                    {"complete", false}}));
    // A refusal is not a reason to fall back. The error is returned as it is, although
    // "librarySave" would have succeeded.
    host.errors["librarySaveWalk"] = "busy";
    auto refused = await(host.gateway.save(grouped));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "busy");
    host.errors.clear();
    // No answer is set for "libraryLoad", so this load fails and its result is ignored. The save
    // after it sends the whole document for the same scan that went the short way above.
    await(host.gateway.load(nullptr));
    host.calls.clear();
    ASSERT_TRUE(await(host.gateway.save(grouped)));
    EXPECT_EQ(host.calls.at(0).method, "librarySave");
    EXPECT_EQ(host.calls.at(0).arguments, grouped->toJson());
}

// "libraryCompare"'s arguments as the host reads them: what it checks a file
// by (its grant, path, kind and identity) and "whole".
Value compareArguments(const std::vector<bn::EntryPtr>& entries, bool whole)
{
    // The list keeps the order of the entries, and the host's answers are matched to the files by
    // that order.
    List list;
    for (const bn::EntryPtr& entry : entries)
        list.push_back(
            Map{{"root", entry->root}, {"path", entry->path}, {"app", entry->app}, {"identity", entry->identity}});
    return Map{{"entries", std::move(list)}, {"whole", whole}};
}

TEST(DesktopLibraryGateway, ComparisonCallsCarryEachFilesCheckAndReadEveryAnswer)
{
    LibraryHost host;
    // Copied so that its app flag can be set, giving the call one entry where the flag is true.
    auto app = std::make_shared<bn::DesktopFileEntry>(*bntest::libraryEntry("tool.AppImage", 9));
    app->app = true;
    // The quotes and the space in the second name check that special characters survive when the
    // bytes are written directly.
    const std::vector<bn::EntryPtr> entries{bntest::libraryEntry("a", 3), bntest::libraryEntry("b \"q\"", 3), app};
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        // The bytes written straight from the entries are the call's own.
        EXPECT_EQ(HostDesktopLibraryGateway::compareCall(entries, whole),
                  engine::encodeMethodCall({"libraryCompare", compareArguments(entries, whole)}));
    }
    // One answer for each entry, in the same order. The third has an error instead of a digest,
    // and that fails neither the call nor the other two answers.
    host.answers["libraryCompare"] =
        List{Value(Map{{"digest", std::string(64, 'a')}, {"whole", true}}),
             Value(Map{{"digest", std::string(64, 'b')}, {"whole", false}}), Value(Map{{"error", "changed"}})};
    auto digests = await(host.gateway.compare(entries, false));
    ASSERT_TRUE(digests);
    EXPECT_EQ(host.calls.back().arguments, compareArguments(entries, false));
    ASSERT_EQ(digests->size(), 3u);
    EXPECT_TRUE(digests->at(0).whole);
    EXPECT_EQ(digests->at(1).digest, std::string(64, 'b'));
    EXPECT_EQ(digests->at(2).error, "changed");
    // Three files were sent and no answers came back. A list of the wrong length cannot be matched
    // by position, so the whole reply is refused.
    host.answers["libraryCompare"] = List{};
    auto short_ = await(host.gateway.compare(entries, true));
    ASSERT_FALSE(short_);
    EXPECT_EQ(short_.error().kind, ErrorKind::Type);
}

}  // namespace
