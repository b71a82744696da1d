/*
 * Shows one category of the library as a list with filters and ticks, and starts the scans,
 * comparisons and removals that belong to it. Changes in the controller's state, in the operation
 * lock and in the user's choices lead to render(), which brings the lists up to date and then sets
 * the widgets from them. Lists of a large scan are derived on a pool thread; until they arrive the
 * previous rows stay and pending() holds back actions on them. cards_, rowPaths_ and cardsOf_
 * describe the same lists and must change together, because a row number is used as an index into
 * all of them.
 */
#include "app/features/file_library/presentation/DesktopLibraryScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <thread>
#include <unordered_map>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/utils/CountText.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/AppSpace.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/FilterControl.h"
#include "app/core/widgets/FlowLayout.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductSelectionBar.h"
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"
#include "app/features/desktop_shared/presentation/DesktopRemovalDialog.h"
#include "app/features/file_library/application/LibraryOverviewCards.h"
#include "app/features/file_library/application/LibraryScanPanel.h"
#include "app/features/file_library/presentation/LibraryEntrySheet.h"
#include "app/features/file_library/presentation/LibraryRowDelegate.h"
#include "app/features/file_library/presentation/LibraryTexts.h"
#include "base/MainThread.h"

namespace bn {

namespace {

namespace text = library_review_text;

constexpr int kNoticeMs = 4000;

// The rows of the lists, unticked, and the entry path of each ("" for a
// heading); safe on any thread. Long lists are turned into rows on a few
// threads at once.
std::vector<CardRow> cardRows(const LibraryReview::Lists& lists, bool groups, bool dated,
                              std::vector<std::string>& paths)
{
    // Local dates by quarter hour (every time zone's offset is a whole
    // number of quarter hours): converting each time to local time is slow,
    // and the times of a library cluster.
    using Dates = std::unordered_map<qint64, QString>;
    // Each time is formatted once per quarter hour and map. The caller passes the map in, so that
    // every thread has its own and no lock is needed. The returned reference survives later
    // insertions, as references into an unordered_map do.
    auto dateOf = [](Dates& dates, const QDateTime& time) -> const QString& {
        // Division rounds toward zero, so times before 1970 need one less when there is a
        // remainder: -1 ms gives 0 - 1 = -1, and -900000 ms gives exactly -1. Otherwise the
        // quarters on both sides of the epoch would share a date.
        const qint64 quarter = time.toMSecsSinceEpoch() / 900000 - (time.toMSecsSinceEpoch() % 900000 < 0);
        auto [at, added] = dates.try_emplace(quarter);
        if (added)
            at->second = text::shortDateWithYear(time);
        return at->second;
    };
    auto cardOf = [dated, dateOf](const DesktopFileEntry& entry, Dates& dates) {
        CardRow row;
        row.key = QString::fromStdString(entry.path);
        row.icon = entry.app ? QStringLiteral("apps_outlined") : QStringLiteral("description_outlined");
        row.title = QString::fromStdString(entry.name);
        QString facts = formatBytes(entry.bytes);
        if (!entry.complete)
            facts += QStringLiteral(" · Incomplete");
        if (dated)
            facts += QStringLiteral(" · ")
                     + (entry.opened ? QStringLiteral("Opened ") + dateOf(dates, *entry.opened)
                                     : QStringLiteral("History unavailable"));
        // The path serves both as the row's key and as its second line.
        row.lines = {facts, row.key};
        return row;
    };
    // The entry of each row; null for a heading.
    std::vector<const DesktopFileEntry*> entries;
    // Headings are gathered in list order, because the entry pointers keep nothing but a null at
    // their place; the last loop hands them out again in the same order.
    std::vector<QString> headings;
    if (groups) {
        entries.reserve(lists.rows.size());
        for (const auto& item : lists.rows) {
            entries.push_back(item.entry.get());
            if (!item.entry)
                headings.push_back(item.heading);
        }
    } else {
        entries.reserve(lists.visible.size());
        for (const EntryPtr& entry : lists.visible)
            entries.push_back(entry.get());
    }
    // Both vectors get their full size before any thread starts. Each thread then writes only its
    // own elements, and nothing is reallocated under another one.
    paths.assign(entries.size(), std::string());
    std::vector<CardRow> rows(entries.size());
    auto fill = [&](std::size_t from, std::size_t to) {
        Dates dates;
        for (std::size_t i = from; i < to; ++i)
            if (entries[i]) {
                rows[i] = cardOf(*entries[i], dates);
                paths[i] = entries[i]->path;
            }
    };
    constexpr std::size_t kPerThread = 4000;
    // Rounds up: 4000 rows need one thread, 4001 need two and 10,000 need three, with four as the
    // limit. An empty list gives zero and takes the direct path.
    const std::size_t threads = std::min<std::size_t>(4, (entries.size() + kPerThread - 1) / kPerThread);
    if (threads <= 1) {
        fill(0, entries.size());
    } else {
        std::vector<std::thread> helpers;
        // Rounded up so the chunks cover every row. For 10,000 rows on three threads it is 3334,
        // giving 0-3334, 3334-6668 and 6668-10,000, the last cut off at the end.
        const std::size_t chunk = (entries.size() + threads - 1) / threads;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(fill, t * chunk, std::min(entries.size(), (t + 1) * chunk));
        // The calling thread does the first chunk itself. The joins must follow before returning,
        // since the helpers work on this function's local vectors by reference.
        fill(0, chunk);
        for (auto& helper : helpers)
            helper.join();
    }
    // Headings are filled in afterwards, on one thread, because their number depends on the
    // headings before them. Their path stays empty, which is how the rest of the screen recognises
    // a heading row.
    for (std::size_t i = 0, heading = 0; i < entries.size(); ++i)
        if (!entries[i]) {
            rows[i].key = QStringLiteral("heading:%1").arg(heading);
            rows[i].title = headings[heading++];
        }
    return rows;
}

}  // namespace

// Builds the widgets from top to bottom; makeList reads the header's title, so makeHeader has to
// come first. The two watches are set up after all widgets exist, because render() touches nearly
// all of them.
DesktopLibraryScreen::DesktopLibraryScreen(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent),
      controller_(container.notifier(desktopLibraryControllerProvider)),
      lock_(container.notifier(desktopOperationLockProvider)),
      review_(options.category, options.downloadsOnly),
      kind_(LibraryReviewDescription::of(options.category, options.downloadsOnly)),
      scope_(library_scope::of(options.category, options.downloadsOnly))
{
    setObjectName(QStringLiteral("library-screen"));
    content_ = new PageContent(this);
    content_->setMaxWidth(AppSpace::kWideContentMaxWidth);
    auto* column = content_->columnLayout();
    column->setSpacing(14);
    column->addWidget(makeAppBar(options.onBack));
    makeHeader(column);
    column->addWidget(makeActions());
    makeFilters(column);
    makeOutcome(column);
    makeList(column);
    content_->addStretch();
    makeNotice();
    selectionBar_ = new ProductSelectionBar(QString(), QStringLiteral("Review selection"), {}, {});

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(content_, 1);
    page->addWidget(notice_);
    page->addWidget(selectionBar_);

    container.watch(desktopLibraryControllerProvider, this, [this](const auto&) { render(); });
    container.watch(desktopOperationLockProvider, this, [this](const auto&) { render(); });
    // Loading starts from the event loop, once the constructor has returned. If the screen is
    // destroyed before that, the call is dropped.
    QTimer::singleShot(0, this, &DesktopLibraryScreen::open);
}

QWidget* DesktopLibraryScreen::makeAppBar(const std::function<void()>& onBack)
{
    // Back, the page's title and "About this review".
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    if (onBack) {
        auto* back = makeBackButton();
        back->setObjectName(QStringLiteral("back-button"));
        // Captures its own copy of the callback, since the parameter is a reference that need not
        // outlive this call.
        connect(back, &QToolButton::clicked, this, [onBack] { onBack(); });
        barRow->addWidget(back);
    }
    appBar_ = new QLabel(kind_.appBarTitle);
    appBar_->setObjectName(QStringLiteral("app-bar-title"));
    applyTextStyle(appBar_, TextStyle::TitleMedium, AppTheme::colors().onSurface);
    barRow->addWidget(appBar_, 1);
    auto* about = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About this review"));
    about->setObjectName(QStringLiteral("about-button"));
    connect(about, &QToolButton::clicked, this, &DesktopLibraryScreen::showAbout);
    barRow->addWidget(about);
    return bar;
}

void DesktopLibraryScreen::makeHeader(QVBoxLayout* column)
{
    header_ = new ProductHeader(kind_.title, QString());
    column->addWidget(header_);
    // Reviews without groups do not get this line, so renderHeader tests the pointer before using
    // it.
    if (kind_.groups) {
        // What the extra copies take, in the card's words and units.
        freeable_ = new QLabel;
        freeable_->setObjectName(QStringLiteral("freeable-line"));
        freeable_->setWordWrap(true);
        applyTextStyle(freeable_, TextStyle::BodyMedium, AppTheme::colors().primary);
        column->addWidget(freeable_);
    }
}

QWidget* DesktopLibraryScreen::makeActions()
{
    // The row of actions; it wraps in a narrow window. The buttons that come
    // and go ("Select extra copies") stand last, so none moves another under
    // the pointer.
    buttons_ = new QWidget;
    buttons_->setObjectName(QStringLiteral("review-actions"));
    auto* buttonRow = new FlowLayout(buttons_, 8, 8);
    primary_ = makeOutlinedButton(QString());
    primary_->setObjectName(QStringLiteral("primary-button"));
    primary_->setIcon(appQIcon(QStringLiteral("search"), AppTheme::colors().primary, 18));
    // One button with two tasks, chosen at the moment of the click: rescan when access is there,
    // otherwise ask for it. renderActions sets the button's text by the same test.
    connect(primary_, &QPushButton::clicked, this, [this] {
        if (kind_.hasAccess(*controller_->state()))
            return refresh();
        access(kind_.accessKind);
    });
    addFolder_ = makeTextButton(kind_.addLabel);
    addFolder_->setObjectName(QStringLiteral("add-folder-button"));
    connect(addFolder_, &QPushButton::clicked, this, [this] { access(kind_.addKind, true); });
    extras_ = makeOutlinedButton(QStringLiteral("Select extra copies"));
    extras_->setObjectName(QStringLiteral("extras-button"));
    connect(extras_, &QPushButton::clicked, this, &DesktopLibraryScreen::selectExtras);
    compare_ = makeTextButton(QString());
    compare_->setObjectName(QStringLiteral("compare-button"));
    connect(compare_, &QPushButton::clicked, this, [this] { controller_->checkDuplicates(scope_); });
    for (QPushButton* b : {primary_, addFolder_, compare_, extras_})
        buttonRow->addWidget(b);
    // extras_ is created before compare_ but stands after it in the row, and the default Tab order
    // follows creation.
    QWidget::setTabOrder(compare_, extras_);  // Tab follows the row
    return buttons_;
}

void DesktopLibraryScreen::makeFilters(QVBoxLayout* column)
{
    saved_ = new QLabel;
    saved_->setObjectName(QStringLiteral("saved-scan"));
    applyTextStyle(saved_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    column->addWidget(saved_);

    if (kind_.sizeFilter) {
        std::vector<std::pair<qint64, QString>> sizes;
        for (qint64 bytes : review_.minimumChoices())
            sizes.emplace_back(bytes, text::minimumLabel(bytes));
        // The choice goes into review_ first; render() then finds that the held lists no longer
        // fit and has new ones derived.
        size_ = makeFilterControl<qint64>(QStringLiteral("Minimum size"), review_.minimumBytes(), sizes,
                                          [this](const qint64& bytes) {
                                              review_.setMinimumBytes(bytes);
                                              render();
                                          });
        size_->setObjectName(QStringLiteral("size-filter"));
        size_->setFixedWidth(280);
        column->addWidget(size_, 0, Qt::AlignLeft);
    }
    if (kind_.ageFilter) {
        QList<QWidget*> chips;
        for (int days : review_.dayChoices()) {
            auto* chip = makeChip(text::daysLabel(days));
            chip->setObjectName(QStringLiteral("days-%1").arg(days));
            chip->setCheckable(true);
            // A click flips a checkable chip by itself, even the one already chosen. render()
            // therefore runs in both cases and sets the check marks back to what review_ says.
            connect(chip, &QPushButton::clicked, this, [this, days] {
                if (days != review_.days())
                    review_.setDays(days);
                render();
            });
            chipButtons_.emplace_back(days, chip);
            chips.append(chip);
        }
        chips_ = new FilterStrip(chips);
        column->addWidget(chips_);
    }
}

void DesktopLibraryScreen::makeOutcome(QVBoxLayout* column)
{
    const auto& colors = AppTheme::colors();
    panel_ = new BuildCacheScanPanel;
    connect(panel_, &BuildCacheScanPanel::stopClicked, this, [this] { controller_->cancel(); });
    column->addWidget(panel_);

    // The outcome of this review's last operation with its "Undo move".
    outcome_ = new QWidget;
    outcome_->setObjectName(QStringLiteral("review-outcome"));
    auto* outcomeRow = new QHBoxLayout(outcome_);
    outcomeRow->setContentsMargins(0, 0, 0, 0);
    outcomeRow->setSpacing(8);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("status-message"));
    message_->setWordWrap(true);
    applyTextStyle(message_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    // Placed beside the message, but shown and enabled by renderActions; renderOutcome then reads
    // its visibility to decide about the whole row.
    undo_ = makeTextButton(QStringLiteral("Undo move"));
    undo_->setObjectName(QStringLiteral("undo-button"));
    undo_->setIcon(appQIcon(QStringLiteral("undo"), colors.primary, 18));
    connect(undo_, &QPushButton::clicked, this, [this] { controller_->undo(scope_); });
    outcomeRow->addWidget(message_, 1);
    outcomeRow->addWidget(undo_, 0, Qt::AlignTop);
    column->addWidget(outcome_);
    column->addWidget(makeFailures());

    incomplete_ = new QLabel(QStringLiteral("Some items could not be checked. Results cover accessible local items."));
    incomplete_->setObjectName(QStringLiteral("incomplete-note"));
    incomplete_->setWordWrap(true);
    applyTextStyle(incomplete_, TextStyle::BodySmall, colors.onSurfaceVariant);
    column->addWidget(incomplete_);
}

QWidget* DesktopLibraryScreen::makeFailures()
{
    failures_ = new QWidget;
    failures_->setObjectName(QStringLiteral("items-kept"));
    auto* failuresLayout = new QVBoxLayout(failures_);
    failuresLayout->setContentsMargins(0, 0, 0, 0);
    failuresToggle_ = new QToolButton;
    failuresToggle_->setObjectName(QStringLiteral("items-kept-toggle"));
    failuresToggle_->setText(QStringLiteral("Items kept"));
    failuresToggle_->setCheckable(true);
    failuresToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    failuresToggle_->setArrowType(Qt::RightArrow);
    failuresList_ = new QLabel;
    failuresList_->setWordWrap(true);
    // File names and reasons are shown as they are, so characters that look like markup do not
    // turn into formatting.
    failuresList_->setTextFormat(Qt::PlainText);
    applyTextStyle(failuresList_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    // Starts hidden to match the unchecked toggle, whose signal comes only with a change.
    failuresList_->hide();
    connect(failuresToggle_, &QToolButton::toggled, this, [this](bool open) {
        failuresToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        failuresList_->setVisible(open);
    });
    failuresLayout->addWidget(failuresToggle_, 0, Qt::AlignLeft);
    failuresLayout->addWidget(failuresList_);
    return failures_;
}

void DesktopLibraryScreen::makeList(QVBoxLayout* column)
{
    empty_ = new EmptyPanel(QStringLiteral("search"), QString(), kind_.emptyHint);
    empty_->setObjectName(QStringLiteral("library-empty"));
    column->addWidget(empty_);

    rows_ = new CardRowModel(this);
    view_ = new CardListView;
    view_->setObjectName(QStringLiteral("library-view"));
    view_->setAccessibleName(header_->titleLabel()->text());
    // The delegate asks rowLook for the state of a row, so the heading, enabled and kept marks
    // come from the screen's present state and are not stored in the model.
    delegate_ = new LibraryRowDelegate(
        kind_.groups, [this](int row) { return rowLook(row); }, view_);
    view_->setItemDelegate(delegate_);
    view_->setCardModel(rows_);
    // While the controller is busy, or the rows belong to older lists, toggles are ignored.
    // Clearing a tick needs no further test; setting one must pass rowCheckable, and a refused
    // tick ends in render() without touching the selection.
    connect(rows_, &CardRowModel::toggleRequested, this, [this](int row, bool on) {
        if (row < 0 || std::size_t(row) >= rowPaths_.size() || busy() || pending())
            return;
        if (on && !rowCheckable(std::size_t(row)))
            return render();
        review_.setSelected(rowPaths_[std::size_t(row)], on);
        render();
    });
    connect(delegate_, &LibraryRowDelegate::actionClicked, this, [this](int row, LibraryRowDelegate::Action action) {
        if (row < 0 || std::size_t(row) >= rowPaths_.size() || rowPaths_[std::size_t(row)].empty())
            return;
        // A copy, not a reference: the calls below can render, and that may refill rowPaths_ while
        // the path is still in use.
        const std::string path = rowPaths_[std::size_t(row)];
        switch (action) {
        case LibraryRowDelegate::Action::Keep:
            return keep(path);
        case LibraryRowDelegate::Action::Reveal:
            return reveal(path);
        case LibraryRowDelegate::Action::Info:
            return showEntry(path);
        }
    });
    addRowActions();
    column->addWidget(view_);
}

LibraryRowDelegate::RowLook DesktopLibraryScreen::rowLook(int row) const
{
    LibraryRowDelegate::RowLook look;
    // A row beyond the paths held gets the default look; the delegate may ask about any row
    // number.
    if (row < 0 || std::size_t(row) >= rowPaths_.size())
        return look;
    const std::string& path = rowPaths_[std::size_t(row)];
    look.heading = path.empty();
    look.enabled = !busy();
    look.path = QString::fromStdString(path);
    const LibraryReview::Lists* lists = review_.lists();
    // The row number fits lists->rows only while the rows on screen were made from these very
    // lists, which cardsOf_ tells.
    if (kind_.groups && !path.empty() && lists == cardsOf_ && std::size_t(row) < lists->rows.size())
        look.kept = lists->rows[std::size_t(row)].keeper;
    return look;
}

void DesktopLibraryScreen::addRowActions()
{
    // The row buttons from the keyboard: the menu key (or Shift+F10) on the current row.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto addRowAction = [this](const QString& label, LibraryRowDelegate::Action action, const QKeySequence& keys) {
        auto* a = new QAction(label, view_);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, action] {
            // Is -1 when no row is current, and the action then does nothing.
            const int row = view_->currentIndex().row();
            if (row >= 0)
                Q_EMIT delegate_->actionClicked(row, action);
        });
        view_->addAction(a);
    };
    if (kind_.groups)
        addRowAction(QStringLiteral("Keep this copy"), LibraryRowDelegate::Action::Keep, QKeySequence(Qt::Key_K));
    addRowAction(LibraryRowDelegate::tooltip(LibraryRowDelegate::Action::Reveal, false),
                 LibraryRowDelegate::Action::Reveal, QKeySequence(Qt::CTRL | Qt::Key_Return));
    addRowAction(QStringLiteral("About this item"), LibraryRowDelegate::Action::Info, QKeySequence(Qt::Key_I));
}

