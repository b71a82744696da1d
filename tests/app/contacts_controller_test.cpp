// The contacts controller over the real gateway and channel, against the
// simulated contacts host: access states, scans, bad replies, open, and the
// races between refresh, scan and open.
#include <gtest/gtest.h>

#include "app/features/contacts/application/ContactsController.h"
#include "app/features/contacts/application/ContactsServices.h"
#include "app/services/HostChannels.h"
#include "engine/BinaryMessenger.h"
#include "protocol/ContactsMethods.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/src/SimulatedContactsHost.h"

using namespace bn;

namespace {

// Joins a real controller to the simulated host through one shared messenger: the host is built on
// it, and the container hands the same messenger to the controller by override. The declaration
// order matters, because the host and the container are both built from the messenger, and members
// are destroyed in reverse, so the container goes first.
class ContactsControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    phonesim::SimulatedContactsHost host{messenger};
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<Override>{binaryMessengerProvider.overrideWithValue(messenger)});

    std::shared_ptr<ContactsController> controller() { return container->notifier(contactsControllerProvider); }
    // Reads the container afresh on each call. The result is an immutable snapshot, so a test that
    // waits for a change has to call this again.
    std::shared_ptr<const ContactsState> state() { return container->read(contactsControllerProvider); }

    // Runs the operation until its future completes.
    void run(const Future<void>& operation)
    {
        // Spinning is what lets queued messages move between controller and host. A failed
        // assertion here returns from this helper only, so the test goes on with its next line.
        ASSERT_TRUE(bntest::spinUntil([&] { return operation.isReady(); }));
    }
    void useTwoDuplicates()
    {
        // "+41 44 123 45 67" and "0041 44 123 45 67" normalise to the same key, so contacts 1 and
        // 3 are duplicates. Contact 2 has neither name nor details and joins no group.
        host.setContacts("full", {{"1", "Ada", {"+41 44 123 45 67"}, {}},
                                  {"2", "", {}, {}},
                                  {"3", "Ada L.", {"0041 44 123 45 67"}, {"ada@example.org"}}});
    }
};

TEST_F(ContactsControllerTest, StartsNotDetermined)
{
    const auto s = state();
    EXPECT_EQ(s->access, "notDetermined");
    EXPECT_FALSE(s->allowed());
    EXPECT_TRUE(s->contacts.empty());
    EXPECT_FALSE(s->busy);
    EXPECT_FALSE(s->message);
}

TEST_F(ContactsControllerTest, RefreshWithAccessScansAndGroups)
{
    useTwoDuplicates();
    // Replaces the three contacts set just above, so the scan below finds two. "limited" is an
    // access under which contacts may still be read.
    host.setContacts("limited", {{"1", "Ada", {"+41 44 123 45 67"}, {}}, {"3", "Ada L.", {"0041 44 123 45 67"}, {}}});
    std::vector<std::shared_ptr<const ContactsState>> published;
    auto sub = container->listen(contactsControllerProvider, [&](const auto& s) { published.push_back(s); });
    run(controller()->refresh());
    // Two states are published, the busy one and the result. The wait for the access answer before
    // them is not published, and neither is the state held at the time of subscribing.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[0]->busy);  // the scan starts with the access it had
    EXPECT_EQ(published[0]->access, "notDetermined");
    EXPECT_EQ(state()->access, "limited");
    EXPECT_TRUE(state()->allowed());
    EXPECT_FALSE(state()->busy);
    ASSERT_EQ(state()->contacts.size(), 2u);
    ASSERT_EQ(state()->duplicates.size(), 1u);
    EXPECT_EQ(host.callCount("scan"), 1u);
    // A refresh scans with "request" false, whereas an explicit scan(true) sends true.
    EXPECT_EQ(host.calls().back().arguments, (engine::Value(engine::Map{{"request", false}})));
}

TEST_F(ContactsControllerTest, RefreshWithoutAccessShowsIt)
{
    // One controller goes through all three values, so each pass also has to overwrite the access
    // left by the pass before. The host does hold a contact, yet no scan is sent to fetch it.
    for (const char* access : {"denied", "unsupported", "restricted"}) {
        host.setContacts(access, {{"1", "Ada", {}, {}}});
        run(controller()->refresh());
        EXPECT_EQ(state()->access, access);
        EXPECT_FALSE(state()->message) << access;
        EXPECT_FALSE(state()->busy);
    }
    EXPECT_EQ(host.callCount("scan"), 0u);
}

