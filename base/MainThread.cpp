/*
 * Passes the job to the application's event queue; true means queued, not finished.
 */
#include "base/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace bn {

bool postToMain(std::function<void()> job)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    return QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

}  // namespace bn
