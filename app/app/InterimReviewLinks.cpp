/*
 * Builds a column of buttons that open the cleanup categories, the photo review and the people
 * search. Each click makes a fresh screen through a small factory and lays it over the whole
 * window on an opaque cover with a back button. Closing the cover deletes it together with the
 * screen, so nothing is kept between two visits.
 */
#include "app/app/InterimReviewLinks.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/features/cleanup/presentation/CategoryScreen.h"
#include "app/features/cleanup/presentation/SwipeReviewScreen.h"
#include "app/features/people/presentation/PeopleScreen.h"

namespace bn {

namespace {

// Shows `page` over the whole window of `context` with a back button.
void pushOverWindow(QWidget* context, const std::function<QWidget*(QWidget*)>& make)
{
    QWidget* window = context->window();
    // A child of the window rather than of `context`, so it can cover everything in the window and
    // not just the area of the links.
    auto* cover = new QWidget(window);
    cover->setObjectName(QStringLiteral("pushed-page"));
    // Turns the back button's close() into a deletion; without it, closed covers would pile up as
    // hidden children of the window.
    cover->setAttribute(Qt::WA_DeleteOnClose);
    // A child widget paints no background by default, and the page below would show through.
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, AppTheme::colors().pageBackground);
    cover->setPalette(palette);
    auto* back = makeBackButton(cover);
    auto* column = new QVBoxLayout(cover);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(back, 0, Qt::AlignLeft);
    // The screen is made with the cover as its parent, which ties its lifetime to the cover.
    column->addWidget(make(cover), 1);
    QObject::connect(back, &QToolButton::clicked, cover, &QWidget::close);
    cover->setGeometry(window->rect());
    cover->show();
    // Puts the cover above its siblings in the window, including a cover opened earlier.
    cover->raise();
    cover->setFocus();
}

}  // namespace

QWidget* makeInterimReviewLinks(ProviderContainer& container, QWidget* parent)
{
    auto* links = new QWidget(parent);
    auto* column = new QVBoxLayout(links);
    column->setContentsMargins(16, 0, 16, 16);
    ProviderContainer* owner = &container;
    for (CleanupCategory category : kCleanupCategories) {
        auto* open = makeTextButton(categoryTitle(category), links);
        // `links` is the connection's context as well as the place to find the window. The
        // category is captured by value, so each button keeps its own.
        QObject::connect(open, &QPushButton::clicked, links, [links, owner, category] {
            pushOverWindow(links, [owner, category](QWidget* p) { return makeCategoryScreen(*owner, category, p); });
        });
        column->addWidget(open);
    }
    auto* review = makeOutlinedButton(QStringLiteral("Photo review"), links);
    QObject::connect(review, &QPushButton::clicked, links, [links, owner] {
        pushOverWindow(links, [owner](QWidget* p) {
            QWidget* screen = makeSwipeReviewScreen(*owner, p);
            screen->setFocus();
            return screen;
        });
    });
    column->addWidget(review);
    // The photo preview is not wired yet: matches open nothing.
    auto* people = makeOutlinedButton(QStringLiteral("Photos of a person"), links);
    QObject::connect(people, &QPushButton::clicked, links, [links, owner] {
        pushOverWindow(links, [owner](QWidget* p) { return new PeopleScreen(*owner, p); });
    });
    column->addWidget(people);
    return links;
}

}  // namespace bn
