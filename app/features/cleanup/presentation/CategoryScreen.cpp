/*
 * Keeps the whole screen in step with two providers, the scan state and the local data, through
 * one function, render(). User actions change selected_ or filters_ and call render(), or ask a
 * notifier for work whose outcome comes back through the watches. render() first settles the
 * selection, the pending check and the sort, then rebuilds the rows, and last updates the buttons,
 * filters, empty panel and bottom bar from them. rowItems_ runs parallel to the model's rows and
 * is how a click on a row finds its item or group.
 */
#include "app/features/cleanup/presentation/CategoryScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/BodyScroll.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/FilterControl.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/cleanup/presentation/MediaRows.h"
#include "app/features/cleanup/presentation/ProtectConfirmation.h"
#include "app/features/cleanup/presentation/RemovalConfirmation.h"
#include "app/features/cleanup/presentation/ReviewDeletionBar.h"
#include "app/features/photo_duplicates/domain/ExactDuplicates.h"
#include "app/features/photo_scan/application/DeletionGuard.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScanStatusPanel.h"
#include "app/services/Clocks.h"
#include "app/services/LocalDataController.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/media/MediaThumbnailLoader.h"

namespace bn {

namespace {

constexpr int kThumbnailSide = 64;

// The label names the work that analyze() is asked to do for this category; categories other than
// the two comparisons share the default.
QString checkLabel(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return QStringLiteral("Find duplicates");
    case CleanupCategory::Similar:
        return QStringLiteral("Compare photos");
    default:
        return QStringLiteral("Measure sizes");
    }
}

// The first number of each pair is a count of days that goes into filters_.ageDays. The first
// option has to match startingAgeDays (365 for older photos, 0 otherwise), or the control would
// start on a value it does not offer.
std::vector<std::pair<int, QString>> ageOptions(CleanupCategory category)
{
    if (category == CleanupCategory::OldPhotos)
        return {
            {365, QStringLiteral("1+ year")}, {730, QStringLiteral("2+ years")}, {1095, QStringLiteral("3+ years")}};
    return {{0, QStringLiteral("Any age")},
            {30, QStringLiteral("30+ days")},
            {90, QStringLiteral("90+ days")},
            {365, QStringLiteral("1+ year")}};
}

}  // namespace

CategoryScreen::CategoryScreen(ProviderContainer& container, CleanupCategory category, QWidget* parent)
    : QWidget(parent),
      container_(container),
      category_(category)
{
    setObjectName(QStringLiteral("category-screen"));
    // Set before makeBody(), which passes this value to the age control as its current choice.
    filters_.ageDays = startingAgeDays(category);

    PageBar* titleBar = makeTitleBar();
    QScrollArea* scroll = makeBody();
    // The bottom bar while something is ticked.
    const ReviewDeletionBar bottom = makeReviewDeletionBar(this);
    bottomBar_ = bottom.bar;
    selectedText_ = bottom.summary;
    review_ = bottom.review;

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(titleBar);
    page->addWidget(scroll, 1);
    page->addWidget(bottomBar_);

    // Comes after the builders and the bottom bar, because it connects to widgets that they
    // create.
    connectActions();
    // The watches come last: render() uses nearly all the widget pointers, and most of those have
    // no initial value in the class.
    container_.watch(scanControllerProvider, this, [this](const auto&) { render(); });
    container_.watch(localDataProvider, this, [this](const auto&) { render(); });
}

PageBar* CategoryScreen::makeTitleBar()
{
    // Title bar, with the way back when the screen is a pushed page.
    auto* titleBar = new PageBar(categoryTitle(category_), this);
    protect_ = makeIconButton(QStringLiteral("shield_outlined"), QStringLiteral("Protect selected"), this);
    info_ = makeIconButton(QStringLiteral("info_outline"),
                           QStringLiteral("About ") + categoryTitle(category_).toLower(), this);
    titleBar->addAction(protect_);
    titleBar->addAction(info_);
    return titleBar;
}

