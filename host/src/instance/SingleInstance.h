#pragma once
// One running window per user: the first copy listens on a local socket in
// the user's runtime folder; a later copy finds it there, asks it to come to
// the front and ends.
//
//   bnhost::SingleInstance instance;
//   if (!instance.claim()) return 0;  // the running copy was asked to show itself
//   QObject::connect(&instance, &bnhost::SingleInstance::activationRequested, &window, ...);
#include <QLocalServer>
#include <QObject>
#include <QString>

#include "base/Fd.h"

namespace bnhost {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `socketPath`: an absolute path for the socket; by default
    // "<runtime folder>/brightnook.socket" (the runtime folder is the user's
    // own, mode 0700).
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);

    // True when this is the first copy (it listens from now on); false when
    // another copy answered and was asked to come to the front. A copy whose
    // socket cannot be made still runs (true).
    bool claim();

    static QString defaultSocketPath();

Q_SIGNALS:
    // Another copy started and asked this one to come to the front.
    void activationRequested();

private:
    QString socketPath_;
    QLocalServer server_;
};

}  // namespace bnhost
