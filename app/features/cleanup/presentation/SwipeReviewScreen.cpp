/*
 * Takes the user through the scan's photos one card at a time and collects the ones to delete.
 * items_ is the queue, index_ the current card and marked_ the uris chosen so far; swipes, buttons
 * and arrow keys all lead to choose(), which slides the card out and applies the decision when the
 * slide ends. render() first brings this state in line with the scan and the protected ids, then
 * updates all widgets from it, so a change to the state must be followed by render(). While a card
 * is animating, isActive() is false and further input is turned away.
 */
#include "app/features/cleanup/presentation/SwipeReviewScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ElidedLabel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/cleanup/presentation/MarkedReviewScreen.h"
#include "app/features/cleanup/presentation/SwipeCardArea.h"
#include "app/features/photo_scan/application/DeletionGuard.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/Clocks.h"
#include "app/services/LocalDataController.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/media/MediaProviders.h"

namespace bn {

namespace {

constexpr double kSwipeDistance = 50;
constexpr double kSwipeSlope = 1.2;
constexpr double kTapDistance = 12;
// The stamp appears beyond an offset of 12 and reaches full opacity at 90.
constexpr double kStampFrom = 12;
constexpr double kStampFull = 90;
// In page widths: far enough for the turned card to leave the view completely.
constexpr double kOutFactor = 1.4;

// Starts fast and slows towards the end: half of the time already covers 0.875 of the way.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

}  // namespace

SwipeReviewScreen::SwipeReviewScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container)
{
    setObjectName(QStringLiteral("swipe-review-screen"));
    setFocusPolicy(Qt::StrongFocus);
    // The result the review started from is kept for the page's lifetime, and later results are
    // compared with it by lineage.
    source_ = container_.read(scanControllerProvider)->result;
    if (source_) {
        // Videos and picked documents are left out, as the review is about photos.
        for (const MediaItem& item : source_->items())
            if (item.isImage() && !item.isDocument)
                items_.push_back(item);
        // Newest first. The stable sort keeps photos with the same date in scan order.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const MediaItem& a, const MediaItem& b) { return a.date > b.date; });
    }
    // inactive_, done_ and reviewing_ share the same space in the layout, and render() shows one
    // of them at a time.
    auto* titleBar = makeTitleBar();
    inactive_ = new QLabel(QStringLiteral("Scan again to start a review."), this);
    inactive_->setAlignment(Qt::AlignCenter);
    done_ = new EmptyPanel(QStringLiteral("check_circle_outline"), QStringLiteral("All reviewed"), QString(), nullptr,
                           this);
    reviewing_ = makeReviewPanel();
    const auto& colors = AppTheme::colors();
    undo_ = makeTextButton(QStringLiteral("Undo"), this);
    undo_->setIcon(appQIcon(QStringLiteral("undo"), colors.primary, 18));
    review_ = makeFilledButton(QString(), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(undo_);
    bottom->addWidget(review_, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(titleBar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 16);
    body->addWidget(inactive_, 1);
    body->addWidget(done_, 1);
    body->addWidget(reviewing_, 1);
    body->addLayout(bottom);
    page->addLayout(body, 1);

    connectControls();
    container_.watch(scanControllerProvider, this, [this](const auto&) { render(); });
    container_.watch(localDataProvider, this, [this](const auto&) { render(); });
}

PageBar* SwipeReviewScreen::makeTitleBar()
{
    auto* titleBar = new PageBar(QStringLiteral("Photo review"), this);
    auto* info = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("How review works"), this);
    connect(info, &QToolButton::clicked, this, [this] {
        auto* text =
            new QLabel(QStringLiteral("Swipe left to mark Delete, right to Keep. Review marked photos before "
                                      "confirming removal. The shield protects a photo from deletion."));
        text->setWordWrap(true);
        showInformationSheet(this, QStringLiteral("Photo review"), text);
    });
    titleBar->addAction(info);
    return titleBar;
}

QWidget* SwipeReviewScreen::makeReviewPanel()
{
    const auto& colors = AppTheme::colors();
    auto* reviewing = new QWidget(this);
    position_ = new QLabel(reviewing);
    protect_ = makeIconButton(QStringLiteral("shield_outlined"), QStringLiteral("Protect item"), reviewing);
    auto* top = new QHBoxLayout;
    top->addWidget(position_, 1);
    top->addWidget(protect_);
    card_ = new SwipeCardArea(reviewing);
    // A name of any length: cut in the middle, never wider than the window.
    name_ = new ElidedLabel(QString(), reviewing);
    name_->setElideMode(Qt::ElideMiddle);
    name_->setAlignment(Qt::AlignCenter);
    applyTextStyle(name_, TextStyle::TitleMedium, colors.onSurface);
    detail_ = new QLabel(reviewing);
    detail_->setAlignment(Qt::AlignCenter);
    delete_ = makeOutlinedButton(QStringLiteral("Delete"), reviewing);
    delete_->setIcon(appQIcon(QStringLiteral("close"), colors.primary, 18));
    keep_ = makeFilledButton(QStringLiteral("Keep"), reviewing);
    keep_->setIcon(appQIcon(QStringLiteral("check"), colors.onPrimary, 18));
    auto* choices = new QHBoxLayout;
    choices->addWidget(delete_);
    choices->addWidget(keep_);
    auto* reviewColumn = new QVBoxLayout(reviewing);
    reviewColumn->setContentsMargins(0, 0, 0, 0);
    reviewColumn->addLayout(top);
    reviewColumn->addWidget(card_, 1);
    reviewColumn->addWidget(name_);
    reviewColumn->addWidget(detail_);
    reviewColumn->addLayout(choices);
    return reviewing;
}

void SwipeReviewScreen::connectControls()
{
    connect(protect_, &QToolButton::clicked, this, [this] {
        // Checked at the click because the state may have changed since the button was last
        // enabled, and index_ equals the size of items_ once all photos are reviewed.
        if (!isActive() || index_ >= int(items_.size()))
            return;
        const QString uri = items_[std::size_t(index_)].uri;
        const bool isProtected = container_.read(localDataProvider)->protectedIds.contains(uri);
        // Nothing is redrawn here. The change comes back through the watch on the local data,
        // which calls render().
        container_.notifier(localDataProvider)->protect({uri}, !isProtected);
    });
    connect(delete_, &QPushButton::clicked, this, [this] { choose(Decision::Delete); });
    connect(keep_, &QPushButton::clicked, this, [this] { choose(Decision::Keep); });
    connect(undo_, &QPushButton::clicked, this, [this] { undo(); });
    // Ctrl+Z does what Undo does, wherever the focus is on the page.
    auto* undoKeys = new QShortcut(QKeySequence::Undo, this);
    undoKeys->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKeys, &QShortcut::activated, this, [this] { undo(); });
    connect(review_, &QPushButton::clicked, this, &SwipeReviewScreen::reviewMarked);
    // The card area reports positions in its own coordinates. That is enough, since only
    // differences between two positions are used.
    card_->onDown = [this](QPointF at) { pointerDown(at); };
    card_->onMove = [this](QPointF at) { pointerMove(at); };
    card_->onUp = [this](QPointF at) { pointerUp(at); };
    card_->onCancel = [this] { pointerCancel(); };
}

