/*
 * Runs through one life: the constructor asks the source, a true answer leads to startListening,
 * and each way of ending passes through endWith, which acts once. Changes are made on a copy of
 * the state that is then published, so snapshots already handed out stay as they were. The alive
 * token keeps a late answer or event from touching a feed that is gone.
 */
#include "app/features/file_library/application/DesktopScanActivityFeed.h"

namespace bn {

DesktopScanActivityFeed::DesktopScanActivityFeed(std::shared_ptr<ScanProgressSource> source)
    : Notifier(std::make_shared<const DesktopScanActivityFeedState>()),
      source_(std::move(source))
{
    source_->available().then(aliveToken(), [this](const Result<engine::Value>& answer) {
        if (!answer) {
            const ErrorKind kind = answer.error().kind;
            if (kind == ErrorKind::Host || kind == ErrorKind::NotImplemented || kind == ErrorKind::Io)
                endQuietly();
            else
                endWith(answer.error().message);
            return;
        }
        if (answer.value().asBool() == std::optional<bool>(true))
            startListening();
        // Any other answer: the host sends no progress; the feed stays silent.
    });
}

void DesktopScanActivityFeed::startListening()
{
    engine::EventCallbacks callbacks;
    const AliveToken token = aliveToken();
    callbacks.onEvent = [this, token](const engine::Value& event) {
        if (!token.alive() || !event.isMap())
            return;
        auto activity = ScanActivity::fromMap(event);
        auto next = *state();
        // A readable, an unreadable and a readable event leave received at 2 and error empty; the
        // unreadable one keeps the previous latest.
        if (!activity) {
            // One unreadable event is reported; the events after it still count.
            next.error = activity.error().message;
            setState(std::move(next));
            return;
        }
        next.latest = activity.value();
        next.received += 1;
        next.error.clear();
        setState(std::move(next));
    };
    callbacks.onError = [this, token](const engine::MethodError&) {
        if (token.alive())
            endQuietly();  // a platform error raised by the stream
    };
    callbacks.onDone = [this, token] {
        if (token.alive())
            endQuietly();
    };
    subscription_ = source_->listen(std::move(callbacks));
    // The stream may have ended while listen() was still running; listening must not be switched
    // on over that end.
    if (isAlive() && !state()->ended) {
        auto next = *state();
        next.listening = true;
        setState(std::move(next));
    }
}

void DesktopScanActivityFeed::endQuietly() { endWith(QString()); }

void DesktopScanActivityFeed::endWith(const QString& error)
{
    // The first end wins, so a stream that reports an error and then closes publishes only one
    // final state.
    if (state()->ended)
        return;
    if (subscription_) {
        // Emptied before cancel() runs, so a callback arriving during the cancel finds no
        // subscription to cancel again.
        auto subscription = std::move(subscription_);
        subscription->cancel();
    }
    auto next = *state();
    next.listening = false;
    next.ended = true;
    next.error = error;
    setState(std::move(next));
}

void DesktopScanActivityFeed::onDispose()
{
    if (subscription_)
        subscription_->cancel();
    subscription_.reset();
}

const NotifierProvider<DesktopScanActivityFeed> desktopScanActivityProvider{
    "desktopScanActivity",
    [](Ref& ref) { return std::make_shared<DesktopScanActivityFeed>(ref.read(scanProgressSourceProvider)); }};

}  // namespace bn