QScrollArea* CategoryScreen::makeBody()
{
    // The scrolling body.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    panel_ = new ScanStatusPanel(false, body);
    check_ = makeFilledButton(checkLabel(category_), body);
    // Type and Sort start without options; renderFilters() fills them on render, since the sorts
    // on offer depend on the result. The age options depend only on the category, so they are set
    // once here.
    kind_ = makeFilterControl<int>(QStringLiteral("Type"), 0, {}, {}, body);
    minimum_ = new QLabel(body);
    minimum_->setObjectName(QStringLiteral("category-minimum"));
    kindBar_ = new FilterBar({kind_, minimum_}, body);
    age_ = makeFilterControl<int>(QStringLiteral("Age"), filters_.ageDays, ageOptions(category_), {}, body);
    sort_ = makeFilterControl<int>(QStringLiteral("Sort"), 0, {}, {}, body);
    ageBar_ = new FilterBar({age_, sort_}, body);
    makeCountRow(body);
    // A layout of its own holds the empty panel's place between the count and the list, so
    // rebuildEmpty() can swap the panel without searching the column for its position.
    emptySlot_ = new QVBoxLayout;
    model_ = new CardRowModel(this);
    list_ = new CardListView(body);
    list_->setCardModel(model_);
    list_->setPictures(new CardPictures(kThumbnailSide, mediaThumbnailLoader(container_), list_));
    list_->cardDelegate()->setLineLimits(2, 1);  // names of any length keep the row inside the window
    column->addWidget(panel_);
    column->addWidget(check_);
    column->addWidget(kindBar_);
    column->addWidget(ageBar_);
    column->addWidget(countRow_);
    column->addLayout(emptySlot_);
    column->addWidget(list_);
    column->addStretch(1);
    return makeBodyScroll(body, this);
}

void CategoryScreen::makeCountRow(QWidget* body)
{
    countRow_ = new QWidget(body);
    count_ = new QLabel(countRow_);
    select_ = makeTextButton(category_ == CleanupCategory::Duplicates ? QStringLiteral("Select extras (keep one)")
                                                                      : QStringLiteral("Select all"),
                             countRow_);
    clear_ = makeTextButton(QStringLiteral("Clear selection"), countRow_);
    // The count over its buttons, so both fit a phone's width.
    auto* countColumn = new QVBoxLayout(countRow_);
    countColumn->setContentsMargins(0, 0, 0, 0);
    countColumn->addWidget(count_);
    auto* countButtons = new QHBoxLayout;
    countButtons->addWidget(select_);
    countButtons->addWidget(clear_);
    countButtons->addStretch(1);
    countColumn->addLayout(countButtons);
}

void CategoryScreen::connectActions()
{
    // One tap would protect every ticked item: asked first.
    connect(protect_, &QToolButton::clicked, this, [this] {
        // The list is copied at the click, so what gets protected is what was ticked when the
        // question was asked, even if the selection changes while the dialog is open. Once the
        // uris appear in protectedIds, render() takes them out of the selection.
        const QStringList chosen = selected_.items();
        if (chosen.isEmpty())
            return;
        QPointer<CategoryScreen> self(this);
        connect(askToProtect(this, chosen.size()), &QDialog::accepted, this, [self, chosen] {
            if (self)
                self->container_.notifier(localDataProvider)->protect(chosen);
        });
    });
    connect(info_, &QToolButton::clicked, this, [this] {
        auto* text = new QLabel(categoryDetails(category_));
        text->setWordWrap(true);
        showInformationSheet(this, categoryTitle(category_), text);
    });
    // The manual way to start the check that render() otherwise starts by itself once per lineage.
    connect(check_, &QPushButton::clicked, this,
            [this] { container_.notifier(scanControllerProvider)->analyze(category_); });
    // A new type or age can hide items that are ticked. The selection is cleared so that nothing
    // out of sight is carried into the deletion review.
    kind_->setChangeAction([this](const QVariant& key) {
        filters_.kind = FileKind(key.toInt());
        setSelection({});
    });
    age_->setChangeAction([this](const QVariant& key) {
        filters_.ageDays = key.toInt();
        setSelection({});
    });
    // Sorting lists the same items in another order, so the ticks can stay and a plain render() is
    // enough.
    sort_->setChangeAction([this](const QVariant& key) {
        filters_.sort = ScreenshotSort(key.toInt());
        render();
    });
    connect(select_, &QPushButton::clicked, this, [this] { selectAllOrExtras(); });
    connect(clear_, &QPushButton::clicked, this, [this] { setSelection({}); });
    connect(review_, &QPushButton::clicked, this, [this] { reviewDeletion(); });
    // itemAt() returns a copy, so the emitted item stays valid even if a receiver causes the rows
    // to be rebuilt. Group headings yield no item and open no preview.
    connect(list_, &CardListView::pictureActivated, this, [this](int row) {
        if (const auto item = itemAt(row))
            Q_EMIT previewRequested(*item);
    });
    connect(model_, &CardRowModel::toggleRequested, this, [this](int row, bool on) {
        // This reference points into rowItems_, which both branches rebuild through render(), so
        // it must not be read after toggle() or setSelection().
        const Row& entry = rowItems_[std::size_t(row)];
        if (entry.item) {
            toggle(*entry.item, on);
            return;
        }
        // A duplicate group's heading: its extras replace the selection.
        const auto& groups = container_.read(scanControllerProvider)->result->duplicates();
        const QStringList protectedUris = container_.read(localDataProvider)->protectedIds.items();
        setSelection(selectGroupExtras(groups[std::size_t(entry.group)], selected_.items(),
                                       QSet<QString>(protectedUris.begin(), protectedUris.end())));
    });
}

