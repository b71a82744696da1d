#include "app/app/AppShell.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app/BottomNavigationBar.h"
#include "app/app/DesktopNavigation.h"
#include "app/app/ShellNavigation.h"
#include "app/core/platform/Platform.h"

namespace bn {

namespace {
constexpr int kWideBreakpoint = 900;
}

AppShell::AppShell(ShellPages pages, QWidget* parent)
    : QWidget(parent),
      destinations_(shellDestinations()),
      desktop_(isDesktopPlatform()),
      reviewFactory_(std::move(pages.libraryReview))
{
    setObjectName(QStringLiteral("app-shell"));

    const NavigationActions actions =
        shellNavigation([this](int index) { select(index); }, [this] { requestBuildCacheScan(); },
                        [this](const QString& review) { openLibraryReview(review); });

    // Made first, so Tab reaches the navigation before the page.
    sidebar_ = new DesktopNavigation(destinations_, this);
    connect(sidebar_, &DesktopNavigation::selected, this, &AppShell::select);
    bottomBar_ = new BottomNavigationBar(destinations_, this);
    connect(bottomBar_, &BottomNavigationBar::selected, this, &AppShell::select);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("app-pages"));
    pages_->addWidget(pages.overview(actions, pages_));
    pages_->addWidget(pages.cleanup(desktop_ ? actions : NavigationActions{}, pages_));
    if (desktop_)
        pages_->addWidget(pages.buildCaches(NavigationActions{}, pages_));
    pages_->addWidget(pages.settings(NavigationActions{}, pages_));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sidebar_);
    row->addWidget(pages_, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row, 1);
    column->addWidget(bottomBar_);

    updateLayoutForWidth(width());
    apply();
}

QWidget* AppShell::page(int index) const { return pages_->widget(index); }

void AppShell::select(int index)
{
    if (index < 0 || index >= int(destinations_.size()))
        return;
    state_.selectedIndex = index;
    apply();
}

void AppShell::openLibraryReview(const QString& review)
{
    if (!desktop_ || !reviewFactory_)
        return;
    closeReview();
    QWidget* page = reviewFactory_(
        review, [this] { closeReview(); }, pages_);
    if (!page)
        return;
    review_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
}

void AppShell::closeReview()
{
    if (!review_)
        return;
    QWidget* page = review_;
    review_ = nullptr;
    pages_->removeWidget(page);
    page->hide();
    page->deleteLater();
    pages_->setCurrentIndex(state_.selectedIndex);
}

void AppShell::requestBuildCacheScan()
{
    if (!desktop_)
        return;
    state_.selectedIndex = kBuildCachesIndex;
    state_.scanRequest += 1;
    apply();
}

void AppShell::apply()
{
    closeReview();
    pages_->setCurrentIndex(state_.selectedIndex);
    sidebar_->setSelectedIndex(state_.selectedIndex);
    bottomBar_->setSelectedIndex(state_.selectedIndex);
    if (desktop_) {
        QWidget* buildCaches = pages_->widget(kBuildCachesIndex);
        buildCaches->setProperty(kScanRequestProperty, state_.scanRequest);
        buildCaches->setProperty(kReloadOnResumeProperty, state_.selectedIndex == kBuildCachesIndex);
    }
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayoutForWidth(event->size().width());
}

void AppShell::updateLayoutForWidth(int width)
{
    wide_ = desktop_ && width >= kWideBreakpoint;
    sidebar_->setVisible(wide_);
    bottomBar_->setVisible(!wide_);
}

}  // namespace bn
