#include "app/app/AppShell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app/BottomNavigationBar.h"
#include "app/app/DesktopNavigation.h"
#include "app/app/ShellNavigation.h"
#include "app/core/platform/Platform.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/Scrim.h"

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
    // The keys go to the review now, also when it was opened by mouse.
    page->setFocus(Qt::OtherFocusReason);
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
    if (QWidget* now = pages_->currentWidget())
        now->setFocus(Qt::OtherFocusReason);
}

bool AppShell::goBack()
{
    // A sheet open over the page closes first, by its own keys.
    if (Scrim::covers(window()))
        return false;
    if (review_) {
        closeReview();
        return true;
    }
    QWidget* current = pages_->currentWidget();
    if (!current)
        return false;
    // The innermost shown stack with a page pushed on it.
    PageStack* deepest = nullptr;
    QList<PageStack*> stacks = current->findChildren<PageStack*>();
    if (auto* own = qobject_cast<PageStack*>(current))
        stacks.prepend(own);
    for (PageStack* stack : stacks)
        if (stack->depth() > 1 && stack->isVisibleTo(this) && (!deepest || deepest->isAncestorOf(stack)))
            deepest = stack;
    if (!deepest)
        return false;
    deepest->pop();
    return true;
}

void AppShell::keyPressEvent(QKeyEvent* event)
{
    // Escape that no page or control used: go back.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && goBack())
        return;
    QWidget::keyPressEvent(event);
}

bool AppShell::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return QWidget::event(event);
}

void AppShell::watchWindow()
{
    QWidget* now = window();
    if (now == window_ || now == this)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = now;
    window_->installEventFilter(this);
}

bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    // After a click on something that then went away (the card that opened a
    // page), no widget has the focus and the window itself gets the keys.
    if (watched == window_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !QApplication::focusWidget()
            && goBack())
            return true;
    }
    return QWidget::eventFilter(watched, event);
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
