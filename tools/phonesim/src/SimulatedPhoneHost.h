#pragma once
// The simulated phone host: serves the media channel over a real folder of
// photos and videos, with an access mode, a page size and scripted faults.
// It logs every call and checks the scan sessions (each begin matched by one
// end, no call with a token that is not live). Replies always come later on
// the event loop; hashing and image work run on the thread pool.
//
//   SimulatedPhoneHost host(messenger, {.mediaDir = dir, .pageSize = 50});
//   host.addFault({.kind = Fault::Kind::MissingDigest, .method = "measure", .uri = "sim:b.png"});
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/BinaryMessenger.h"
#include "engine/MethodChannel.h"
#include "tools/phonesim/src/FaultScript.h"
#include "tools/phonesim/src/PhoneMediaFolder.h"

namespace phonesim {

// The phone's own confirmation before it deletes media: answer(true) lets
// the deletion go on. Without one every deletion is allowed.
using DeleteConfirmation = std::function<void(const QStringList& uris, std::function<void(bool allowed)> answer)>;

struct PhoneHostOptions {
    QString mediaDir;
    DeleteConfirmation confirmDelete;
    QStringList documents;  // files pickDocuments offers
    AccessMode access = AccessMode::Full;
    int pageSize = 100;
};

struct HostCall {
    QString method;
    engine::Value arguments;
};

class SimulatedPhoneHost : public QObject {
    Q_OBJECT
public:
    SimulatedPhoneHost(std::shared_ptr<engine::BinaryMessenger> messenger, PhoneHostOptions options,
                       QObject* parent = nullptr);
    ~SimulatedPhoneHost() override;

    void addFault(Fault fault);
    void setAccess(AccessMode mode);
    AccessMode accessMode() const { return access_; }
    // Lists the folder again (files added or changed since). Every library
    // listing (the first image page) does this too; the folder is first
    // listed when a call needs it, not when the host is made.
    void reindex();

    const std::vector<PhoneMediaFile>& files();
    const std::vector<HostCall>& calls() const { return calls_; }
    int callCount(const QString& method) const;
    // Broken session rules, one sentence each; empty when all held.
    QStringList violations() const;
    QStringList liveTokens() const { return QStringList(live_.begin(), live_.end()); }
    void setLogging(bool on) { logging_ = on; }

Q_SIGNALS:
    void called(const QString& method);

private:
    void handle(const engine::MethodCall& call, engine::MethodReply reply);
    void keepSessions(const engine::MethodCall& call, const std::optional<Fault>& fault);
    void serve(const engine::MethodCall& call, engine::MethodReply reply, const std::optional<Fault>& fault);
    // The first fault meant for this call, spending one of its times. With
    // `ownOnly`, only a fault scripted for exactly this uri (a per-file fault
    // inside a call on many files); otherwise faults for any uri fit too.
    std::optional<Fault> takeFault(const QString& method, const QString& uri, bool delay, bool ownOnly = false);
    engine::Value accessValue() const;
    void servePage(const engine::MethodCall& call, engine::MethodReply reply, const std::optional<Fault>& fault);
    // The page of `images` or the other kind from `requested` on, in the listing as it is.
    void answerPage(engine::MethodReply reply, const std::optional<Fault>& fault, bool images, qint64 requested);
    void serveMeasure(const engine::MethodCall& call, engine::MethodReply reply, const std::optional<Fault>& fault);
    // Many items per call; faults scripted for "measure" and an item's uri
    // apply to that item.
    void serveMeasureMany(const engine::MethodCall& call, engine::MethodReply reply);
    void serveImage(const engine::MethodCall& call, engine::MethodReply reply, const std::optional<Fault>& fault,
                    int maxSide);
    // Moves the files into DIR/.phone-sim-trash after the confirmation.
    void serveDelete(const engine::MethodCall& call, engine::MethodReply reply, const std::optional<Fault>& fault);
    void checkLive(const QString& method, const QString& token);
    // One listing of the folder. A new listing replaces it whole, so work on
    // the pool may go on with the one it started with.
    struct MediaListing {
        std::vector<PhoneMediaFile> files;
        std::unordered_map<std::string, int> byUri;  // by UTF-8 uri
        std::vector<int> images;                     // indexes into files, for the pages of each kind
        std::vector<int> others;
        // Left out (a path that is not UTF-8), reported on each kind's last page.
        int skippedImages = 0;
        int skippedOthers = 0;
    };
    static std::shared_ptr<const MediaListing> listFolder(const QString& dir, int threads);  // any thread
    void ensureListed();
    const PhoneMediaFile* fileFor(const QString& uri);
    const PhoneMediaFile* fileFor(const std::string& uri);  // UTF-8
    // In `listing`, else among the picked documents; any thread.
    const PhoneMediaFile* fileIn(const MediaListing& listing, const std::string& uri) const;

    std::shared_ptr<engine::BinaryMessenger> messenger_;
    engine::MethodChannel channel_;
    PhoneHostOptions options_;
    AccessMode access_;
    std::shared_ptr<const MediaListing> listing_;  // none until a call needs it
    std::vector<PhoneMediaFile> documents_;
    bool picked_ = false;
    std::vector<Fault> faults_;
    std::vector<HostCall> calls_;
    QSet<QString> live_;
    QSet<QString> ended_;
    int pagesServed_ = 0;
    QStringList violations_;
    bool logging_ = false;
    // The host's own threads for listing, hashing and image work, as a phone
    // host would have: its queue never holds up the app's work on the global
    // pool. As many as a phone's processors at most: more threads opening
    // files at once mostly wait for each other in the kernel. Declared last,
    // so it is destroyed (waiting for its work) first.
    static constexpr int kHostThreads = 8;
    QThreadPool pool_;
};

}  // namespace phonesim