void DesktopLibraryScreen::makeNotice()
{
    const auto& colors = AppTheme::colors();
    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    notice_->setMargin(12);
    applyTextStyle(notice_, TextStyle::BodyMedium, colors.onSurface);
    notice_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(colors.surfaceContainerHighest.name()));
    notice_->hide();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    // The single-shot timer hides the label again; showNotice starts it.
    connect(noticeTimer_, &QTimer::timeout, notice_, &QLabel::hide);
}

DesktopLibraryScreen::~DesktopLibraryScreen() = default;

QPushButton* DesktopLibraryScreen::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// A lock held by another owner blocks this screen as well. When the controller itself holds it,
// the lock does not count and the controller's busy flag decides alone.
bool DesktopLibraryScreen::busy() const
{
    const auto lock = lock_->state();
    return controller_->state()->busy
           || (lock->held && lock->owner != QLatin1String(DesktopLibraryController::kLockOwner));
}

// Gives null without a scan or for a path the scan does not have. The entry belongs to the scan,
// so use the pointer at once and do not keep it across a change of state.
const DesktopFileEntry* DesktopLibraryScreen::entryAt(const std::string& path) const
{
    const ScanPtr& scan = controller_->state()->scan;
    if (!scan)
        return nullptr;
    const auto found = scan->byPath().find(path);
    return found == scan->byPath().end() ? nullptr : found->second.get();
}

