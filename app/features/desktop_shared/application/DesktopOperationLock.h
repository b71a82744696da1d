#pragma once
// One lock for every desktop operation of the app (folder load, scan and
// removal, Undo, library scans, comparisons and removals), so none of them
// overlaps another. Holding it is holding a lease; the lock opens when the
// last copy of the lease is dropped.
//
//   auto lock = container.notifier(desktopOperationLockProvider);
//   DesktopOperationLease lease = lock->tryAcquire("buildCaches");
//   if (!lease) return;                       // another operation is running
//   gateway->trash(folder, [lease](auto r) { ... });   // keep a copy while the work runs
//
//   container.watch(desktopOperationLockProvider, this, [](const auto& s) { button->setEnabled(!s->held); });
#include <QString>
#include <memory>

#include "app/core/state/ProviderContainer.h"

namespace bn {

struct DesktopOperationLockState {
    bool held = false;
    QString owner;  // who holds it, when held
};

class DesktopOperationLock;

// Proof of holding the lock; releases it when destroyed.
class DesktopOperationLeaseToken {
public:
    explicit DesktopOperationLeaseToken(std::weak_ptr<DesktopOperationLock> lock) : lock_(std::move(lock)) {}
    ~DesktopOperationLeaseToken();
    DesktopOperationLeaseToken(const DesktopOperationLeaseToken&) = delete;
    DesktopOperationLeaseToken& operator=(const DesktopOperationLeaseToken&) = delete;

private:
    std::weak_ptr<DesktopOperationLock> lock_;
};

using DesktopOperationLease = std::shared_ptr<DesktopOperationLeaseToken>;

class DesktopOperationLock : public Notifier<DesktopOperationLockState>,
                             public std::enable_shared_from_this<DesktopOperationLock> {
public:
    DesktopOperationLock();

    // A lease when the lock was open, else null.
    DesktopOperationLease tryAcquire(const QString& owner);
    bool held() const { return state()->held; }
    bool heldBy(const QString& owner) const { return state()->held && state()->owner == owner; }

private:
    friend class DesktopOperationLeaseToken;
    void release();
};

extern const NotifierProvider<DesktopOperationLock> desktopOperationLockProvider;

}  // namespace bn
