/*
 * Lets the user pick a reference face, search the scanned photos for it, tick matches and pass
 * them on to the removal confirmation. PeopleSearch holds the state of the search; the widgets
 * send it actions, and each change of it, of the scan or of the local data leads to render(),
 * which brings the whole page up to date. render() also drops ticks that are no longer allowed and
 * fills shown_, the list that turns a row number back into a photo. Choosing a face runs through
 * several sheets, so its steps check that the screen still exists.
 */
#include "app/features/people/presentation/PeopleScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/BodyScroll.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageBar.h"
#include "app/features/cleanup/presentation/RemovalConfirmation.h"
#include "app/features/people/presentation/FaceChoiceSheet.h"
#include "app/features/people/presentation/PhotoPicker.h"
#include "app/features/people/presentation/PhotoThumb.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/media/MediaProviders.h"
#include "app/services/media/MediaThumbnailLoader.h"

namespace bn {

namespace {

constexpr int kThumbnailSide = 56;  // a match row's thumbnail

const QString kAboutText = QStringLiteral(
    "Choose one face from your photos. Matching runs on this device, and face data stays in memory only. Results "
    "can be wrong or miss photos, especially profiles or blurry faces. Nothing is selected automatically. Removing a "
    "match removes the entire photo, including other people in it. Protected items cannot be selected.");

QLabel* bodyLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    applyTextStyle(label, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    return label;
}

}  // namespace

PeopleScreen::PeopleScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("people-screen"));
    // These callbacks look their provider up at each call instead of keeping what it returned, so
    // after replaceAnalyzer the search gets the new analyzer the next time it asks for one.
    ProviderContainer* owner = &container;
    search_ = std::make_unique<PeopleSearch>(PeopleSearchDeps{
        .facePreview = [owner](const QString& uri) { return owner->read(mediaGatewayProvider)->facePreview(uri); },
        .analyzer = [owner] { return owner->read(faceAnalyzerProvider); },
        .replaceAnalyzer = [owner] { owner->invalidate(faceAnalyzerProvider); },
        .currentResult = [owner] { return owner->read(scanControllerProvider)->result; },
    });

    auto* titleBar = new PageBar(QStringLiteral("Photos of a person"), this);
    info_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About face matching"), this);
    titleBar->addAction(info_);
    QScrollArea* scroll = makeBody();
    bottomBar_ = new QWidget(this);
    review_ = makeFilledButton(QString(), bottomBar_);
    review_->setIcon(QIcon());
    auto* bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->addStretch(1);
    bottom->addWidget(review_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(titleBar);
    page->addWidget(scroll, 1);
    page->addWidget(bottomBar_);

    // The buttons and the list must exist by now. The choose button is not among them: rebuildTop
    // makes it and connects it during the first render.
    connectActions();

    searchSub_ = search_->listen([this](const auto&) { render(); });
    // Without its models this device cannot match faces: said before any
    // photo is chosen, and no photo can be chosen.
    container_.watch(faceAnalyzerProvider, this,
                     [this](const auto& analyzer) { unavailableReason_ = analyzer->unavailableReason(); });
    // Needed before the first render below, because the empty panel takes its text from the reason
    // when it is built.
    unavailableReason_ = container_.read(faceAnalyzerProvider)->unavailableReason();
    container_.watch(scanControllerProvider, this, [this](const auto& scan) {
        // The search hears of the lineage before the page is drawn, so render shows the state that
        // results from it. Without a scan result the lineage passed is null.
        search_->observeLineage(scan->result ? scan->result->lineage() : LineagePtr());
        render();
    });
    container_.watch(localDataProvider, this, [this](const auto&) { render(); });
    const auto scan = container_.read(scanControllerProvider);
    // The same two steps once by hand, for the scan as it stands when the screen opens.
    search_->observeLineage(scan->result ? scan->result->lineage() : LineagePtr());
    render();
}

QScrollArea* PeopleScreen::makeBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    // Stays empty until rebuildTop puts either the empty panel or the card with the chosen face in
    // it.
    topSlot_ = new QVBoxLayout;
    find_ = makeFilledButton(QStringLiteral("Find possible matches"), body);
    makeProgressRow(body);
    message_ = bodyLabel(body);
    message_->setObjectName(QStringLiteral("people-message"));
    unavailable_ = bodyLabel(body);
    rows_ = new CardRowModel(this);
    list_ = new CardListView(body);
    list_->setCardModel(rows_);
    list_->setPictures(new CardPictures(kThumbnailSide, mediaThumbnailLoader(container_), list_));
    list_->cardDelegate()->setLineLimits(1, 1);  // the name on one line, cut with an ellipsis
    column->addLayout(topSlot_);
    column->addWidget(find_);
    column->addWidget(progressRow_);
    column->addWidget(message_);
    column->addWidget(unavailable_);
    column->addWidget(list_);
    column->addStretch(1);
    return makeBodyScroll(body, this);
}

