#pragma once
// The state container: named values ("providers") created on first use,
// kept per container, overridable at start-up and in tests, and watched by
// widgets and by other providers.
//
// Declaring providers (global constants, usually in the header of the service
// or controller they offer, defined once in its .cpp):
//
//   extern const Provider<std::shared_ptr<LocalStore>> localStoreProvider;
//   const Provider<std::shared_ptr<LocalStore>> localStoreProvider{
//       "localStore", [](Ref&) { return std::make_shared<MemoryLocalStore>(); }};
//
//   // A controller: a Notifier<S> subclass; watching it gives its state record.
//   const NotifierProvider<LocalDataController> localDataProvider{
//       "localData", [](Ref& ref) { return std::make_shared<LocalDataController>(ref); }};
//
//   // An asynchronous value: the factory returns a Future<T>.
//   const AsyncProvider<StorageSnapshot> storageSnapshotProvider{
//       "storageSnapshot", [](Ref& ref) { return ref.watch(storageServiceProvider)->readStorage(); }};
//
//   // A keyed family: one auto-disposed provider per key.
//   const Family<QString, AsyncProvider<QImage>> thumbnailProvider{
//       "thumbnail", [](Ref& ref, const QString& uri) { return loadThumbnail(uri); }};
//   container.read(thumbnailProvider(uri));
//
// Using a container (one at the app root; every test makes its own):
//
//   ProviderContainer container({localStoreProvider.overrideWithValue(store),
//                                initialLocalDataProvider.overrideWithValue(data)});
//   container.attachTo(rootWidget);                    // ProviderContainer::of(widget) finds it
//   auto data = container.read(localDataProvider);     // the state: shared_ptr<const LocalData>
//   container.notifier(localDataProvider)->retry();    // the controller itself
//
//   // In a widget: call `onChange` now and after every change, for as long as
//   // `this` lives (the subscription is a child object of `this`).
//   container.watch(localDataProvider, this, [this](const auto& data) { render(*data); });
//   // Or keep the subscription as a member (ends before the widget's members do):
//   sub_ = container.listen(storageSnapshotProvider, [this](const auto& v) { render(v); });
//
//   container.invalidate(storageSnapshotProvider);     // read again (keeps previous data while loading)
//
// Inside a factory, `Ref` reads other providers; `ref.watch(p)` also rebuilds
// this provider whenever p changes (a rebuilt notifier is disposed and
// replaced; a rebuilt async value loads again). `ref.read(p)` does not.
//
// Rules: main thread only; factories must not throw (an exception from an
// AsyncProvider factory becomes its error state); a provider must not watch
// itself, directly or through others (the container stops the program with a
// message). Listeners are called synchronously when a value changes.
// Auto-disposed providers (family members, or Lifetime::AutoDispose) are
// disposed on the next event loop turn after their last listener or
// dependent went away.
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/state/AsyncValue.h"
#include "app/core/state/Future.h"
#include "app/core/state/Lifetime.h"
#include "app/core/state/Notifier.h"
#include "app/core/state/Subscription.h"