qint64 SwipeReviewScreen::now() const { return container_.read(monotonicClockProvider)(); }

// True while the current scan result still descends from the one this review began with. Photos
// may have left such a result, which reconcile() handles; a different lineage ends the review.
bool SwipeReviewScreen::sameLineage(const ScanState& scan) const
{
    return source_ && scan.result && scan.result->lineage() == source_->lineage();
}

// The gate for drags, undo, protection and opening the marked list. It does not check index_, so
// callers that read items_ must do that themselves.
bool SwipeReviewScreen::isActive() const
{
    const auto scan = container_.read(scanControllerProvider);
    return sameLineage(*scan) && !scan->isBusy() && container_.read(localDataProvider)->loaded && !animating_;
}

// Marking needs a deletable, unprotected photo and room below kMaxDeletion. It reads the given
// local data, so the caller judges the photo and the rest of the page by the same state.
bool SwipeReviewScreen::canMarkCurrent(const LocalData& local) const
{
    if (index_ >= int(items_.size()))
        return false;
    const MediaItem& item = items_[std::size_t(index_)];
    return item.canDelete && !local.protectedIds.contains(item.uri) && marked_.size() < kMaxDeletion;
}

QString SwipeReviewScreen::stamp() const
{
    // An offset of 12 shows nothing, 13 shows KEEP, and -13 shows DELETE, or PROTECTED when the
    // photo cannot be marked for that reason.
    if (std::abs(offset_) <= kStampFrom || index_ >= int(items_.size()))
        return {};
    if (offset_ >= 0)
        return QStringLiteral("KEEP");
    return container_.read(localDataProvider)->protectedIds.contains(items_[std::size_t(index_)].uri)
               ? QStringLiteral("PROTECTED")
               : QStringLiteral("DELETE");
}