// True while a scan exists but the lists held were not derived from it under the present filters.
// The rows on screen are then the previous ones, and what they offer may not apply to the new
// scan.
bool DesktopLibraryScreen::pending() const
{
    const ScanPtr& scan = controller_->state()->scan;
    return scan && !review_.holds(scan);
}

// Asks whether a row may be ticked at all: headings, rows of outdated lists, incomplete entries
// and those that cannot go to the trash may not. In a group review the copy marked as kept is
// excluded too, so a tick cannot take it.
bool DesktopLibraryScreen::rowCheckable(std::size_t row) const
{
    const LibraryReview::Lists* lists = review_.lists();
    if (!lists || lists != cardsOf_ || row >= rowPaths_.size() || rowPaths_[row].empty())
        return false;
    const DesktopFileEntry* entry = nullptr;
    // Grouped rows count the headings and plain ones do not, so each kind reads from the list its
    // rows were built from.
    if (kind_.groups)
        entry = lists->rows[row].entry.get();
    else
        entry = lists->visible[row].get();
    return entry && entry->canTrash && entry->complete && !(kind_.groups && review_.isKept(rowPaths_[row]));
}

// Ends in one of three ways: the lists already fit, they are derived here and now, or a pool
// thread is set to work and the old ones stay for the time being. A missing scan takes the second
// way, which gives lists without a scan.
void DesktopLibraryScreen::prepareLists(const ScanPtr& scan)
{
    // No build is wanted now, for example after a filter was changed and changed back. A result
    // still on its way is sorted out by takeLists.
    if (review_.holds(scan)) {
        building_.reset();
    } else if (!scan || scan->entries().size() <= kInlineEntries) {
        building_.reset();
        ++generation_;  // a build still running is no longer wanted
        review_.adopt(LibraryReview::build(review_.inputs(scan, now_)));
    } else {
        // Names the build under way by scan and filters. render() runs often while an operation
        // reports progress, and without this test each run would start the same build again.
        const std::tuple key{scan.get(), review_.minimumBytes(), review_.days()};
        if (building_ == key)
            return;
        building_ = key;
        const std::uint64_t generation = ++generation_;
        QPointer<DesktopLibraryScreen> self(this);
        // The worker gets copies of all it needs and leaves the screen alone; self is looked at
        // only after the return to the main thread. The rows are made here too, because for a long
        // list they are slow as well.
        QThreadPool::globalInstance()->start(
            [self, generation, inputs = review_.inputs(scan, now_), groups = kind_.groups, dated = kind_.ageFilter] {
                auto lists = LibraryReview::build(inputs);
                std::vector<std::string> paths;
                auto cards = cardRows(*lists, groups, dated, paths);
                postToMain([self, generation, lists = std::move(lists), cards = std::move(cards),
                            paths = std::move(paths)]() mutable {
                    // Drops the result if the screen is gone or a newer build was started. If
                    // build 5 is slow and a filter change has started build 6, the lists of 5 are
                    // discarded whichever finishes first.
                    if (!self || generation != self->generation_)
                        return;
                    // Cleared before rendering: should the lists not be taken over, the same key
                    // would make prepareLists wait for a build that no longer runs.
                    self->building_.reset();
                    self->takeLists(std::move(lists), std::move(cards), std::move(paths));
                    self->render();
                });
            });
        // Leaves without touching cards_ or cardsOf_, so the former rows stay on view until the
        // new ones arrive.
        return;
    }
    // Lists derived here get their rows here.
    const LibraryReview::Lists* lists = review_.lists();
    // Skipped when the rows already come from these lists, as after takeLists.
    if (lists && lists != cardsOf_) {
        cards_ = cardRows(*lists, kind_.groups, kind_.ageFilter, rowPaths_);
        cardsOf_ = lists;
    }
}