namespace bn {

class ProviderBase;
class Ref;
template <class N>
class NotifierProvider;

enum class ProviderLifetime {
    KeepAlive,    // kept until the container ends
    AutoDispose,  // disposed once nobody listens to it or watches it
};

// A replacement factory for one provider in one container.
class Override {
public:
    const ProviderBase* provider() const { return provider_; }
    const void* factory() const { return factory_.get(); }

private:
    template <class>
    friend class Provider;
    template <class>
    friend class NotifierProvider;
    template <class>
    friend class AsyncProvider;
    Override(const ProviderBase* provider, std::shared_ptr<const void> factory)
        : provider_(provider),
          factory_(std::move(factory))
    {}
    const ProviderBase* provider_;
    std::shared_ptr<const void> factory_;
};

namespace detail {

class ContainerCore;

// The state of one provider inside one container.
class ElementBase {
public:
    ElementBase(ContainerCore& core, const ProviderBase& provider) : core_(core), provider_(provider) {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    const ProviderBase& provider() const { return provider_; }
    ContainerCore& core() const { return core_; }
    bool isBuilding() const { return building_; }

    // First build (no notification).
    void mount();
    // Ends the current build and builds again, then tells the listeners.
    void rebuild();
    // Ends the current build for good (container end or auto-dispose).
    void unmount();

    // Ref support.
    void addDependency(const ProviderBase& dependency, Subscription subscription);
    bool dependsOn(const ProviderBase& dependency) const { return watched_.count(&dependency) != 0; }
    void addDisposer(std::function<void()> disposer) { disposers_.push_back(std::move(disposer)); }
    AliveToken buildToken() const { return alive_ ? alive_->token() : AliveToken(); }

    virtual std::size_t listenerCount() const = 0;
    virtual void setOnLastListenerGone(std::function<void()> callback) = 0;

protected:
    virtual void build(Ref& ref) = 0;  // create the value of a new build
    virtual void notifyCurrent() = 0;  // tell the listeners the current value
    virtual void endBuild() {}         // release what build() created

private:
    void finishBuild();

    ContainerCore& core_;
    const ProviderBase& provider_;
    std::unique_ptr<AliveFlag> alive_;  // one per build
    std::vector<Subscription> dependencies_;
    std::set<const ProviderBase*> watched_;
    std::vector<std::function<void()>> disposers_;
    bool building_ = false;
};

// An element that holds a value of type V and tells listeners about changes.
template <class V>
class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    const V& value() const { return *value_; }
    bool hasValue() const { return value_.has_value(); }
    Subscription listen(std::function<void(const V&)> callback) { return listeners_.add(std::move(callback)); }
    std::size_t listenerCount() const override { return listeners_.size(); }
    void setOnLastListenerGone(std::function<void()> callback) override { listeners_.setOnEmpty(std::move(callback)); }

protected:
    // During a build only stores the value; the rebuild tells the listeners once.
    void setValue(V value)
    {
        value_ = std::move(value);
        if (!isBuilding())
            listeners_.notify(*value_);
    }
    void notifyCurrent() override
    {
        if (value_)
            listeners_.notify(*value_);
    }

private:
    std::optional<V> value_;
    ListenerList<V> listeners_;
};

// Deletes its subscription together with the QObject it is a child of.
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(QObject* parent, Subscription subscription)
        : QObject(parent),
          subscription_(std::move(subscription))
    {}

private:
    Subscription subscription_;
};

class ContainerCore : public std::enable_shared_from_this<ContainerCore> {
public:
    explicit ContainerCore(const std::vector<Override>& overrides);
    ~ContainerCore();

    // The element of `provider`, created and built on first use.
    ElementBase& element(const ProviderBase& provider);
    template <class P>
    typename P::Element& elementOf(const P& provider)
    {
        return static_cast<typename P::Element&>(element(provider));
    }
    void invalidate(const ProviderBase& provider);
    // Auto-dispose: look again on the next event loop turn.
    void scheduleDisposeCheck(const ProviderBase& provider);
    bool contains(const ProviderBase& provider) const { return elements_.count(&provider) != 0; }

private:
    std::map<const ProviderBase*, std::unique_ptr<ElementBase>> elements_;
    std::map<const ProviderBase*, Override> overrides_;
    QObject timerContext_;
    bool ending_ = false;
};

}  // namespace detail

// The identity of a provider: compared by address, so providers are global
// constants (or members of a Family) and never copied.
class ProviderBase {
public:
    ProviderBase(std::string name, ProviderLifetime lifetime) : name_(std::move(name)), lifetime_(lifetime) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const std::string& name() const { return name_; }
    bool autoDispose() const { return lifetime_ == ProviderLifetime::AutoDispose; }

    // Used by the container; `overrideFactory` is null or this provider's Factory.
    virtual std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore& core,
                                                               const void* overrideFactory) const = 0;

private:
    std::string name_;
    ProviderLifetime lifetime_;
};

// Given to factories: reads and watches other providers of the same container.
// A notifier may keep a copy to read providers later ("the store that
// localStoreProvider holds now"); only use it while the notifier is alive.
class Ref {
public:
    Ref(std::weak_ptr<detail::ContainerCore> core, detail::ElementBase* element)
        : core_(std::move(core)),
          element_(element),
          token_(element ? element->buildToken() : AliveToken())
    {}