TEST_F(ContactsControllerTest, FailingAccessMeansUnavailable)
{
    for (int variant = 0; variant < 3; ++variant) {
        // Clears the script first, so that the failure set up for one variant does not remain in
        // force for the next.
        host.script("access") = {};
        if (variant == 0)
            host.script("access").notImplemented = true;
        else if (variant == 1)
            host.script("access").error = engine::MethodError{"denied", "no", {}};
        else
            host.script("access").reply = engine::Value();  // null
        run(controller()->refresh());
        // Variant 1 fails with the error code "denied", but the state becomes "unsupported": an
        // error code is not read as an access value, only a proper reply is.
        EXPECT_EQ(state()->access, "unsupported") << variant;
        EXPECT_EQ(state()->message, contacts_message::unavailable) << variant;
    }
}

TEST_F(ContactsControllerTest, BadScanRepliesFailTheWholeScan)
{
    // A complete, valid item. The cases below each spoil one thing about it or about the reply
    // around it, so a failure points at a single check.
    const engine::Value good =
        engine::Map{{"id", "1"}, {"name", "Ada"}, {"phones", engine::List{}}, {"emails", engine::List{}}};
    // Builds a copy of the good item with the value of one key replaced, or with that key left out
    // when drop is set. This keeps "missing" and "null" apart as separate cases.
    auto item = [&](const char* key, engine::Value value, bool drop = false) {
        engine::Map map;
        for (const auto& [k, v] : *good.asMap()) {
            if (*k.asString() != key)
                map.emplace_back(k, v);
            else if (!drop)
                map.emplace_back(k, value);
        }
        return engine::Value(map);
    };
    auto reply = [](engine::Value access, engine::Value items) {
        return engine::Value(engine::Map{{"access", std::move(access)}, {"items", std::move(items)}});
    };
    // One bad entry spoils the whole reply. In "item null" a valid contact comes first, and the
    // list must still end up empty rather than hold that one contact.
    const std::pair<const char*, engine::Value> cases[] = {
        {"null reply", engine::Value()},
        {"a list", engine::List{}},
        {"access null", reply(engine::Value(), engine::List{good})},
        {"access missing", engine::Map{{"items", engine::List{good}}}},
        {"items null", reply("full", engine::Value())},
        {"items a map", reply("full", engine::Map{})},
        {"item null", reply("full", engine::List{good, engine::Value()})},
        {"item a text", reply("full", engine::List{good, "1"})},
        {"id a number", reply("full", engine::List{item("id", 7)})},
        {"name missing", reply("full", engine::List{item("name", {}, true)})},
        {"name null", reply("full", engine::List{item("name", engine::Value())})},
        {"phones a text", reply("full", engine::List{item("phones", "123")})},
        {"emails missing", reply("full", engine::List{item("emails", {}, true)})},
        {"a phone null", reply("full", engine::List{item("phones", engine::List{"1234567", engine::Value()})})},
        {"an email a number", reply("full", engine::List{item("emails", engine::List{1})})},
    };
    host.setContacts("full", {{"1", "Ada", {}, {}}});
    // A successful scan comes first, so that the first bad reply has a contact to clear and an
    // access of "full" to keep.
    run(controller()->refresh());
    ASSERT_EQ(state()->contacts.size(), 1u);
    for (const auto& [what, bad] : cases) {
        host.script("scan").reply = bad;
        run(controller()->scan());
        EXPECT_TRUE(state()->contacts.empty()) << what;
        EXPECT_EQ(state()->message, contacts_message::readFailed) << what;
        EXPECT_EQ(state()->access, "full") << what;  // kept as it was
        EXPECT_FALSE(state()->busy) << what;
    }
    // Extra keys are fine, and a good scan clears the message.
    host.script("scan").reply = reply("full", engine::List{item("extra", 1)});
    // The state still carries the failure message of the last bad case here, which is what the
    // check for no message relies on.
    run(controller()->scan());
    EXPECT_EQ(state()->contacts.size(), 1u);
    EXPECT_FALSE(state()->message);
}

TEST_F(ContactsControllerTest, ScanErrorKeepsTheAccessItHad)
{
    host.setContacts("denied", {});
    // Brings the access to "denied" without sending a scan, so the scan below is the first one and
    // its error meets a known access.
    run(controller()->refresh());
    host.script("scan").error = engine::MethodError{"denied", "The user said no", {}};
    run(controller()->scan(true));
    EXPECT_EQ(state()->access, "denied");
    EXPECT_EQ(state()->message, contacts_message::readFailed);
    EXPECT_EQ(host.calls().back().arguments, (engine::Value(engine::Map{{"request", true}})));
}

TEST_F(ContactsControllerTest, WhileScanningEverythingElseWaits)
{
    useTwoDuplicates();
    // The host receives the call but withholds its reply until release(), which keeps the
    // controller busy for as long as the test needs.
    host.script("scan").hold = true;
    auto scan = controller()->scan(true);
    EXPECT_TRUE(state()->busy);
    EXPECT_TRUE(state()->contacts.empty());
    // Refresh, a second scan and open do nothing at all.
    EXPECT_TRUE(controller()->refresh().isReady());
    EXPECT_TRUE(controller()->scan().isReady());
    // A future that is ready at once shows that the call was refused, not queued for later.
    EXPECT_TRUE(controller()->open("1").isReady());
    // Messages are delivered by the event loop, so the count below means something only after it
    // has run: a call sent by mistake would still be waiting in the queue.
    bntest::drainEvents();
    EXPECT_EQ(host.calls().size(), 1u);
    host.release();
    run(scan);
    EXPECT_FALSE(state()->busy);
    EXPECT_EQ(state()->contacts.size(), 3u);
}

