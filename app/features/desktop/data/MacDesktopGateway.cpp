/*
 * Carries desktop folder operations to the host over a single method channel and turns the raw
 * replies into typed results for the caller's callback. Loading, granting, forgetting, saving and
 * restoring go straight through call() to callHost(), which maps the host's success, error or
 * missing-method outcome to a Result. The two removals take a longer path through checkThenSend():
 * the folder is checked on a pool thread, control returns to the main thread, and the host is
 * asked to remove it only if the check raised no refusal.
 */
#include "app/features/desktop/data/MacDesktopGateway.h"

#include "app/features/desktop/domain/FolderScanDocument.h"
#include "base/MainThread.h"

namespace bn {

namespace {

// Drops the reply's value and keeps success or the error unchanged, for the operations whose
// answer carries no data.
Result<void> asVoid(const Result<engine::Value>& reply)
{
    if (!reply)
        return reply.error();
    return ok();
}

}  // namespace

// A null pool falls back to the process-wide QThreadPool, so checkThenSend() can use pool_ without
// testing it.
MacDesktopGateway::MacDesktopGateway(std::shared_ptr<engine::BinaryMessenger> messenger,
                                     std::shared_ptr<const FolderScanner> scanner, QThreadPool* pool)
    : messenger_(std::move(messenger)), scanner_(std::move(scanner)), pool_(pool ? pool : QThreadPool::globalInstance())
{
}

void MacDesktopGateway::call(const std::string& method, const engine::Value& arguments, RawCallback done) const
{
    callHost(messenger_, method, arguments, std::move(done));
}

// Takes the messenger as a parameter and touches no member, so work that was queued earlier can
// call it without holding on to the gateway.
void MacDesktopGateway::callHost(const std::shared_ptr<engine::BinaryMessenger>& messenger, const std::string& method,
                                 const engine::Value& arguments, RawCallback done)
{
    if (!messenger) {
        // Posted instead of called directly, so the callback does not run inside the caller's own
        // call, before that call has returned.
        postToMain([done = std::move(done)] { done(Error::io(QStringLiteral("No host connection"))); });
        return;
    }
    engine::MethodChannel channel(messenger, kDesktopChannel);
    // The method name is copied into the handler because the reply can arrive after callHost() has
    // returned, when the reference parameter may no longer be valid.
    channel.invokeMethod(method, arguments, [done = std::move(done), method](const engine::MethodResult& result) {
        if (result.isSuccess()) {
            done(result.value());
        } else if (result.isError()) {
            const auto& e = result.error();
            done(Error::host(QString::fromStdString(e.code), QString::fromStdString(e.message)));
        } else {
            done(Error::notImplemented(QStringLiteral("The host does not implement \"%1\"").arg(QString::fromStdString(method))));
        }
    });
}

// Builds the setup in two steps, locations first and the stored scan second, and returns the first
// error met. A caller gets the whole setup or none of it.
Result<DesktopSetup> MacDesktopGateway::readSetup(const engine::Value& reply)
{
    if (!reply.isMap())
        return Error::type(QStringLiteral("The load reply must be a map"));
    DesktopSetup setup;
    const engine::Value* locations = reply.find("locations");
    const engine::List* list = locations ? locations->asList() : nullptr;
    // A missing "locations" key and one of another type end in the same error. An empty list is
    // accepted and gives a setup without locations.
    if (!list)
        return Error::type(QStringLiteral("The load reply \"locations\" must be a list"));
    // One malformed location fails the whole load; it is not skipped. The order of the reply is
    // kept.
    for (const auto& item : *list) {
        auto location = DesktopLocation::fromMap(item);
        if (!location)
            return location.error();
        setup.locations.push_back(std::move(location).value());
    }
    auto stored = readStoredFolderScan(reply.find("scan"));
    if (!stored)
        return stored.error();
    setup.folders = std::move(stored).value().folders;
    setup.scannedAt = stored.value().scannedAt;
    return setup;
}

void MacDesktopGateway::load(DesktopCallback<Result<DesktopSetup>> done)
{
    call("load", {}, [done = std::move(done)](Result<engine::Value> reply) {
        if (!reply)
            return done(reply.error());
        done(readSetup(reply.value()));
    });
}

void MacDesktopGateway::grant(bool developer, DesktopCallback<Result<std::optional<DesktopLocation>>> done)
{
    // The flag sets both fields: true sends kind "developer" with reuse true, false sends kind
    // "projects" with reuse false.
    const engine::Value arguments =
        engine::Map{{"kind", developer ? "developer" : "projects"}, {"reuse", developer}};
    call("grantAccess", arguments, [done = std::move(done)](Result<engine::Value> reply) {
        if (!reply)
            return done(reply.error());
        // A null reply is a success without a location, so callers must test the optional as well
        // as the Result.
        if (reply.value().isNull())
            return done(std::optional<DesktopLocation>());
        auto location = DesktopLocation::fromMap(reply.value());
        if (!location)
            return done(location.error());
        done(std::optional<DesktopLocation>(std::move(location).value()));
    });
}

void MacDesktopGateway::forget(const std::string& id, DesktopCallback<Result<void>> done)
{
    call("forgetAccess", engine::Map{{"id", id}},
         [done = std::move(done)](Result<engine::Value> reply) { done(asVoid(reply)); });
}

void MacDesktopGateway::saveScan(const std::vector<GeneratedFolder>& folders, const QDateTime& scannedAt,
                                 DesktopCallback<Result<void>> done)
{
    call("saveScan", folderScanDocument(folders, scannedAt),
         [done = std::move(done)](Result<engine::Value> reply) { done(asVoid(reply)); });
}

void MacDesktopGateway::restore(const std::string& token, DesktopCallback<Result<void>> done)
{
    call("restore", engine::Map{{"token", token}},
         [done = std::move(done)](Result<engine::Value> reply) { done(asVoid(reply)); });
}

// Runs the removal check off the main thread and sends the method only when it passes. On a
// refusal, done gets the refusal and no host call is made; otherwise it gets nullopt and the
// host's reply.
void MacDesktopGateway::checkThenSend(
    const GeneratedFolder& folder, const std::string& method,
    std::function<void(std::optional<FolderRemovalRefusal>, Result<engine::Value>)> done) const
{
    // The task holds its own shared pointers and copies, not this, so it can finish even if the
    // gateway is destroyed while it waits in the pool.
    auto scanner = scanner_;
    auto messenger = messenger_;
    auto task = [scanner, messenger, folder, method, done = std::move(done)]() mutable {
        std::optional<FolderRemovalRefusal> refusal;
        try {
            refusal = scanner->checkRemoval(folder);
        } catch (...) {
            // A check that throws counts as a refusal, so a folder that could not be verified is
            // never sent to the host. It also keeps the exception from leaving the pool task.
            refusal = FolderRemovalRefusal{removal_refusal_text::unverifiable, std::nullopt, false};
        }
        postToMain([messenger, folder = std::move(folder), method = std::move(method), done = std::move(done),
                    refusal = std::move(refusal)]() mutable {
            // The error beside a refusal is only a filler for the second parameter. Callbacks must
            // look at the refusal first, as trash() and deletePermanently() do.
            if (refusal)
                return done(std::move(refusal), Error::io(QString()));
            callHost(messenger, method, folder.toRemovalMap(),
                        [done = std::move(done)](Result<engine::Value> reply) { done(std::nullopt, std::move(reply)); });
        });
    };
    pool_->start(std::move(task));
}

void MacDesktopGateway::trash(const GeneratedFolder& folder, DesktopCallback<RemovalResult<std::string>> done)
{
    checkThenSend(folder, "trash",
                  [done = std::move(done)](std::optional<FolderRemovalRefusal> refusal, Result<engine::Value> reply) {
                      using R = RemovalResult<std::string>;
                      if (refusal)
                          return done(R::refusedWith(std::move(*refusal)));
                      if (!reply)
                          return done(R::answered(reply.error()));
                      const std::string* token = reply.value().asString();
                      // A success reply that is not text becomes a type error, because without the
                      // token the caller has nothing to pass to restore().
                      if (!token)
                          return done(R::answered(Error::type(QStringLiteral("The trash reply must be an undo token"))));
                      done(R::answered(*token));
                  });
}

void MacDesktopGateway::deletePermanently(const GeneratedFolder& folder, DesktopCallback<RemovalResult<void>> done)
{
    checkThenSend(folder, "deletePermanently",
                  [done = std::move(done)](std::optional<FolderRemovalRefusal> refusal, Result<engine::Value> reply) {
                      using R = RemovalResult<void>;
                      if (refusal)
                          return done(R::refusedWith(std::move(*refusal)));
                      done(R::answered(asVoid(reply)));
                  });
}

}  // namespace bn