// The opacity grows with the distance in either direction: an offset of 45 or -45 gives 0.5.
double SwipeReviewScreen::stampOpacity() const { return std::clamp(std::abs(offset_) / kStampFull, 0.0, 1.0); }

// Brings marked_, items_ and index_ in line with the latest scan and protection. Protected photos
// lose their mark in any case; photos are removed from the queue only for a result of the same
// lineage, since a foreign one says nothing about this queue.
void SwipeReviewScreen::reconcile(const ScanState& scan, const LocalData& local)
{
    QStringList keep;
    for (const QString& uri : marked_.items())
        if (!local.protectedIds.contains(uri))
            keep << uri;
    if (sameLineage(scan)) {
        QSet<QString> present;
        for (const MediaItem& item : scan.result->items())
            present.insert(item.uri);
        // Counted before the erase, while index_ still refers to the old queue. With a, b, c, d, e
        // and index_ 3, losing a and d leaves b, c, e and moves index_ to 2, so e, the next photo
        // after the lost d, becomes current.
        int before = 0;
        for (int i = 0; i < index_ && i < int(items_.size()); ++i)
            if (!present.contains(items_[std::size_t(i)].uri))
                ++before;
        std::erase_if(items_, [&](const MediaItem& item) { return !present.contains(item.uri); });
        index_ = std::clamp(index_ - before, 0, int(items_.size()));
        keep.removeIf([&](const QString& uri) { return !present.contains(uri); });
    }
    marked_ = IdSet(keep);
}

void SwipeReviewScreen::render()
{
    const auto scan = container_.read(scanControllerProvider);
    const auto local = container_.read(localDataProvider);
    // Has to come first: it can shorten items_ and move index_, and everything below reads both.
    reconcile(*scan, *local);
    const bool active = isActive();
    const bool lineage = sameLineage(*scan);
    // Also true for a scan that has no photos to review.
    const bool allDone = lineage && index_ >= int(items_.size());
    inactive_->setVisible(!lineage);
    done_->setVisible(allDone);
    done_->messageLabel()->setText(QStringLiteral("%1 marked for deletion").arg(marked_.size()));
    reviewing_->setVisible(lineage && !allDone);
    if (lineage && !allDone) {
        const MediaItem& item = items_[std::size_t(index_)];
        const bool isProtected = local->protectedIds.contains(item.uri);
        position_->setText(QStringLiteral("%1 / %2").arg(index_ + 1).arg(items_.size()));
        // The icon is redrawn at the button's present size, so switching between the two shields
        // does not change its size.
        const int iconSize = protect_->iconSize().width();
        protect_->setIcon(appQIcon(isProtected ? QStringLiteral("shield") : QStringLiteral("shield_outlined"),
                                   AppTheme::colors().icon, iconSize));
        protect_->setToolTip(isProtected ? QStringLiteral("Unprotect item") : QStringLiteral("Protect item"));
        protect_->setAccessibleName(protect_->toolTip());
        protect_->setEnabled(active);
        name_->setFullText(item.name);
        detail_->setText(isProtected      ? QStringLiteral("Protected")
                         : item.sizeKnown ? formatStorageBytes(item.size)
                                          : QStringLiteral("Swipe to review"));
        // Delete is disabled for a photo that cannot be marked, while Keep stays available, so the
        // review can always move past it.
        delete_->setEnabled(active && canMarkCurrent(*local));
        keep_->setEnabled(active);
        const MediaItem* next = index_ + 1 < int(items_.size()) ? &items_[std::size_t(index_ + 1)] : nullptr;
        const QStringList keys{item.uri, next ? next->uri : QString()};
        // render() runs on each drag step and animation tick, so the preview listeners are renewed
        // only when the pair of cards changes.
        if (keys != thumbKeys_) {
            thumbKeys_ = keys;
            QPointer<SwipeReviewScreen> self(this);
            const auto repaint = [self](const AsyncValue<QImage>&) {
                // Put off to the event loop, so render() is not entered again from inside a
                // container notification or from the listen() calls below. The page may be gone by
                // then, hence the check.
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->render();
                });
            };
            thumbs_[0] = container_.listen(mediaPreviewProvider({item.uri, item.revision}), repaint);
            // On the last photo an empty subscription takes the place of the previous one.
            thumbs_[1] =
                next ? container_.listen(mediaPreviewProvider({next->uri, next->revision}), repaint) : Subscription();
        }
        // The cards show the photo's preview image, as its preview page does.
        const auto image = [this](const MediaItem& m) {
            const auto value = container_.read(mediaPreviewProvider({m.uri, m.revision}));
            // A preview that has no value yet gives an empty image, and the card area then draws
            // the name.
            return SwipeCardArea::Card{value.value() ? *value.value() : QImage(), m.name};
        };
        SwipeCardArea::Look look;
        look.current = image(item);
        if (index_ + 1 < int(items_.size()))
            look.next = image(items_[std::size_t(index_ + 1)]);
        look.offset = offset_;
        look.stamp = stamp();
        look.stampOpacity = stampOpacity();
        card_->setLook(look);
    }
    undo_->setEnabled(active && index_ > 0);
    review_->setText(QStringLiteral("Review %1 selected").arg(marked_.size()));
    review_->setEnabled(active && !marked_.isEmpty());
}