void DesktopLibraryScreen::takeLists(std::shared_ptr<LibraryReview::Lists> lists, std::vector<CardRow> cards,
                                     std::vector<std::string> paths)
{
    // The address is noted before the move, since it is the only way to tell afterwards whether
    // review_ took these lists.
    const LibraryReview::Lists* taken = lists.get();
    review_.adopt(std::move(lists));
    if (review_.lists() != taken)
        return;  // the filters changed meanwhile
    // Rows, paths and their origin are replaced together; a mix would make row numbers point at
    // the wrong entries.
    cards_ = std::move(cards);
    rowPaths_ = std::move(paths);
    cardsOf_ = taken;
}

// --- operations ---

void DesktopLibraryScreen::open()
{
    // Guards the callbacks, since the screen may be closed before the saved scan has been loaded
    // or a new one is done.
    QPointer<DesktopLibraryScreen> self(this);
    controller_->load().then([self](const Result<void>&) {
        if (!self)
            return;
        const auto state = self->controller_->state();
        // On a first visit with access granted the scan starts by itself and the comparison
        // follows it. Without access neither a scan nor a comparison starts, and the screen waits
        // for the user's choice.
        if (!state->scan && self->kind_.hasAccess(*state)) {
            self->controller_->scan().then([self](const Result<bool>&) {
                if (self)
                    self->compareIfDue();
            });
            return;
        }
        self->compareIfDue();
    });
}