// Seconds, because categoryListing() compares this value with item.date. Taking the time from the
// provider gives listing and selecting the same clock.
qint64 CategoryScreen::nowSecs() const { return container_.read(scanClockProvider)().toSecsSinceEpoch(); }

// A row out of range and a group heading both give none, so callers cannot tell the two apart from
// the answer.
std::optional<MediaItem> CategoryScreen::itemAt(int row) const
{
    if (row < 0 || row >= int(rowItems_.size()))
        return std::nullopt;
    return rowItems_[std::size_t(row)].item;
}

// Replaces the whole selection and redraws. It does not apply kMaxDeletion itself, so a caller
// with a long list has to cut it first, as selectAllOrExtras() does.
void CategoryScreen::setSelection(const QStringList& uris)
{
    selected_ = IdSet(uris);
    render();
}

void CategoryScreen::toggle(const MediaItem& item, bool on)
{
    const auto scan = container_.read(scanControllerProvider);
    const auto local = container_.read(localDataProvider);
    // Ticks are ignored while a scan runs, because its new result would clear them, and until the
    // local data is loaded, because it is not yet known which items are protected.
    if (scan->isBusy() || !local->loaded || local->protectedIds.contains(item.uri))
        return;
    // Only adding is limited: with the selection full, an item can still be unticked to make room
    // for another.
    if (on && selected_.size() >= kMaxDeletion) {
        showSnackbar(this, QStringLiteral("Review up to 500 files per deletion."),
                     container_.read(oneShotTimerProvider));
        render();  // the refused tick shows as off again
        return;
    }
    selected_ = on ? selected_.with({item.uri}) : selected_.without({item.uri});
    // render() clears rowItems_, and the click handler passes a reference into it, so item must
    // not be used after this call.
    render();
}

// Fills the selection from scratch rather than adding to it, and stops at kMaxDeletion. Items that
// are already ticked but do not qualify here lose their tick.
void CategoryScreen::selectAllOrExtras()
{
    const auto scan = container_.read(scanControllerProvider);
    // Without a result there is nothing to choose from, so the button only clears.
    if (!scan->result)
        return setSelection({});
    const auto local = container_.read(localDataProvider);
    QStringList chosen;
    if (category_ == CleanupCategory::Duplicates) {
        // The protected uris are passed along so that the suggestion can take them into account.
        // The answer is an unordered set, which is why the loop below walks the category's items
        // instead of the set.
        const QStringList protectedList = local->protectedIds.items();
        const QSet<QString> suggested = suggestedDuplicateSelection(
            scan->result->duplicates(), QSet<QString>(protectedList.begin(), protectedList.end()));
        // In list order, so "the first 500" is the same every time.
        for (const MediaItem& item : scan->result->categoryItems(category_, nowSecs()))
            if (suggested.contains(item.uri) && chosen.size() < kMaxDeletion)
                chosen << item.uri;
    } else {
        // Uses the same filters and sort as the screen, so only listed items are ticked. When more
        // than the limit qualify, the sort decides which: under Largest, the biggest ones are
        // taken.
        for (const MediaItem& item : categoryListing(*scan->result, category_, filters_, nowSecs()))
            if (item.canDelete && !local->protectedIds.contains(item.uri) && chosen.size() < kMaxDeletion)
                chosen << item.uri;
    }
    setSelection(chosen);
}