    // The value of `provider` (the state record for a NotifierProvider), and
    // rebuild this provider when it changes. Only inside the factory; called
    // later (from a controller's operation) it acts like read().
    template <class P>
    typename P::Value watch(const P& provider)
    {
        auto& core = lockCore();
        auto& dependency = core.elementOf(provider);
        if (token_.alive() && element_ && element_->isBuilding() && !element_->dependsOn(provider)) {
            detail::ElementBase* self = element_;
            element_->addDependency(provider, dependency.listen([self](const typename P::Value&) {
                if (!self->isBuilding())
                    self->rebuild();
            }));
        }
        return dependency.value();
    }
    // The value of `provider` without watching it.
    template <class P>
    typename P::Value read(const P& provider)
    {
        return lockCore().elementOf(provider).value();
    }
    // The controller of a NotifierProvider.
    template <class N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider);
    // Rebuild `provider` now if it exists (an async value loads again).
    void invalidate(const ProviderBase& provider) { lockCore().invalidate(provider); }
    // Runs when this build ends (rebuild, auto-dispose or container end).
    // It must not read providers: at the container's end they are gone.
    void onDispose(std::function<void()> callback)
    {
        if (token_.alive() && element_)
            element_->addDisposer(std::move(callback));
    }
    // Alive until this build ends.
    AliveToken aliveToken() const { return token_; }

private:
    detail::ContainerCore& lockCore();
    std::weak_ptr<detail::ContainerCore> core_;
    detail::ElementBase* element_;
    AliveToken token_;
};

// A plain value or service: `T factory(Ref&)`. Rebuilt when a watched provider changes.
template <class T>
class Provider : public ProviderBase {
public:
    using Value = T;
    using Built = T;
    using Factory = std::function<T(Ref&)>;

    class Element : public detail::ValueElement<T> {
    public:
        Element(detail::ContainerCore& core, const ProviderBase& provider, Factory factory)
            : detail::ValueElement<T>(core, provider),
              factory_(std::move(factory))
        {}

    protected:
        void build(Ref& ref) override { this->setValue(factory_(ref)); }

    private:
        Factory factory_;
    };

    Provider(std::string name, Factory factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime),
          factory_(std::move(factory))
    {}

    Override overrideWith(Factory factory) const
    {
        return Override(this, std::make_shared<Factory>(std::move(factory)));
    }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) { return value; });
    }

    std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore& core,
                                                       const void* overrideFactory) const override
    {
        const Factory& factory = overrideFactory ? *static_cast<const Factory*>(overrideFactory) : factory_;
        return std::make_unique<Element>(core, *this, factory);
    }

private:
    Factory factory_;
};

// A controller: `std::shared_ptr<N> factory(Ref&)` where N derives from
// Notifier<S>. Watching or reading gives the state record (shared_ptr<const S>);
// notifier() gives the controller.
template <class N>
class NotifierProvider : public ProviderBase {
public:
    using State = typename N::State;
    using Value = std::shared_ptr<const State>;
    using Built = std::shared_ptr<N>;
    using Factory = std::function<std::shared_ptr<N>(Ref&)>;

    class Element : public detail::ValueElement<Value> {
    public:
        Element(detail::ContainerCore& core, const ProviderBase& provider, Factory factory)
            : detail::ValueElement<Value>(core, provider),
              factory_(std::move(factory))
        {}
        const std::shared_ptr<N>& notifier() const { return notifier_; }

    protected:
        void build(Ref& ref) override
        {
            notifier_ = factory_(ref);
            changes_ = notifier_->listen([this](const Value& state) { this->setValue(state); });
            this->setValue(notifier_->state());
        }
        void endBuild() override
        {
            changes_.cancel();
            if (notifier_)
                notifier_->dispose();
        }

    private:
        Factory factory_;
        std::shared_ptr<N> notifier_;
        Subscription changes_;
    };

    NotifierProvider(std::string name, Factory factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime),
          factory_(std::move(factory))
    {}

    Override overrideWith(Factory factory) const
    {
        return Override(this, std::make_shared<Factory>(std::move(factory)));
    }

    std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore& core,
                                                       const void* overrideFactory) const override
    {
        const Factory& factory = overrideFactory ? *static_cast<const Factory*>(overrideFactory) : factory_;
        return std::make_unique<Element>(core, *this, factory);
    }

private:
    Factory factory_;
};

// An asynchronous value: `Future<T> factory(Ref&)`; watching gives AsyncValue<T>.
// Every (re)build raises a generation counter and starts loading, keeping the
// previous data; a result is applied only if its build is still the newest
// and alive, so an older result never overwrites a newer one.
template <class T>
class AsyncProvider : public ProviderBase {
public:
    using Value = AsyncValue<T>;
    using Built = Future<T>;
    using Factory = std::function<Future<T>(Ref&)>;

    class Element : public detail::ValueElement<Value> {
    public:
        Element(detail::ContainerCore& core, const ProviderBase& provider, Factory factory)
            : detail::ValueElement<Value>(core, provider),
              factory_(std::move(factory))
        {}
        std::uint64_t generation() const { return generation_.current(); }