TEST_F(ContactsControllerTest, RefreshRacingAScanPublishesNothing)
{
    useTwoDuplicates();
    host.setContacts("denied", {});
    host.script("access").hold = true;
    auto refresh = controller()->refresh();  // waits for access
    // Set before any event has run, so the access call that is still queued will find "full". A
    // refresh that ignored the running scan would therefore go on to start a second one.
    host.setContacts("full", {{"1", "Ada", {}, {}}});
    host.script("scan").hold = true;
    auto scan = controller()->scan(true);  // the consent dialog's scan starts meanwhile
    bntest::drainEvents();
    // Releasing by method name lets the access answer arrive while the scan is still held, which
    // is the order this race needs.
    host.release("access");  // refresh's old answer: "full", but a scan has started
    run(refresh);
    EXPECT_TRUE(state()->busy);  // still the scan's state; no second scan allowed
    EXPECT_EQ(host.callCount("scan"), 1u);
    host.release("scan");
    run(scan);
    EXPECT_FALSE(state()->busy);
    EXPECT_EQ(state()->contacts.size(), 1u);
}

TEST_F(ContactsControllerTest, TwoRefreshesOverlap_LastWins)
{
    host.script("access").hold = true;
    host.setContacts("denied", {});
    auto first = controller()->refresh();
    // Waiting for access does not make the controller busy, so the second refresh is not refused
    // and sends its own access call. That is why the host counts two.
    auto second = controller()->refresh();
    EXPECT_EQ(host.callCount("access"), 0u);  // queued, not yet delivered
    bntest::drainEvents();
    EXPECT_EQ(host.callCount("access"), 2u);
    host.release();
    run(first);
    run(second);
    EXPECT_EQ(state()->access, "denied");
}

TEST_F(ContactsControllerTest, OpenRefreshesAfterwards)
{
    useTwoDuplicates();
    run(controller()->refresh());
    // The edit is made before done() ends the open call. The controller asks again only after
    // that, so it has to see one contact instead of three.
    host.setOpener([this](const std::string&, std::function<void()> done) {
        host.setContacts("full", {{"1", "Ada", {}, {}}});  // edited in the system's contacts
        done();
    });
    run(controller()->open("3"));
    EXPECT_EQ(host.openedIds(), std::vector<std::string>{"3"});
    // One access call comes from the refresh at the start and one from the refresh that follows
    // the open.
    EXPECT_EQ(host.callCount("access"), 2u);
    EXPECT_EQ(state()->contacts.size(), 1u);
}

TEST_F(ContactsControllerTest, FailingOpenClearsTheList)
{
    useTwoDuplicates();
    run(controller()->refresh());
    // The scripted error ends the open call as failed, while the two earlier answers, access and
    // scan, remain good.
    host.script("open").error = engine::MethodError{"missing", "gone", {}};
    run(controller()->open("3"));
    EXPECT_TRUE(state()->contacts.empty());
    EXPECT_TRUE(state()->duplicates.empty());
    EXPECT_EQ(state()->access, "full");
    EXPECT_EQ(state()->message, contacts_message::openFailed);
    EXPECT_EQ(host.callCount("access"), 1u);  // no refresh after a failure
}

TEST_F(ContactsControllerTest, ResultsAfterDisposeAreDropped)
{
    useTwoDuplicates();
    host.script("scan").hold = true;
    // This reference keeps the controller object alive once the container is gone, so its last
    // state can still be read.
    auto controllerRef = controller();
    auto scan = controllerRef->scan();
    bntest::drainEvents();
    container.reset();  // disposes the controller
    host.release();
    // Dropping the result does not drop the caller: the future must still complete after disposal.
    run(scan);
    EXPECT_TRUE(controllerRef->state()->busy);  // nothing published after the end
}

TEST_F(ContactsControllerTest, WithoutHostEveryCallFails)
{
    // A messenger of its own with no host behind it. The fixture's messenger would not do, since
    // the simulated host answers there.
    auto bare = std::make_unique<ProviderContainer>(
        std::vector<Override>{binaryMessengerProvider.overrideWithValue(engine::createMessenger())});
    auto contacts = bare->notifier(contactsControllerProvider);
    run(contacts->refresh());
    EXPECT_EQ(contacts->state()->access, "unsupported");
    EXPECT_EQ(contacts->state()->message, contacts_message::unavailable);
}

}  // namespace