void CategoryScreen::reviewDeletion() { confirmRemoval(this, container_, selected_.items()); }

// Brings the screen in line with the providers, selected_ and filters_. The order matters: the
// selection and the sort must be final before buildRows() reads them, and rebuildEmpty() needs to
// know whether any rows came out.
void CategoryScreen::render()
{
    // A widget updated below may report a change that leads back here; the nested call returns at
    // once instead of rebuilding the rows halfway through.
    if (rendering_)
        return;
    rendering_ = true;
    const auto scan = container_.read(scanControllerProvider);
    const auto local = container_.read(localDataProvider);
    const ScanResultPtr result = scan->result;
    const bool busy = scan->isBusy();

    // 1. Protected uris leave the selection.
    QStringList keep;
    for (const QString& uri : selected_.items())
        if (!local->protectedIds.contains(uri))
            keep << uri;
    selected_ = IdSet(keep);
    // 2-4. The category's check, started once per result lineage.
    const bool needsCheck = result && !result->isChecked(category_);
    // A result that already has the check marks its lineage too. If a later result of that lineage
    // lacks the check, it is not started automatically again, and the check button is shown
    // instead.
    if (result && !needsCheck)
        analyzedLineage_ = result->lineage();
    if (needsCheck && !busy && analyzedLineage_ != result->lineage()) {
        // Marked before the timer fires, so further renders in the meantime do not queue the same
        // check twice.
        analyzedLineage_ = result->lineage();
        QPointer<CategoryScreen> self(this);
        // Waits for the event loop, because render() may be running inside a provider's
        // notification and analyze() changes that provider's state. By then the screen may be gone
        // or hidden, hence both tests.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->container_.notifier(scanControllerProvider)->analyze(self->category_);
        });
    }
    // 5. A new result object clears the selection.
    if (result != shownResult_) {
        // Ticks belong to the result they were made on; uris from an older one may no longer be
        // listed. The first result to arrive also counts as new, since shownResult_ starts empty.
        selected_ = IdSet();
        shownResult_ = result;
    }
    // 6-9. The listed items.
    const MediaItems all = result ? result->categoryItems(category_, nowSecs()) : MediaItems();
    const bool largestOffered = allSizesKnown(all);
    // Unlike the fallback inside categoryListing(), this one is stored, so the sort control shows
    // Newest and stays there even if the sizes become known later. The test covers the whole
    // category, not just the items left by the age filter.
    if (filters_.sort == ScreenshotSort::Largest && !largestOffered)
        filters_.sort = ScreenshotSort::Newest;
    const MediaItems listed = result ? categoryListing(*result, category_, filters_, nowSecs()) : MediaItems();
    buildRows(*scan, *local, listed);
    const bool hasRows = !rowItems_.empty();

    // Title bar and the first entry.
    protect_->setVisible(!selected_.isEmpty());
    protect_->setEnabled(!busy && local->loaded);
    panel_->setVisible(true);
    // Hidden while busy, so a second check cannot be requested from here during a running one.
    check_->setVisible(needsCheck && !busy);
    renderFilters(result, busy, largestOffered);
    countRow_->setVisible(hasRows);
    // Counts items, not rows: the headings of duplicate and similar groups are left out.
    count_->setText(QStringLiteral("%1 %2").arg(listed.size()).arg(listed.size() == 1 ? "item" : "items"));
    // Similar photos are not copies of each other, so there is no bulk selection for them and each
    // one is ticked by hand.
    select_->setVisible(category_ != CleanupCategory::Similar);
    clear_->setVisible(!selected_.isEmpty());
    rebuildEmpty(*scan, needsCheck, hasRows);

    renderBottomBar(result, busy, local->loaded);
    rendering_ = false;
}