void DesktopLibraryScreen::compareIfDue()
{
    const auto state = controller_->state();
    // Runs only in group reviews and only if the present scan has not been compared yet, so
    // reopening the screen does not repeat finished work.
    if (kind_.groups && state->scan && !state->scan->duplicatesChecked())
        controller_->checkDuplicates(scope_);
}

void DesktopLibraryScreen::refresh()
{
    // The ticks were set for the old scan, so they go before the new walk begins.
    review_.clearSelection();
    render();
    QPointer<DesktopLibraryScreen> self(this);
    controller_->scan().then([self](const Result<bool>& scanned) {
        // Unlike compareIfDue, a refresh compares again even if the scan still counts as compared.
        // A failed scan, or one that returns false, starts no comparison.
        if (self && scanned.ok() && scanned.value() && self->kind_.groups)
            self->controller_->checkDuplicates(self->scope_);
    });
}

void DesktopLibraryScreen::access(const std::string& kind, bool additional)
{
    QPointer<DesktopLibraryScreen> self(this);
    controller_->grant(kind, additional).then([self](const Result<bool>& granted) {
        // Rescans only after a grant that returned true; a refusal or an error leaves ticks and
        // lists as they were.
        if (self && granted.ok() && granted.value())
            self->refresh();
    });
}