void SwipeReviewScreen::choose(Decision decision)
{
    const auto scan = container_.read(scanControllerProvider);
    const auto local = container_.read(localDataProvider);
    // The same conditions as isActive() plus the index check, made on one reading of the scan and
    // local data that the rest of the method also uses.
    if (animating_ || scan->isBusy() || !local->loaded || !sameLineage(*scan) || index_ >= int(items_.size()))
        return;
    // A delete that is not allowed slides the card back to the middle and leaves the queue as it
    // was.
    if (decision == Decision::Delete && !canMarkCurrent(*local)) {
        animateTo(0);
        return;
    }
    const QString uri = items_[std::size_t(index_)].uri;
    // Left is negative. On a page 400 wide, Delete slides to -560 and Keep to 560.
    const double out = kOutFactor * std::max(1, width()) * (decision == Decision::Delete ? -1 : 1);
    animateTo(out, [this, decision, uri] {
        // Read again, because the scan or the protection can change during the slide. The uri is
        // compared since reconcile() may have put another photo at index_, and the decision must
        // not fall on that one.
        const auto scanNow = container_.read(scanControllerProvider);
        const auto localNow = container_.read(localDataProvider);
        const bool still = !scanNow->isBusy() && localNow->loaded && sameLineage(*scanNow)
                           && index_ < int(items_.size()) && items_[std::size_t(index_)].uri == uri
                           && (decision == Decision::Keep || !localNow->protectedIds.contains(uri));
        if (still) {
            if (decision == Decision::Delete)
                marked_ = marked_.with({uri});
            ++index_;
        }
        // Reset whether or not the decision was applied, so the card now current starts in the
        // middle. tick() renders right after this callback.
        offset_ = 0;
    });
}

void SwipeReviewScreen::reviewMarked()
{
    if (!isActive() || marked_.isEmpty())
        return;
    // The page works on its own list of the marks. Unticked photos come back through unmarked(),
    // and deleted ones through the scan watch and reconcile().
    auto* page = new MarkedReviewScreen(container_, marked_.items());
    connect(page, &MarkedReviewScreen::unmarked, this, [this](const QString& uri) {
        marked_ = marked_.without({uri});
        render();
    });
    connect(page, &MarkedReviewScreen::previewRequested, this, &SwipeReviewScreen::previewRequested);
    pushPage(this, page);
}

void SwipeReviewScreen::undo()
{
    if (!isActive() || index_ <= 0)
        return;
    // Steps back one card and removes its mark. After a Keep there is no mark to remove, and only
    // the position changes.
    --index_;
    marked_ = marked_.without({items_[std::size_t(index_)].uri});
    offset_ = 0;
    render();
}