// The bar, its text and the stop button share one parent widget, so render can show or hide them
// together.
void PeopleScreen::makeProgressRow(QWidget* body)
{
    progressRow_ = new QWidget(body);
    progress_ = new QProgressBar(progressRow_);
    progress_->setTextVisible(false);
    progressText_ = bodyLabel(progressRow_);
    stop_ = makeOutlinedButton(QStringLiteral("Stop search"), progressRow_);
    auto* progressColumn = new QVBoxLayout(progressRow_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->addWidget(progress_);
    auto* progressLine = new QHBoxLayout;
    progressLine->addWidget(progressText_, 1);
    progressLine->addWidget(stop_);
    progressColumn->addLayout(progressLine);
}

// Connects the widgets that live as long as the screen. Row numbers from the list are positions in
// shown_, which render refills together with the model's rows.
void PeopleScreen::connectActions()
{
    connect(info_, &QToolButton::clicked, this, [this] {
        auto* text = new QLabel(kAboutText);
        text->setWordWrap(true);
        showInformationSheet(this, QStringLiteral("Private face review"), text);
    });
    connect(find_, &QPushButton::clicked, this, [this] { search_->search(); });
    connect(stop_, &QPushButton::clicked, this, [this] { search_->stop(); });
    // The selection is read at the click, so the confirmation gets the ticks of that moment and
    // not those of an earlier render.
    connect(review_, &QPushButton::clicked, this,
            [this] { confirmRemoval(this, container_, search_->state()->selected.items(), kWholePhotoRemoval); });
    connect(rows_, &CardRowModel::toggleRequested, this, [this](int row, bool on) {
        // The row number comes from the view, so it is checked against shown_ before it is used as
        // an index.
        if (row >= 0 && row < int(shown_.size()))
            search_->toggle(shown_[std::size_t(row)].uri, on);
    });
    connect(list_, &CardListView::pictureActivated, this, [this](int row) {
        if (openPreview_ && row >= 0 && row < int(shown_.size()))
            openPreview_(shown_[std::size_t(row)]);
    });
}

PeopleScreen::~PeopleScreen()
{
    // Running work stops at its next step; the analyzer's provider is
    // released with this widget's watch.
    searchSub_ = Subscription();
    // By now the subscription is gone, so a state change caused by dispose cannot call render on a
    // screen that is being destroyed.
    search_->dispose();
}

// Runs the choice as a chain: scan explanation if needed, photo picker, face sheet. The ticket is
// taken before the first sheet opens and goes along to the end, so the search can tell this choice
// from a later one.
void PeopleScreen::choose()
{
    const PeopleSearch::Ticket ticket = search_->beginChoice();
    QPointer<PeopleScreen> self(this);
    // After the scan explanation (when there is no result yet): the picker.
    const auto pick = [self, ticket] {
        // Any amount of time may have passed in the explanation sheet; the screen may have gone or
        // the ticket may have lapsed.
        if (!self || !self->search_->isCurrent(ticket))
            return;
        // Read again here, because the result that was absent when the button was clicked may have
        // arrived since. If there still is none, there is nothing to pick from and the choice
        // ends.
        const ScanResultPtr result = self->container_.read(scanControllerProvider)->result;
        if (!result)
            return;
        pickReferencePhoto(self, self->container_, result->items())
            .then([self, ticket](const Result<std::optional<MediaItem>>& picked) {
                // A failed or cancelled picker ends the choice before chooseFrom is called.
                if (!self || !picked.ok() || !picked.value())
                    return;
                self->search_->chooseFrom(ticket, *picked.value(), [self](const std::vector<DetectedFace>& faces) {
                    // With the screen gone there is no parent for a sheet. Answering none
                    // completes the future, so the search is not left waiting for a choice.
                    if (!self)
                        return Future<std::optional<DetectedFace>>::ready(std::optional<DetectedFace>());
                    return chooseFace(self, faces);
                });
            });
    };
    if (container_.read(scanControllerProvider)->result)
        return pick();
    // The picker step runs however the explanation ended; it decides for itself whether there is a
    // result to use.
    showScanExplanation(this).then([pick](const Result<void>&) { pick(); });
}

void PeopleScreen::rebuildTop(const PeopleState& state)
{
    const std::optional<QByteArray> face =
        state.selectedFace ? std::optional<QByteArray>(state.selectedFace->thumbnail) : std::nullopt;
    // The thumbnail bytes are compared by content. render calls this on each change, including
    // every progress step, so without this return the button would be replaced under the user's
    // pointer and lose its focus.
    if (top_ && face == shownFace_)
        return;
    if (top_) {
        // Later: its own button may be what changed the state.
        top_->hide();
        top_->deleteLater();
    }
    shownFace_ = face;
    if (!face) {
        choose_ = makeFilledButton(QStringLiteral("Choose a photo"));
        top_ =
            new EmptyPanel(QStringLiteral("person_search_outlined"), QStringLiteral("Find photos of someone"),
                           unavailableReason_.value_or(QStringLiteral("Face matching stays on this device.")), choose_);
    } else {
        top_ = new QWidget;
        top_->setObjectName(QStringLiteral("people-face-card"));
        auto* thumb = new PhotoThumb(*face, 64, top_);
        thumb->setAccessibleName(QStringLiteral("Chosen face"));
        choose_ = makeOutlinedButton(QStringLiteral("Change person"), top_);
        auto* row = new QHBoxLayout(top_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(thumb);
        row->addWidget(choose_, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    // Each rebuild makes a new button, so the click has to be connected here every time.
    connect(choose_, &QPushButton::clicked, this, [this] { choose(); });
    topSlot_->addWidget(top_);
}

// Brings the widgets in line with the search, the scan and the local data. The order matters:
// first the ticks are pruned, then the state is read, then the widgets and rows are set from it.
void PeopleScreen::render()
{
    // Pruning the ticks below can change the search state, whose listener calls render again. The
    // flag turns that inner call into nothing, and the outer one goes on to draw the pruned state.
    if (rendering_)
        return;
    rendering_ = true;
    const auto scan = container_.read(scanControllerProvider);
    const auto local = container_.read(localDataProvider);
    const bool busy = scan->isBusy();

    // Ticks only for items of the current scan that are not protected.
    QSet<QString> current;
    if (scan->result)
        for (const MediaItem& item : scan->result->items())
            current.insert(item.uri);
    search_->keepSelected(
        [&](const QString& uri) { return current.contains(uri) && !local->protectedIds.contains(uri); });
    // Read after the pruning, so the rows and the count on the review button agree with the ticks
    // that are left.
    const PeopleState& state = *search_->state();

    rebuildTop(state);
    // A running scan blocks the first choice but not a change of person: with no face and a busy
    // scan this is false, with a face chosen it is true. A search, or a device that cannot match
    // faces, blocks both.
    choose_->setEnabled(!state.searching && (state.selectedFace || !busy) && !unavailableReason_);
    find_->setVisible(state.selectedFace && !state.searching);
    find_->setEnabled(!busy);
    progressRow_->setVisible(state.searching);
    // QProgressBar takes int, so the 64-bit counts are capped. While the total is still 0, the
    // range 0 to 0 makes the bar show activity without a percentage.
    if (state.total >= 1)
        progress_->setRange(0, int(std::min<qint64>(state.total, INT_MAX)));
    else
        progress_->setRange(0, 0);
    progress_->setValue(int(std::min<qint64>(state.checked, INT_MAX)));
    progressText_->setText(QStringLiteral("%1 / %2 photos").arg(state.checked).arg(state.total));
    message_->setVisible(state.message.has_value());
    message_->setText(state.message.value_or(QString()));
    unavailable_->setVisible(state.unavailable > 0);
    unavailable_->setText(QStringLiteral("%1 photos unavailable.").arg(state.unavailable));

    shown_.clear();
    std::vector<CardRow> rows;
    // Until the local data has loaded it is not known which photos are protected, so no row can be
    // ticked before then.
    const bool mayTick = !state.searching && !busy && local->loaded;
    for (const MediaItem& match : state.matches) {
        // A match that has left the scan gets no row. shown_ skips it too, which keeps positions
        // equal: of matches A, B and C with B gone, row 1 is C in both lists.
        if (!current.contains(match.uri))
            continue;
        const bool isProtected = local->protectedIds.contains(match.uri);
        CardRow row;
        row.key = match.uri;
        row.icon = QStringLiteral("image_outlined");
        row.picture = mediaPictureKey(match);
        row.title = match.name;
        row.lines << (isProtected ? QStringLiteral("Protected") : QStringLiteral("Possible match"));
        row.checked = state.selected.contains(match.uri);
        row.checkable = mayTick && match.canDelete && !isProtected;
        row.accessibleName = QStringLiteral("Select %1 for deletion").arg(match.name);
        row.pictureName = QStringLiteral("Preview %1").arg(match.name);
        rows.push_back(row);
        shown_.push_back(match);
    }
    rows_->setRows(std::move(rows));
    list_->setVisible(!shown_.empty());

    // During a search or scan the bar stays visible with its count, but its button is disabled, so
    // no removal starts from a list that is still changing.
    bottomBar_->setVisible(!state.selected.isEmpty());
    review_->setText(QStringLiteral("Review %1 selected").arg(state.selected.size()));
    review_->setEnabled(!state.searching && !busy);
    // Every way out after the flag was set must pass here; a return that skipped this line would
    // make all later renders do nothing.
    rendering_ = false;
}

}  // namespace bn
