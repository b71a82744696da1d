/*
 * Shows the library controller's state as four category cards, a progress panel and a message
 * line. The constructor builds the widgets with placeholder texts, then watches the controller;
 * each new state is either drawn by render() or, if another page covers this one, parked in
 * unshown_ until showEvent() draws it. Only the latest parked state is kept, so a long scan in the
 * background costs one redraw on return. Card clicks and "View all" go out through Actions, while
 * the stop button cancels the controller directly.
 */
#include "app/features/desktop_home/presentation/DesktopLibraryOverview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/navigation/Navigation.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ColumnGrid.h"
#include "app/features/desktop_home/presentation/LibraryCategoryCard.h"
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/features/file_library/application/LibraryScanPanel.h"

namespace bn {

namespace {

// Maps a category to the review name that callers of onOpenReview expect. The same name ends each
// card's object name, so changing one changes the other.
QString reviewName(DesktopLibraryCategory category)
{
    switch (category) {
    case DesktopLibraryCategory::Duplicates:
        return library_review::duplicates;
    case DesktopLibraryCategory::Large:
        return library_review::large;
    case DesktopLibraryCategory::Inactive:
        return library_review::inactive;
    case DesktopLibraryCategory::Apps:
        return library_review::apps;
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets a
    // compiler warn when a category is added without a name.
    return QString();
}

}  // namespace

DesktopLibraryOverview::DesktopLibraryOverview(ProviderContainer& container, Actions actions, QWidget* parent)
    : QWidget(parent),
      container_(container),
      actions_(std::move(actions))
{
    setObjectName(QStringLiteral("library-overview"));
    const auto& colors = AppTheme::colors();

    auto* title = new QLabel(QStringLiteral("Files & applications"), this);
    applyTextStyle(title, TextStyle::TitleMedium, colors.onSurface);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    // The button exists only if there is a callback at this point, which is why its click handler
    // can call onViewAll without a check.
    if (actions_.onViewAll) {
        viewAll_ = makeTextButton(QStringLiteral("View all"), this);
        viewAll_->setObjectName(QStringLiteral("view-all"));
        connect(viewAll_, &QPushButton::clicked, this, [this] { actions_.onViewAll(); });
        titleRow->addWidget(viewAll_, 0, Qt::AlignVCenter);
    }

    grid_ = new ColumnGrid(&libraryCardColumns, kLibraryCardGap, this);
    // No scan and no date yet: these texts only give the cards their categories and labels. The
    // list must not be longer than cards_, which holds four.
    const auto texts = libraryCardTexts(nullptr, QDateTime());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto* card = new LibraryCategoryCard(texts[i]);
        card->setObjectName(QStringLiteral("library-card-") + reviewName(texts[i].category));
        // The category is read from the card at the moment of the click, so it matches the text
        // last set by render().
        connect(card, &LibraryCategoryCard::clicked, this, [this, card] {
            if (actions_.onOpenReview)
                actions_.onOpenReview(reviewName(card->text().category));
        });
        cards_[i] = card;
        grid_->addWidget(card);
    }

    panel_ = new BuildCacheScanPanel(this);
    panel_->setVisible(false);
    connect(panel_, &BuildCacheScanPanel::stopClicked, this,
            [this] { container_.notifier(desktopLibraryControllerProvider)->cancel(); });

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("library-message"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextStyle(message_, TextStyle::BodySmall, colors.onSurfaceVariant);
    message_->setVisible(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(titleRow);
    column->addWidget(grid_);
    column->addWidget(panel_);
    column->addWidget(message_);

    container_.watch(desktopLibraryControllerProvider, this,
                     [this](const std::shared_ptr<const DesktopLibraryState>& state) {
                         // The window's own visibility is tested as well: before the window is
                         // shown, this widget is hidden too, but the state is drawn at once
                         // instead of being parked.
                         if (window()->isVisible() && !isVisible()) {
                             unshown_ = state;  // covered by another page: drawn when shown
                             return;
                         }
                         // A state drawn now is newer than a parked one, which would otherwise
                         // overwrite it at the next show.
                         unshown_.reset();
                         render(*state);
                     });
}

void DesktopLibraryOverview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Moving out of unshown_ leaves it empty, and the local pointer keeps the state alive while it
    // is drawn. With nothing parked, showing the widget redraws nothing.
    if (const auto state = std::move(unshown_)) {
        unshown_.reset();
        render(*state);
    }
}

void DesktopLibraryOverview::render(const DesktopLibraryState& state)
{
    const auto texts = libraryCardTexts(state.scan.get(), QDateTime::currentDateTimeUtc());
    // Card i takes text i, so the texts must keep the category order of the constructor; the
    // object names given there are not updated.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        cards_[i]->setText(texts[i]);
        cards_[i]->setEnabled(!state.busy);
    }
    // The model is refreshed only while the panel is on show; an idle state just hides it.
    if (state.busy)
        panel_->setModel(libraryScanPanelModel(state));
    panel_->setVisible(state.busy);
    // The outcome of a review's own operation stays with that review.
    const QString message = state.showsMessageIn(library_scope::whole) ? state.message : QString();
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

}  // namespace bn