// Slides the card from where it is now to target, then calls whenDone if one was given. A call
// during a running slide is ignored, along with its callback, so a decision under way cannot be
// replaced.
void SwipeReviewScreen::animateTo(double target, std::function<void()> whenDone)
{
    if (animating_)
        return;
    animating_ = true;
    from_ = offset_;
    to_ = target;
    startedAt_ = now();
    whenDone_ = std::move(whenDone);
    // The number identifies this slide, so that a timer left over from an earlier one can be
    // recognised.
    ++animation_;
    // Disables the controls, now that animating_ is set.
    render();
    tick();
}

void SwipeReviewScreen::tick()
{
    // Progress comes from the clock and not from the number of ticks, so late timers make the
    // slide coarser but not longer.
    const double t = std::clamp(double(now() - startedAt_) / kAnimationMs, 0.0, 1.0);
    // Sliding from 0 to 560, half of the time gives an offset of 490.
    offset_ = from_ + (to_ - from_) * easeOutCubic(t);
    if (t >= 1) {
        // Cleared before the callback, and the callback is moved out of the member first, so that
        // it runs on a finished slide and could start another without being overwritten.
        animating_ = false;
        auto done = std::move(whenDone_);
        whenDone_ = {};
        if (done)
            done();
        render();
        return;
    }
    render();
    QPointer<SwipeReviewScreen> self(this);
    const quint64 running = animation_;
    // Each tick asks for the next one with a single-shot timer. The tick is dropped if the page is
    // gone or its slide has ended.
    container_.read(oneShotTimerProvider)(kTickMs, [self, running] {
        if (self && self->animation_ == running && self->animating_)
            self->tick();
    });
}

void SwipeReviewScreen::pointerDown(QPointF at)
{
    // A press while the page is inactive starts no drag, so the moves and the release that follow
    // are ignored.
    if (isActive())
        dragStart_ = at;
}

void SwipeReviewScreen::pointerMove(QPointF at)
{
    if (!isActive() || !dragStart_)
        return;
    // Only the sideways part moves the card; the vertical part is judged on release.
    offset_ = at.x() - dragStart_->x();
    render();
}

void SwipeReviewScreen::pointerUp(QPointF at)
{
    if (!dragStart_)
        return;
    const QPointF d = at - *dragStart_;
    // Ended before the isActive() check, so a drag released while the scan is busy does not linger
    // and resume with the next move.
    dragStart_.reset();
    if (!isActive())
        return;
    // A drag of (60, 45) counts, since 60 is more than 54; (60, 55) does not, since 66 would be
    // needed.
    if (std::abs(d.x()) > kSwipeDistance && std::abs(d.x()) > std::abs(d.y()) * kSwipeSlope) {
        choose(d.x() < 0 ? Decision::Delete : Decision::Keep);
        return;
    }
    // Too short or too steep for a swipe: the card goes back, and a movement under 12 pixels in
    // total also counts as a tap. (5, 5) is about 7.1 and opens the preview, while (30, 0) just
    // slides back. The index is checked after animateTo(), whose render() can shorten the queue.
    animateTo(0);
    if (std::hypot(d.x(), d.y()) < kTapDistance && index_ < int(items_.size()))
        Q_EMIT previewRequested(items_[std::size_t(index_)]);
}

void SwipeReviewScreen::pointerCancel()
{
    dragStart_.reset();
    // A hidden page gets no slide, and a slide already running is left to finish.
    if (isVisible() && !animating_)
        animateTo(0);
}

void SwipeReviewScreen::keyPressEvent(QKeyEvent* event)
{
    // The arrows go through choose() like the buttons, so the same conditions apply. Other keys
    // are left to QWidget.
    if (event->key() == Qt::Key_Left)
        choose(Decision::Delete);
    else if (event->key() == Qt::Key_Right)
        choose(Decision::Keep);
    else
        QWidget::keyPressEvent(event);
}

// Returns the page as a plain QWidget, so a caller can show it without knowing its class. As usual
// in Qt the parent owns it, and without one the caller does.
QWidget* makeSwipeReviewScreen(ProviderContainer& container, QWidget* parent)
{
    return new SwipeReviewScreen(container, parent);
}

}  // namespace bn
