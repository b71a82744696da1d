/*
 * Keeps the held flag and its owner as notifier state and ties the release to the lifetime of a
 * shared token.
 */
#include "app/features/desktop_shared/application/DesktopOperationLock.h"

namespace bn {

DesktopOperationLeaseToken::~DesktopOperationLeaseToken()
{
    // The token refers to the lock weakly, so a lease that outlives the lock has nothing to
    // release.
    if (auto lock = lock_.lock())
        lock->release();
}

DesktopOperationLock::DesktopOperationLock() : Notifier(std::make_shared<const DesktopOperationLockState>()) {}

DesktopOperationLease DesktopOperationLock::tryAcquire(const QString& owner)
{
    if (!isAlive() || state()->held)
        return nullptr;
    setState(DesktopOperationLockState{true, owner});
    // weak_from_this() needs a lock owned by a shared_ptr, as the provider below creates it;
    // otherwise the token would be empty and never release.
    return std::make_shared<DesktopOperationLeaseToken>(weak_from_this());
}

void DesktopOperationLock::release() { setState(DesktopOperationLockState{}); }

const NotifierProvider<DesktopOperationLock> desktopOperationLockProvider{
    "desktopOperationLock", [](Ref&) { return std::make_shared<DesktopOperationLock>(); }};

}  // namespace bn
