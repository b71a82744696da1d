#pragma once
// One running window per user. The first copy holds a lock on a file in the
// user's data folder for its whole run, writes the path of its local socket
// into it and listens there; a later copy that finds the lock taken reads the
// socket path from the file, asks the first copy to come to the front and
// ends. The lock alone decides: a socket file deleted or replaced, or another
// runtime folder, never lets a second copy run.
//
//   bnhost::SingleInstance instance;
//   if (!instance.claim()) return 0;  // the running copy was asked to show itself
//   QObject::connect(&instance, &bnhost::SingleInstance::activationRequested, &window, ...);
#include <QObject>
#include <QString>

#include "base/Fd.h"
#include "host/src/instance/ActivationSocket.h"

namespace bnhost {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath`: an absolute path for the socket; by default
    // "<runtime folder>/brightnook.socket" (the runtime folder is the user's
    // own, mode 0700). `lockPath`: the lock file, by default
    // "<data folder>/BrightNook/instance.lock".
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QString lockPath = defaultLockPath(),
                            QObject* parent = nullptr);

    // True when this is the first copy (it listens from now on); false when
    // another copy holds the lock (it was asked to come to the front when its
    // socket answers). A copy whose lock file cannot be made decides by the
    // socket alone; one whose socket cannot be made still runs (true).
    bool claim();

    static QString defaultSocketPath();
    static QString defaultLockPath();

Q_SIGNALS:
    // Another copy started and asked this one to come to the front.
    void activationRequested();

private:
    bool askToRaise(const QString& socketPath);
    void listen();

    QString socketPath_;
    QString lockPath_;
    bn::fs::UniqueFd lock_;
    ActivationListener listener_;
};

}  // namespace bnhost