// Copies filters_ into the controls. The options are set before the current value, so that the
// value to select is already among them.
void CategoryScreen::renderFilters(const ScanResultPtr& result, bool busy, bool largestOffered)
{
    const bool large = category_ == CleanupCategory::LargeFiles;
    kindBar_->setVisible(large && result);
    if (large && result) {
        FilterControl::Options kinds;
        // The enum value travels as an int key, and the change action set in connectActions()
        // casts it back. The sort control below works the same way.
        for (FileKind kind : {FileKind::All, FileKind::Videos, FileKind::Images, FileKind::Documents, FileKind::Other})
            kinds.append({int(kind), fileKindLabel(kind)});
        kind_->setOptions(kinds);
        kind_->setCurrent(int(filters_.kind));
        minimum_->setText(QStringLiteral("Minimum size: ") + formatBytes(result->minimum()));
    }
    ageBar_->setVisible(hasAgeFilter(category_) && result);
    if (hasAgeFilter(category_)) {
        age_->setCurrent(filters_.ageDays);
        age_->setEnabled(!busy);
        FilterControl::Options sorts;
        // Largest is left out when a size is missing. render() has already moved filters_.sort off
        // it, so the current value set below is always among the options.
        for (ScreenshotSort sort : {ScreenshotSort::Newest, ScreenshotSort::Oldest, ScreenshotSort::Largest})
            if (sort != ScreenshotSort::Largest || largestOffered)
                sorts.append({int(sort), screenshotSortLabel(sort)});
        sort_->setOptions(sorts);
        sort_->setCurrent(int(filters_.sort));
        sort_->setEnabled(!busy);
    }
}

// When nothing is ticked the bar is just hidden, and its text and button keep their last state
// until the next tick.
void CategoryScreen::renderBottomBar(const ScanResultPtr& result, bool busy, bool loaded)
{
    bottomBar_->setVisible(!selected_.isEmpty());
    if (!selected_.isEmpty()) {
        QString text = QStringLiteral("%1 selected").arg(selected_.size());
        if (result) {
            const MediaItems chosen = selectedItems(*result, selected_.items());
            // A total is shown only when it would be complete. With three files ticked and one
            // size unknown, the text stays at "3 selected" rather than giving the sum of two.
            if (allSizesKnown(chosen)) {
                qint64 bytes = 0;
                for (const MediaItem& item : chosen)
                    bytes = saturatingAdd(bytes, item.size);
                text += QStringLiteral(" \u00b7 ") + formatBytes(bytes);
            }
        }
        selectedText_->setText(text);
        review_->setEnabled(!busy && loaded);
    }
}

// Builds the model's rows and rowItems_ together. Each push to one needs a push to the other in
// the same order, because the click handlers use the model's row number as an index into
// rowItems_.
void CategoryScreen::buildRows(const ScanState& scan, const LocalData& local, const MediaItems& listed)
{
    rowItems_.clear();
    std::vector<CardRow> rows;
    // The same conditions under which toggle() accepts a tick, so a row does not offer one that
    // would be ignored.
    const bool mayTick = !scan.isBusy() && local.loaded;
    const bool grouped = category_ == CleanupCategory::Duplicates || category_ == CleanupCategory::Similar;
    // Copies look alike by name: their folders tell them apart.
    const QSet<QString> repeated = grouped ? QSet<QString>() : repeatedNames(listed);
    const auto itemRow = [&](const MediaItem& item) {
        const bool isProtected = local.protectedIds.contains(item.uri);
        // The folder is shown in groups, where names tend to be alike, and elsewhere only for
        // names that occur more than once in the list.
        rows.push_back(mediaCardRow(item, {.folder = grouped || repeated.contains(item.name),
                                           .isProtected = isProtected,
                                           .checked = selected_.contains(item.uri),
                                           .checkable = item.canDelete && mayTick && !isProtected}));
        rowItems_.push_back({-1, item});
    };
    // Grouped categories take their rows from the result's groups, not from listed. Without a
    // result they fall to the other branch, where listed is empty and no rows appear.
    if (grouped && scan.result) {
        const bool duplicates = category_ == CleanupCategory::Duplicates;
        const MediaGroups& groups = duplicates ? scan.result->duplicates() : scan.result->similar();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            CardRow heading;
            // The index keeps the keys of two headings apart, and the first item's uri ties the
            // key to the group's content. front() requires that a group is never empty.
            heading.key = QStringLiteral("group:%1:%2").arg(g).arg(groups[g].front().uri);
            heading.icon = categoryIcon(category_);
            heading.title = duplicates ? QStringLiteral("Duplicate group \u00b7 %1 copies").arg(groups[g].size())
                                       : QStringLiteral("Similar group \u00b7 %1 photos").arg(groups[g].size());
            // A heading has no tick: a duplicate group's heading is the
            // button that selects its extras, a similar group's is a title.
            heading.showCheck = false;
            if (duplicates) {
                heading.lines << QStringLiteral("Select extras in this group");
                heading.checkable = true;  // a click selects the group's extras
                heading.accessibleName = QStringLiteral("Select extras in this group");
            }
            rows.push_back(heading);
            // Stores the group's position in the result, which the click handler uses to look the
            // group up again. It holds only for the result these rows were built from, so the rows
            // have to be rebuilt whenever the result changes.
            rowItems_.push_back({int(g), std::nullopt});
            for (const MediaItem& item : groups[g])
                itemRow(item);
        }
    } else {
        for (const MediaItem& item : listed)
            itemRow(item);
    }
    // Handed over last, when rowItems_ is complete, so a row number coming from the model already
    // finds its entry.
    model_->setRows(std::move(rows));
}

