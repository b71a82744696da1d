/*
 * Builds provider elements on first read, caches them by the provider's address, and tears them
 * down on rebuild, on loss of the last listener or at the container's end. Each build gets a fresh
 * alive flag, and finishBuild() undoes whatever that build registered. Widgets find their
 * container through a property on an ancestor object.
 */
#include "app/core/state/ProviderContainer.h"

#include <QTimer>
#include <QVariant>
#include <QtGlobal>

namespace bn {
namespace detail {

void ElementBase::mount()
{
    // A new flag per build: tokens from the previous build stay dead instead of reviving.
    alive_ = std::make_unique<AliveFlag>();
    building_ = true;
    Ref ref(core_.weak_from_this(), this);
    build(ref);
    building_ = false;
}

void ElementBase::rebuild()
{
    // The old build ends before the new one starts, so their resources never overlap; the element
    // object itself stays, keeping references to it valid.
    finishBuild();
    mount();
    notifyCurrent();
}

void ElementBase::unmount() { finishBuild(); }

void ElementBase::finishBuild()
{
    // Killed first, so code run by the steps below already sees this build as dead.
    if (alive_)
        alive_->kill();
    dependencies_.clear();  // cancels the subscriptions to watched providers
    watched_.clear();
    endBuild();
    // Moved out so that a disposer touching the list cannot disturb the iteration.
    auto disposers = std::move(disposers_);
    disposers_.clear();
    for (auto& disposer : disposers)
        disposer();
}

void ElementBase::addDependency(const ProviderBase& dependency, Subscription subscription)
{
    watched_.insert(&dependency);
    dependencies_.push_back(std::move(subscription));
}

ContainerCore::ContainerCore(const std::vector<Override>& overrides)
{
    // When a provider is overridden twice, the last entry wins.
    for (const auto& entry : overrides)
        overrides_.insert_or_assign(entry.provider(), entry);
}

ContainerCore::~ContainerCore()
{
    // Unmounting drops subscriptions, which may report a last listener gone; this flag keeps that
    // from scheduling checks on a dying core.
    ending_ = true;
    // End every build first (alive tokens turn false, notifiers are disposed),
    // then free the elements.
    for (auto& [provider, element] : elements_)
        element->unmount();
    elements_.clear();
}

ElementBase& ContainerCore::element(const ProviderBase& provider)
{
    auto it = elements_.find(&provider);
    if (it != elements_.end()) {
        // Reached when a build reads its own provider, directly or through others: A reads B, B
        // reads A, and A is still building.
        if (it->second->isBuilding())
            qFatal("Provider \"%s\" depends on itself", provider.name().c_str());
        return *it->second;
    }
    const auto override = overrides_.find(&provider);
    auto created = provider.createElement(*this, override == overrides_.end() ? nullptr : override->second.factory());
    ElementBase& element = *created;
    if (provider.autoDispose()) {
        const ProviderBase* key = &provider;
        element.setOnLastListenerGone([this, key] { scheduleDisposeCheck(*key); });
    }
    // Stored before mounting so that a cyclic read finds the building element instead of recursing
    // without end.
    elements_.emplace(&provider, std::move(created));
    element.mount();
    if (provider.autoDispose())
        scheduleDisposeCheck(provider);  // read without a listener: keep it only for this turn
    return element;
}

void ContainerCore::invalidate(const ProviderBase& provider)
{
    auto it = elements_.find(&provider);
    if (it != elements_.end() && !it->second->isBuilding())
        it->second->rebuild();
}

void ContainerCore::scheduleDisposeCheck(const ProviderBase& provider)
{
    if (ending_)
        return;
    const ProviderBase* key = &provider;
    // Deferred to the event loop, so a listener added in the same turn keeps the element; the
    // context object cancels the timer once it is destroyed.
    QTimer::singleShot(0, &timerContext_, [this, key] {
        auto it = elements_.find(key);
        if (it == elements_.end() || it->second->listenerCount() != 0 || it->second->isBuilding())
            return;
        // Taken out of the map before unmounting, so disposers cannot look up the dying element.
        auto element = std::move(it->second);
        elements_.erase(it);
        element->unmount();
    });
}

}  // namespace detail

detail::ContainerCore& Ref::lockCore()
{
    auto core = core_.lock();
    if (!core)
        qFatal("A provider was read after its container ended");
    return *core;  // the container owns the core; it outlives this call
}

namespace {
const char* const kContainerProperty = "bn.providerContainer";
}

ProviderContainer::ProviderContainer(const std::vector<Override>& overrides)
    : core_(std::make_shared<detail::ContainerCore>(overrides))
{}

ProviderContainer::~ProviderContainer() = default;

void ProviderContainer::attachTo(QObject* root)
{
    root->setProperty(kContainerProperty, QVariant::fromValue(static_cast<void*>(this)));
}

ProviderContainer* ProviderContainer::of(const QObject* object)
{
    // The nearest ancestor with the property wins, starting at the object itself; a null object
    // gives nullptr.
    for (; object; object = object->parent()) {
        const QVariant value = object->property(kContainerProperty);
        if (value.isValid())
            return static_cast<ProviderContainer*>(value.value<void*>());
    }
    return nullptr;
}

}  // namespace bn