void DesktopLibraryScreen::selectExtras()
{
    // The choice would be made from groups the user does not see yet.
    if (pending())
        return;
    review_.selectExtras(controller_->state()->scan);
    render();
}

void DesktopLibraryScreen::keep(const std::string& path)
{
    if (busy() || pending())
        return;
    review_.chooseKeeper(controller_->state()->scan, path);
    render();
}

void DesktopLibraryScreen::reveal(const std::string& path)
{
    const DesktopFileEntry* entry = entryAt(path);
    if (!entry || busy())
        return;
    QPointer<DesktopLibraryScreen> self(this);
    controller_->reveal(*entry).then([self](const Result<bool>& shown) {
        // A success that returns false gets the same notice as an error without a sentence from
        // the host.
        if (!self || (shown.ok() && shown.value()))
            return;
        // The host's sentence when no file manager could show the item.
        const bool hostSays = !shown.ok() && shown.error().kind == ErrorKind::Host && !shown.error().message.isEmpty();
        self->showNotice(hostSays ? shown.error().message : text::itemChanged());
    });
}

void DesktopLibraryScreen::showEntry(const std::string& path)
{
    if (const DesktopFileEntry* entry = entryAt(path))
        showLibraryEntrySheet(this, *entry);
}

void DesktopLibraryScreen::showAbout()
{
    auto* body = new QLabel(text::about(review_.category()));
    body->setObjectName(QStringLiteral("about-text"));
    body->setWordWrap(true);
    applyTextStyle(body, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    showInformationSheet(this, text::categoryLabel(review_.category()), body);
}

void DesktopLibraryScreen::showNotice(const QString& message)
{
    notice_->setText(message);
    notice_->show();
    // Starting a running timer begins its time anew, so a second notice is shown for the full four
    // seconds.
    noticeTimer_->start(kNoticeMs);
}

// Leads from the ticked rows to the removal dialog and on to the trash or permanent deletion. The
// plan is made with the current time instead of the last render's, because entries may have
// crossed an age limit while the screen stood open.
void DesktopLibraryScreen::review()
{
    const ScanPtr scan = controller_->state()->scan;
    if (!scan || busy() || pending())
        return;
    LibraryReview::Plan plan = review_.plan(scan, controller_->now());
    // Runs before the early returns, so the screen matches review_ even when no dialog follows.
    render();
    // An empty choice ends without a word; a refusal is explained in the notice.
    if (plan.chosen.empty())
        return;
    if (!plan.refusal.isEmpty())
        return showNotice(plan.refusal);
    qint64 bytes = 0;
    std::vector<std::string> paths;
    for (const EntryPtr& entry : plan.chosen) {
        bytes = saturatingAdd(bytes, entry->bytes);
        paths.push_back(entry->path);
    }
    const int count = int(paths.size());
    const QString noun = kind_.items(count);
    DesktopLibraryRemovalOptions options;
    options.duplicates = kind_.groups;
    options.scope = scope_;
    // Passes the age filter on to the removal. 30 days give days = 30; 0 days give unknown = true
    // and leave days unset; a negative value, which stands for all apps, sets neither.
    if (kind_.ageFilter) {
        if (review_.days() > 0)
            options.days = review_.days();
        options.unknown = review_.days() == 0;
    }
    QPointer<DesktopLibraryScreen> self(this);
    // A single item is named in the dialog, several are only counted. Paths and options go into
    // the callback by value, because the answer can come after this function has returned.
    chooseDesktopRemoval(this, controller_->offersPermanentDeletion(), bytes, count, kind_.removalNote, noun,
                         count == 1 ? QString::fromStdString(plan.chosen.front()->name) : QString(),
                         [self, paths, options](std::optional<DesktopRemovalChoice> choice) {
                             // No choice means the dialog was left without a decision: nothing is
                             // removed and the ticks stay.
                             if (!self || !choice)
                                 return;
                             auto run = *choice == DesktopRemovalChoice::Permanent
                                            ? self->controller_->deletePermanently(paths, options)
                                            : self->controller_->trash(paths, options);
                             // The result is not looked at here: the ticks go after a failure as
                             // well, and what happened is shown from the controller's state by
                             // renderOutcome.
                             run.then([self](const Result<void>&) {
                                 if (!self)
                                     return;
                                 self->review_.clearSelection();
                                 self->render();
                             });
                         });
}

// --- rendering ---

void DesktopLibraryScreen::render()
{
    // The order matters. now_ is set once, so the list and the selected size use the same moment;
    // the lists come next, because everything after reads them.
    const auto state = controller_->state();
    now_ = controller_->now();
    prepareLists(state->scan);
    renderControls(*state);
    renderList(*state);
    renderSelection(*state);
}

void DesktopLibraryScreen::renderControls(const DesktopLibraryState& state)
{
    const bool isBusy = busy();
    // The lists held: the scan's, or while its own are being derived, the
    // previous ones.
    const LibraryReview::Lists* lists = state.scan ? review_.lists() : nullptr;
    renderHeader(state, lists);
    // Must come before renderOutcome, which reads the visibility of undo_ set here.
    renderActions(state, isBusy);
    renderFilters(isBusy);
    renderOutcome(state);
    renderEmpty(state, lists);
}

void DesktopLibraryScreen::renderHeader(const DesktopLibraryState& state, const LibraryReview::Lists* lists)
{
    QString subtitle = QStringLiteral("Your review starts here.");
    // Lists built without a scan have nothing to count, and the opening sentence stays.
    if (lists && lists->scan) {
        const qint64 count = qint64(lists->visible.size());
        subtitle = QStringLiteral("%1 %2 · %3")
                       .arg(localeNumber(count))
                       .arg(kind_.items(count))
                       .arg(formatBytes(lists->visibleBytes));
    }
    header_->setSubtitle(subtitle);
    if (freeable_) {
        freeable_->setText(freeableText(state.scan.get(), true));
        // An empty text means there is nothing to say, and hiding the label avoids a gap in the
        // column.
        freeable_->setVisible(!freeable_->text().isEmpty());
    }
    saved_->setVisible(bool(state.scan));
    if (state.scan)
        saved_->setText(QStringLiteral("Saved scan · ") + text::shortDate(state.scan->scannedAt()));
}

void DesktopLibraryScreen::renderActions(const DesktopLibraryState& state, bool isBusy)
{
    const ScanPtr& scan = state.scan;
    const bool access = kind_.hasAccess(state);
    primary_->setText(access ? QStringLiteral("Refresh") : kind_.chooseLabel);
    // Adding a further folder makes sense only once there is access; before that the primary
    // button asks for the first.
    addFolder_->setVisible(access);
    undo_->setVisible(state.canUndoIn(scope_));
    extras_->setVisible(kind_.groups && scan && !scan->groups().empty());
    compare_->setVisible(kind_.groups && scan);
    compare_->setText(scan && scan->duplicatesChecked() ? QStringLiteral("Compare again")
                                                        : QStringLiteral("Find duplicates"));
    for (QPushButton* b : {primary_, addFolder_, undo_, extras_, compare_})
        b->setEnabled(!isBusy);
}

void DesktopLibraryScreen::renderFilters(bool isBusy)
{
    if (size_) {
        // Passed as qint64, the type the choices were made with.
        size_->setCurrent(QVariant::fromValue(qint64(review_.minimumBytes())));
        size_->setEnabled(!isBusy);
    }
    for (auto& [days, chip] : chipButtons_) {
        chip->setChecked(days == review_.days());
        chip->setEnabled(!isBusy);
        // In a narrow window the strip scrolls: the chosen chip is in view.
        if (days == review_.days() && days != shownChip_) {
            shownChip_ = days;
            if (auto* strip = qobject_cast<FilterStrip*>(chips_))
                QTimer::singleShot(0, strip, [strip, chip = QPointer<QPushButton>(chip)] {
                    if (chip)
                        strip->ensureWidgetVisible(chip, 8, 0);
                });
        }
    }
}

void DesktopLibraryScreen::renderOutcome(const DesktopLibraryState& state)
{
    if (state.busy) {
        panel_->setModel(libraryScanPanelModel(state));
        panel_->setVisible(true);
    } else {
        panel_->setVisible(false);
    }

    // Only this review's outcomes and those of the whole library.
    const bool ours = state.showsMessageIn(scope_);
    // A message from another review leaves this line empty, and with it hidden.
    message_->setText(ours ? state.message : QString());
    message_->setVisible(!message_->text().isEmpty());
    // Asks whether the children would be visible if the row were. Plain isVisible() is false while
    // the row or the screen is hidden, so a row once hidden would not appear again.
    outcome_->setVisible(message_->isVisibleTo(outcome_) || undo_->isVisibleTo(outcome_));

    const bool failures = ours && !state.failures.empty();
    failures_->setVisible(failures);
    if (failures) {
        QStringList lines;
        for (const auto& failure : state.failures) {
            // A kept item is shown by name while the scan has it; otherwise its path has to do.
            const DesktopFileEntry* entry = entryAt(failure.path);
            lines << (entry ? QString::fromStdString(entry->name) : QString::fromStdString(failure.path));
            lines << QStringLiteral("    ") + failure.reason;
        }
        failuresList_->setText(lines.join(QLatin1Char('\n')));
    }
    incomplete_->setVisible(state.scan && (!state.scan->complete() || state.scan->skipped() > 0));
}

void DesktopLibraryScreen::renderEmpty(const DesktopLibraryState& state, const LibraryReview::Lists* lists)
{
    const bool listed = lists && lists->scan;
    // Without lists of a scan, only a missing scan counts as empty: if one exists, its lists are
    // still being derived and the result is not known yet.
    const bool emptyList = listed ? lists->visible.empty() : !state.scan;
    // While new lists are pending the old ones say nothing certain about the new scan, so no panel
    // claims that nothing matches.
    empty_->setVisible(emptyList && !state.busy && !pending());
    if (kind_.hasAccess(state)) {
        empty_->iconView()->setIcon(QStringLiteral("search"));
        empty_->titleLabel()->setText(state.scan ? QStringLiteral("No matching items")
                                                 : QStringLiteral("Ready to scan"));
        // Items left out only for their recent creation are named, not hidden.
        empty_->messageLabel()->setText(
            listed && lists->createdLately > 0 ? text::createdLatelyNote(
                lists->createdLately, lists->days, review_.category() == DesktopLibraryCategory::Apps)
                                               : kind_.emptyHint);
    } else {
        empty_->iconView()->setIcon(QStringLiteral("folder_outlined"));
        empty_->titleLabel()->setText(QStringLiteral("Allow access to start"));
        empty_->messageLabel()->setText(kind_.emptyHint);
    }
}

void DesktopLibraryScreen::renderList(const DesktopLibraryState&)
{
    // Null when the rows held were not made from the review's present lists. During a build in the
    // background both are still the old ones, and the list stays.
    const LibraryReview::Lists* lists = cardsOf_ == review_.lists() ? cardsOf_ : nullptr;
    const int isBusy = busy() ? 1 : 0;
    // render() runs on every change of state, so the list is left alone unless lists, ticks, row
    // marks or the busy state differ from what was last shown.
    if (lists == shownLists_ && review_.selectionVersion() == shownSelection_ && review_.rowsVersion() == shownRows_
        && isBusy == shownBusy_)
        return;
    const bool sameRows = lists && lists == shownLists_;
    shownLists_ = lists;
    shownSelection_ = review_.selectionVersion();
    shownRows_ = review_.rowsVersion();
    shownBusy_ = isBusy;

    if (!lists) {
        // Cleared together with the paths, so rowLook and rowCheckable find no row to look up.
        cardsOf_ = nullptr;
        cards_.clear();
        rowPaths_.clear();
        rows_->setRows({});
        view_->setVisible(false);
        return;
    }
    // This moment's ticks; the rows shown keep their texts.
    std::vector<std::pair<bool, bool>> ticks(cards_.size());
    // Pairs of ticked and tickable. Headings keep false for both; during an operation ticks stay
    // visible but cannot be changed.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (!rowPaths_[i].empty())
            ticks[i] = {review_.isSelected(rowPaths_[i]), !isBusy && rowCheckable(i)};
    // With the same lists only the ticks are updated, which spares the model a full replacement of
    // its rows.
    if (sameRows) {
        rows_->setTicks(ticks);
        return;
    }
    // A copy, so that cards_ stays without ticks and can serve again for a later selection.
    std::vector<CardRow> rows = cards_;
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::tie(rows[i].checked, rows[i].checkable) = ticks[i];
    rows_->setRows(std::move(rows));
    view_->setVisible(!rowPaths_.empty());
}

void DesktopLibraryScreen::renderSelection(const DesktopLibraryState& state)
{
    const auto count = review_.selected().size();
    selectionBar_->setVisible(count > 0);
    if (count == 0)
        return;
    // While lists are pending the former summary stays, since the size is worked out for the
    // current scan.
    if (!pending())
        selectionBar_->setSummary(QStringLiteral("%1 selected · %2")
                                      .arg(localeNumber(qint64(count)))
                                      .arg(formatBytes(review_.selectedBytes(state.scan, now_))));
    const bool enabled = !busy();
    // While busy an empty action is set, so the selection cannot be cleared under a running
    // operation.
    selectionBar_->setDeselectAction(enabled ? ProductSelectionBar::Action([this] {
        review_.clearSelection();
        render();
    })
                                             : ProductSelectionBar::Action());
    // A review needs the lists of the current scan; while they are being
    // derived off this thread a click could do nothing.
    selectionBar_->setReviewAction(enabled && !pending() ? ProductSelectionBar::Action([this] { review(); })
                                                         : ProductSelectionBar::Action());
}

}  // namespace bn