    protected:
        void build(Ref& ref) override
        {
            const auto ticket = generation_.next();
            this->setValue(this->hasValue() ? this->value().asLoading() : Value::loading());
            start(ref).then([this, ticket, token = ref.aliveToken()](const Result<T>& result) {
                if (!token.alive() || !generation_.isCurrent(ticket))
                    return;  // a newer build replaced this one, or the element ended
                this->setValue(result ? Value::data(result.value()) : this->value().asError(result.error().message));
            });
        }

    private:
        // The factory's future; an exception becomes a failed load.
        Future<T> start(Ref& ref)
        {
            try {
                return factory_(ref);
            } catch (const std::exception& e) {
                return Future<T>::ready(Error::format(QString::fromUtf8(e.what())));
            } catch (...) {
                return Future<T>::ready(Error::format(QStringLiteral("Unknown failure")));
            }
        }

        Factory factory_;
        Generation generation_;
    };

    AsyncProvider(std::string name, Factory factory, ProviderLifetime lifetime = ProviderLifetime::KeepAlive)
        : ProviderBase(std::move(name), lifetime),
          factory_(std::move(factory))
    {}

    Override overrideWith(Factory factory) const
    {
        return Override(this, std::make_shared<Factory>(std::move(factory)));
    }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) { return Future<T>::ready(value); });
    }

    std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore& core,
                                                       const void* overrideFactory) const override
    {
        const Factory& factory = overrideFactory ? *static_cast<const Factory*>(overrideFactory) : factory_;
        return std::make_unique<Element>(core, *this, factory);
    }

private:
    Factory factory_;
};

// One auto-disposed provider of kind P per key; `family(key)` gives it.
// The factory gets the key: `P::Built factory(Ref&, const K&)`. K needs operator<.
// Each container keeps a member's value only while something listens to it.
template <class K, class P>
class Family {
public:
    using Factory = std::function<typename P::Built(Ref&, const K&)>;

    Family(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    const P& operator()(const K& key) const
    {
        auto it = members_.find(key);
        if (it == members_.end()) {
            auto factory = factory_;
            auto member = std::make_unique<P>(
                name_, [factory, key](Ref& ref) { return factory(ref, key); }, ProviderLifetime::AutoDispose);
            it = members_.emplace(key, std::move(member)).first;
        }
        return *it->second;
    }

private:
    std::string name_;
    Factory factory_;
    mutable std::map<K, std::unique_ptr<P>> members_;  // provider identities, stable per key
};

class ProviderContainer {
public:
    explicit ProviderContainer(const std::vector<Override>& overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The current value (the state record for a NotifierProvider, an
    // AsyncValue for an AsyncProvider), creating the provider on first use.
    template <class P>
    typename P::Value read(const P& provider)
    {
        return core_->elementOf(provider).value();
    }
    // The controller of a NotifierProvider.
    template <class N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider)
    {
        return core_->elementOf(provider).notifier();
    }

    // Calls `callback` with every new value until the subscription ends
    // (and at once with the current value when `fireImmediately`).
    template <class P>
    Subscription listen(const P& provider, std::function<void(const typename P::Value&)> callback,
                        bool fireImmediately = false)
    {
        auto& element = core_->elementOf(provider);
        Subscription subscription = element.listen(callback);
        if (fireImmediately)
            callback(element.value());
        return subscription;
    }

    // Calls `callback` now and with every new value while `owner` lives.
    template <class P>
    void watch(const P& provider, QObject* owner, std::function<void(const typename P::Value&)> callback)
    {
        new detail::SubscriptionHolder(owner, listen(provider, callback));
        callback(core_->elementOf(provider).value());
    }

    // Rebuilds `provider` now if it exists: an async value loads again (keeping
    // its previous data while loading), a notifier is replaced.
    void invalidate(const ProviderBase& provider) { core_->invalidate(provider); }
    // Whether the provider currently has a value in this container.
    bool exists(const ProviderBase& provider) const { return core_->contains(provider); }

    // Makes this container findable from `root` and its descendants; the
    // container must outlive `root` (the app's container lives for the run).
    void attachTo(QObject* root);
    // The container attached to `object` or its nearest ancestor; nullptr when none.
    static ProviderContainer* of(const QObject* object);

private:
    std::shared_ptr<detail::ContainerCore> core_;
};

template <class N>
std::shared_ptr<N> Ref::notifier(const NotifierProvider<N>& provider)
{
    return lockCore().elementOf(provider).notifier();
}

}  // namespace bn
