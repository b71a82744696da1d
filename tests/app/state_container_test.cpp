// The state container: overrides, watching between providers, notifiers,
// async values with generations, families with auto-dispose, alive tokens.
#include <gtest/gtest.h>
#include <QObject>

#include "app/core/state/ProviderContainer.h"
#include "tests/support/TestSupport.h"

namespace bn {
namespace {

// --- fixtures: providers are global constants ---

int factoryRuns = 0;
// The fixtures form a chain: doubledProvider and counterProvider watch this one, and
// counterTimesTenProvider watches the counter. Replacing or invalidating the base therefore
// reaches all of them. The constants are only descriptions; the values live in each container.
// factoryRuns counts runs of this factory alone, so an override does not raise it.
const Provider<int> baseProvider{"base", [](Ref&) {
                                     ++factoryRuns;
                                     return 1;
                                 }};
const Provider<int> doubledProvider{"doubled", [](Ref& ref) { return ref.watch(baseProvider) * 2; }};

struct CounterState {
    int count = 0;
};
class Counter : public Notifier<CounterState> {
public:
    // The record is held as a shared pointer to const, so whoever keeps an old one can never see
    // it change.
    explicit Counter(int start) : Notifier(std::make_shared<const CounterState>(CounterState{start})) {}
    // Builds a fresh record from the current one and publishes it, rather than changing the count
    // in place.
    void increment() { setState(CounterState{state()->count + 1}); }
    // Counts the dispose calls, so that a test can tell one disposal from none or two.
    int disposals = 0;

protected:
    void onDispose() override { ++disposals; }
};
// The base value only seeds the start count. Because it is watched, a new base value leads to a
// new Counter and not to a change in the running one.
const NotifierProvider<Counter> counterProvider{
    "counter", [](Ref& ref) { return std::make_shared<Counter>(ref.watch(baseProvider)); }};
const Provider<int> counterTimesTenProvider{"counterTimesTen",
                                            [](Ref& ref) { return ref.watch(counterProvider)->count * 10; }};

// An async source whose results the test completes by hand.
std::vector<Promise<int>> pendingLoads;
// Each build adds one promise, so the index is the build number less one: pendingLoads[2] belongs
// to the third load. The tests complete them in whatever order they need.
const AsyncProvider<int> asyncProvider{"async", [](Ref&) {
                                           pendingLoads.emplace_back();
                                           return pendingLoads.back().future();
                                       }};

int familyBuilds = 0;
int familyDisposals = 0;
// The two counters show how often a member is built and dropped; the dispose callback belongs to
// the single build that registered it.
const Family<QString, Provider<int>> lengthFamily{"length", [](Ref& ref, const QString& key) {
                                                      ++familyBuilds;
                                                      ref.onDispose([] { ++familyDisposals; });
                                                      return static_cast<int>(key.size());
                                                  }};

class StateContainerTest : public ::testing::Test {
protected:
    // The counters and promises are globals, so without this reset the exact counts below would
    // depend on which tests ran before.
    void SetUp() override
    {
        factoryRuns = 0;
        pendingLoads.clear();
        familyBuilds = 0;
        familyDisposals = 0;
    }
};

TEST_F(StateContainerTest, ProvidersAreCreatedOnceAndOverridesReplaceThemPerContainer)
{
    ProviderContainer plain;
    EXPECT_EQ(plain.read(doubledProvider), 2);
    EXPECT_EQ(plain.read(baseProvider), 1);
    // The base was needed twice, through doubledProvider and directly, yet its factory ran once
    // because the container keeps the value.
    EXPECT_EQ(factoryRuns, 1);

    ProviderContainer overridden({baseProvider.overrideWithValue(21)});
    // Only the base is overridden, and doubledProvider picks that up through its own watch: 21 * 2
    // = 42.
    EXPECT_EQ(overridden.read(doubledProvider), 42);
    EXPECT_EQ(plain.read(doubledProvider), 2);  // containers are independent
}

TEST_F(StateContainerTest, NotifierPublishesNewRecordsToWidgetsAndDependentProviders)
{
    ProviderContainer container;
    auto counter = container.notifier(counterProvider);
    const auto first = container.read(counterProvider);
    std::vector<int> seen;
    auto widget = std::make_unique<QObject>();
    // watch delivers the current state at once, which is why the list below starts with 1 although
    // the first increment publishes 2.
    container.watch(counterProvider, widget.get(), [&](const auto& state) { seen.push_back(state->count); });

    counter->increment();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(first->count, 1);  // the old record is unchanged
    // First read after the increment to 2, giving 20. The next increment has to make this stored
    // value out of date, or the second read would still give 20.
    EXPECT_EQ(container.read(counterTimesTenProvider), 20);
    counter->increment();
    EXPECT_EQ(container.read(counterTimesTenProvider), 30);

    widget.reset();  // the watch ends with its widget
    counter->increment();
    // The count has reached 4 by now, but the last delivery was 3, made while the widget still
    // lived.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(StateContainerTest, InvalidatingAWatchedProviderRebuildsAndDisposesTheOldNotifier)
{
    int base = 5;
    // The factory captures the local variable by reference, so a changed base is seen only when
    // invalidate makes the factory run again.
    ProviderContainer container({baseProvider.overrideWith([&](Ref&) { return base; })});
    auto oldCounter = container.notifier(counterProvider);
    const AliveToken oldToken = oldCounter->aliveToken();
    std::vector<int> seen;
    // Without a third argument, listen does not deliver the current state, so the 5 never appears
    // in the list.
    Subscription sub = container.listen(counterProvider, [&](const auto& state) { seen.push_back(state->count); });

    base = 7;
    container.invalidate(baseProvider);
    // Everything is checked directly after invalidate, without turning the event loop: the old
    // notifier has ended, and the listener has already moved to its successor and received 7.
    EXPECT_FALSE(oldToken.alive());
    EXPECT_EQ(oldCounter->disposals, 1);
    EXPECT_NE(container.notifier(counterProvider), oldCounter);
    EXPECT_EQ(seen, (std::vector<int>{7}));

    oldCounter->increment();  // a disposed notifier publishes nothing
    EXPECT_EQ(oldCounter->state()->count, 5);
    EXPECT_EQ(seen, (std::vector<int>{7}));
}

TEST_F(StateContainerTest, AsyncValueKeepsPreviousDataAndIgnoresOlderResults)
{
    ProviderContainer container;
    EXPECT_TRUE(container.read(asyncProvider).isLoading());
    ASSERT_EQ(pendingLoads.size(), 1u);
    // The completion reaches the container inside this call, so the data can be read on the next
    // line without turning the event loop.
    pendingLoads[0].complete(10);
    ASSERT_TRUE(container.read(asyncProvider).hasData());
    EXPECT_EQ(*container.read(asyncProvider).value(), 10);

    container.invalidate(asyncProvider);  // generation 2
    container.invalidate(asyncProvider);  // generation 3
    // Each invalidation starts its load immediately and does not wait for a read: one first load
    // and two reloads make three promises.
    ASSERT_EQ(pendingLoads.size(), 3u);
    const auto reloading = container.read(asyncProvider);
    EXPECT_TRUE(reloading.isRefreshing());
    EXPECT_EQ(*reloading.value(), 10);

    // Completing out of order is the point here. If results were taken as they came, the late 20
    // would overwrite the 30.
    pendingLoads[2].complete(30);  // the newest finishes first
    pendingLoads[1].complete(20);  // an older result arrives late and is dropped
    EXPECT_EQ(*container.read(asyncProvider).value(), 30);

    container.invalidate(asyncProvider);
    pendingLoads[3].complete(Error::io(QStringLiteral("Disk gone")));
    const auto failed = container.read(asyncProvider);
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(failed.errorText(), QStringLiteral("Disk gone"));
    EXPECT_EQ(*failed.value(), 30);  // the previous data stays available
}

TEST_F(StateContainerTest, LateAsyncResultAfterContainerEndTouchesNothing)
{
    auto container = std::make_unique<ProviderContainer>();
    container->read(asyncProvider);
    ASSERT_EQ(pendingLoads.size(), 1u);
    container.reset();
    pendingLoads[0].complete(1);  // would write into a freed element without the alive token
    SUCCEED();
}

TEST_F(StateContainerTest, FamilyMembersAreSharedPerKeyAndDisposedWhenUnwatched)
{
    ProviderContainer container;
    std::vector<int> seen;
    {
        // The last argument says whether the current value is delivered on subscribing. It is
        // false here and true for b, so only b records the 3 for the key "abc".
        Subscription a = container.listen(
            lengthFamily(QStringLiteral("abc")), [](int) {}, false);
        Subscription b = container.listen(
            lengthFamily(QStringLiteral("abc")), [&](int v) { seen.push_back(v); }, true);
        // Compares addresses: a family must return the same provider object for equal keys, or the
        // two subscriptions would not share one value.
        EXPECT_EQ(&lengthFamily(QStringLiteral("abc")), &lengthFamily(QStringLiteral("abc")));
        EXPECT_EQ(container.read(lengthFamily(QStringLiteral("hello"))), 5);
        // Three uses but two builds, one for "abc" and one for "hello", since both subscriptions
        // share a member.
        EXPECT_EQ(familyBuilds, 2);
        a.cancel();
        // Unused members are dropped from the event loop and not at the moment of cancelling, so
        // it has to run before existence is checked.
        bntest::drainEvents();
        EXPECT_TRUE(container.exists(lengthFamily(QStringLiteral("abc"))));     // still listened to by b
        EXPECT_FALSE(container.exists(lengthFamily(QStringLiteral("hello"))));  // read only, then dropped
    }
    // Leaving the scope ended b, the last listener for "abc", so this turn drops that member as
    // well.
    bntest::drainEvents();
    EXPECT_FALSE(container.exists(lengthFamily(QStringLiteral("abc"))));
    EXPECT_EQ(familyDisposals, 2);
    EXPECT_EQ(seen, (std::vector<int>{3}));
}

TEST_F(StateContainerTest, NestedPublishNeverLeavesAListenerWithAStaleValue)
{
    ProviderContainer container;
    auto counter = container.notifier(counterProvider);
    int lastSeenBySecond = -1;
    // The first listener reacts to 2 by publishing 3 while 2 is being delivered.
    Subscription first = counter->listen([&](const auto& state) {
        if (state->count == 2)
            counter->increment();
    });
    // Subscribed second on purpose: when 2 is published, the first listener has already moved on
    // to 3 before this one is served. A delivery of the 2 afterwards would leave it behind the
    // real state.
    Subscription second = counter->listen([&](const auto& state) { lastSeenBySecond = state->count; });
    counter->increment();
    EXPECT_EQ(counter->state()->count, 3);
    EXPECT_EQ(lastSeenBySecond, 3);
}

TEST(FutureTest, CallbacksRunOnceInOrderAndAfterCompletionAtOnce)
{
    Promise<int> promise;
    std::vector<int> order;
    promise.future().then([&](const Result<int>& r) { order.push_back(r.value()); });
    promise.future().then([&](const Result<int>& r) { order.push_back(r.value() + 1); });
    EXPECT_TRUE(promise.complete(5));
    EXPECT_FALSE(promise.complete(9));  // first completion wins
    // The future is already complete, so this continuation runs inside then and adds 5 + 2 = 7
    // before the comparison.
    promise.future().then([&](const Result<int>& r) { order.push_back(r.value() + 2); });
    EXPECT_EQ(order, (std::vector<int>{5, 6, 7}));
}

TEST(FutureTest, ThenWithAnOwnerRunsOnlyWhileTheOwnerLives)
{
    struct Case {
        const char* name;
        bool completeFirst;  // the future is complete before the continuation is added
        bool ownerDies;      // the owner dies before the future completes (or before then, when complete)
        bool runs;
    };
    // The rows cross both orders of completion with a living and a dead owner; the owner alone
    // decides whether the continuation runs.
    const Case cases[] = {
        {"pending, owner alive", false, false, true},
        {"pending, owner died before the result", false, true, false},
        {"complete, owner alive", true, false, true},
        {"complete, owner already gone", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Promise<int> promise;
        auto owner = std::make_unique<AliveFlag>();
        const AliveToken token = owner->token();
        auto held = std::make_shared<int>(0);  // what the continuation holds
        std::weak_ptr<int> watch = held;
        std::vector<int> seen;
        if (c.completeFirst)
            promise.complete(4);
        if (c.ownerDies && c.completeFirst)
            owner.reset();
        // The shared pointer is moved into the continuation, which then is its sole owner. The
        // weak pointer therefore expires only once the continuation itself has been destroyed.
        promise.future().then(token,
                              [&seen, held = std::move(held)](const Result<int>& r) { seen.push_back(r.value()); });
        if (c.ownerDies && !c.completeFirst)
            owner.reset();
        // Finishes the pending cases. Where the promise was completed earlier this call changes
        // nothing, because the first completion wins.
        promise.complete(4);
        EXPECT_EQ(seen, c.runs ? std::vector<int>{4} : std::vector<int>{});
        EXPECT_TRUE(watch.expired()) << "a continuation that ran or was dropped keeps nothing alive";
    }
}

TEST(FutureTest, PromiseGuardCompletesWithTheFallbackOnlyWhenDroppedUnfinished)
{
    std::vector<bool> seen;
    Future<bool> finished = Future<bool>::ready(false);
    {
        PromiseGuard<bool> run(false);
        run.future().then([&](const Result<bool>& r) { seen.push_back(r.value()); });
        EXPECT_TRUE(run.complete(true));
        // A copy shares the run, so the guard may act only when the last copy goes. By then the
        // run is complete, and the fallback false must not be delivered after the true.
        auto step = [run] {};  // a later step that still holds the run
        (void)step;
    }
    EXPECT_EQ(seen, std::vector<bool>{true}) << "a completed run is not completed again";

    // A run whose last step was dropped unrun: its owner died mid-way.
    Promise<int> reply;
    {
        auto owner = std::make_unique<AliveFlag>();
        PromiseGuard<bool> run(false);
        finished = run.future();
        // The continuation takes a copy of the guard. Once the local one leaves the scope, the
        // reply's future holds the last copy and keeps the run open.
        reply.future().then(owner->token(), [run](const Result<int>&) { run.complete(true); });
        owner.reset();
    }
    EXPECT_FALSE(finished.isReady()) << "the step still waits for the reply";
    // With its owner dead, the continuation is dropped instead of run. That destroys the last
    // guard, which completes the run with its fallback, false.
    reply.complete(1);
    ASSERT_TRUE(finished.isReady());
    EXPECT_FALSE(finished.result()->value());
}

TEST(LifetimeTest, AliveTokenAndGenerationGuardLateWork)
{
    // A token that was never taken from a flag counts as dead, so work guarded by it would not
    // run.
    AliveToken token;
    EXPECT_FALSE(token.alive());
    {
        AliveFlag flag;
        token = flag.token();
        EXPECT_TRUE(token.alive());
    }
    EXPECT_FALSE(token.alive());

    Generation generation;
    const auto first = generation.next();
    // Taking a new number makes it the current one and outdates the number before it.
    const auto second = generation.next();
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
}

TEST(ContainerLookupTest, WidgetsFindTheContainerOfTheirRoot)
{
    ProviderContainer container;
    QObject root;
    auto* child = new QObject(&root);
    EXPECT_EQ(ProviderContainer::of(child), nullptr);
    // Only the root is attached, so the lookup that starts at the child has to find the container
    // through its parent.
    container.attachTo(&root);
    EXPECT_EQ(ProviderContainer::of(child), &container);
}

}  // namespace
}  // namespace bn