void CategoryScreen::rebuildEmpty(const ScanState& scan, bool needsCheck, bool hasRows)
{
    // The panel's texts depend on the state; rebuild it when they change.
    QString title;
    QString text;
    QPushButton* action = nullptr;
    // After a comparison that could not read some photos, the status panel
    // says how many; "Nothing here" would claim there was nothing to find.
    const bool compared = category_ == CleanupCategory::Duplicates || category_ == CleanupCategory::Similar;
    const bool explained = compared && scan.result && scan.status == ScanStatus::Complete && scan.message;
    // The panel needs a settled state: no rows, no scan running, no check outstanding, and no
    // message in the status panel that already explains the empty list.
    const bool show = !hasRows && !scan.isBusy() && !needsCheck && !explained;
    if (show && !scan.result) {
        title = QStringLiteral("Ready to scan");
        text = QStringLiteral("Scan your allowed photos and videos.");
        action = makeFilledButton(QStringLiteral("Scan for clutter"));
        action->setIcon(appQIcon(QStringLiteral("search"), AppTheme::colors().onPrimary, 18));
        action->setEnabled(container_.read(localDataProvider)->loaded);
        connect(action, &QPushButton::clicked, this, [this] { showScanExplanation(this); });
    } else if (show) {
        title = QStringLiteral("Nothing here");
        text = filters_.ageDays >= 1 ? QStringLiteral("Try a different age.") : QStringLiteral("No items to review.");
        // Reset is offered only when it would change something. Older photos start at 365, so 365
        // gives no button but 730 does; screenshots start at 0, so 30 is enough.
        if (filters_.ageDays > startingAgeDays(category_) || filters_.kind != FileKind::All) {
            action = makeOutlinedButton(QStringLiteral("Reset filters"));
            connect(action, &QPushButton::clicked, this, [this] {
                filters_.ageDays = startingAgeDays(category_);
                filters_.kind = FileKind::All;
                // Deferred because the render that follows may remove the panel holding this very
                // button, which is still handling its click.
                QTimer::singleShot(0, this, [this] { setSelection({}); });
            });
        }
    }
    if (empty_) {
        // The joined texts identify what the panel shows; if they match, the existing panel stays
        // and does not flicker on each render. When nothing is to be shown they join to "||",
        // which no panel carries, so the old one is removed below.
        if (empty_->property("bnTexts").toString()
            == title + u'|' + text + u'|' + (action ? action->text() : QString())) {
            // The new button has no parent until a panel receives it, so each early return has to
            // delete it. Deleting null is harmless when there is no action.
            delete action;
            return;
        }
        // Later: the panel's own button may be what changed the state.
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (!show) {
        delete action;
        return;
    }
    empty_ = new EmptyPanel(categoryIcon(category_), title, text, action);
    // Stored for the comparison above on the next render; both places must join the texts in the
    // same way, or the panel would be rebuilt each time.
    empty_->setProperty("bnTexts", title + u'|' + text + u'|' + (action ? action->text() : QString()));
    emptySlot_->addWidget(empty_);
}

QWidget* makeCategoryScreen(ProviderContainer& container, CleanupCategory category, QWidget* parent)
{
    return new CategoryScreen(container, category, parent);
}

}  // namespace bn
