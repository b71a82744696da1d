/*
 * Shows the destinations' pages in one stacked widget and keeps the sidebar, the bottom bar and
 * the page stack in step with state_. Selections and scan requests change state_ and then call
 * apply(), which closes an open review, makes the page if needed and updates both navigations.
 * Pages start as empty placeholders that buildPage() swaps for real ones, so a destination's index
 * stays its position in the stack. A library review sits behind the destinations as an extra page.
 * Escape reaches goBack() through the shell's own key handler or through a filter on the window.
 */
#include "app/app/AppShell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app/BottomNavigationBar.h"
#include "app/app/DesktopNavigation.h"
#include "app/app/ShellNavigation.h"
#include "app/core/platform/Platform.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/Scrim.h"

namespace bn {

namespace {
// The limit belongs to the wide side: a desktop window 900 wide shows the sidebar, one 899 wide
// the bottom bar.
constexpr int kWideBreakpoint = 900;
}

AppShell::AppShell(ShellPages pages, QWidget* parent)
    : QWidget(parent),
      destinations_(shellDestinations()),
      desktop_(isDesktopPlatform()),
      reviewFactory_(std::move(pages.libraryReview))
{
    setObjectName(QStringLiteral("app-shell"));

    // Pages steer the shell through these callbacks, so they need not know its class.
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
    // Each destination's page is made when it is first shown; the others
    // follow one per turn of the event loop after the shell's first paint, so
    // every page exists (and has started loading) before it is chosen.
    const auto builderOf = [](PageFactory factory, NavigationActions go) -> std::function<QWidget*(QWidget*)> {
        return [factory = std::move(factory), go = std::move(go)](QWidget* parent) { return factory(go, parent); };
    };
    // The order here must match shellDestinations(), since an index selects in both lists. On the
    // desktop Build caches is 2 and Settings 3; on the phone Settings is 2.
    builders_.push_back(builderOf(std::move(pages.overview), actions));
    // Only the desktop's Cleanup page is given the shell's actions; the phone's gets empty ones.
    builders_.push_back(builderOf(std::move(pages.cleanup), desktop_ ? actions : NavigationActions{}));
    if (desktop_)
        builders_.push_back(builderOf(std::move(pages.buildCaches), NavigationActions{}));
    builders_.push_back(builderOf(std::move(pages.settings), NavigationActions{}));
    // One placeholder per destination gives every index a widget before the real pages exist.
    for (std::size_t i = 0; i < builders_.size(); ++i)
        pages_->addWidget(new QWidget(pages_));
    built_.assign(builders_.size(), nullptr);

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
    // Makes and shows the first destination at once, before the shell has been painted.
    apply();
}

QWidget* AppShell::page(int index)
{
    if (index < 0 || index >= int(built_.size()))
        return nullptr;
    return buildPage(index);
}

// Makes a page at most once and returns the same widget from then on. The index must be in range;
// page() and select() check it for their callers.
QWidget* AppShell::buildPage(int index)
{
    const auto at = std::size_t(index);
    if (built_[at])
        return built_[at];
    QWidget* placeholder = pages_->widget(index);
    QWidget* made = builders_[at](pages_);
    built_[at] = made;
    // The builder is not needed again, so whatever its factory captured is released.
    builders_[at] = nullptr;
    // The new page goes in before the placeholder comes out, so later pages end up at their old
    // index. For index 1, the placeholder moves to 2 and the page after it to 3; the removal
    // brings that one back to 2.
    pages_->insertWidget(index, made);
    pages_->removeWidget(placeholder);
    delete placeholder;
    // A page made now has missed the earlier calls, so it is given the current counter and reload
    // flag.
    if (desktop_ && index == kBuildCachesIndex)
        tellBuildCaches();
    return made;
}

void AppShell::buildNextPage()
{
    // Searching afresh on each turn skips pages the user has opened meanwhile. If Settings was
    // chosen early on the desktop, only indexes 1 and 2 are left to make.
    const auto next = std::find(built_.begin(), built_.end(), nullptr);
    if (next == built_.end())
        return;
    buildPage(int(next - built_.begin()));
    if (std::find(built_.begin(), built_.end(), nullptr) != built_.end())
        QTimer::singleShot(0, this, &AppShell::buildNextPage);
}

void AppShell::select(int index)
{
    if (index < 0 || index >= int(destinations_.size()))
        return;
    // The destination shown, chosen again: back to its first page.
    const bool again = index == state_.selectedIndex && !review_;
    // `again` has to be worked out before this line and before apply() closes the review. Choosing
    // the current destination while a review covers it therefore just closes the review and keeps
    // the pushed pages.
    state_.selectedIndex = index;
    apply();
    if (again)
        showFirstPage(index);
}

void AppShell::showFirstPage(int index)
{
    QWidget* page = built_[std::size_t(index)];
    if (!page)
        return;
    // findChildren() leaves out the page itself, which may be a stack too, so that one is added by
    // hand below.
    QList<PageStack*> stacks = page->findChildren<PageStack*>();
    if (auto* own = qobject_cast<PageStack*>(page))
        stacks.prepend(own);
    for (PageStack* stack : stacks)
        if (stack->depth() > 1)
            stack->popPage(stack->widget(1));
}

void AppShell::openLibraryReview(const QString& review)
{
    if (!desktop_ || !reviewFactory_)
        return;
    // At most one review is open at a time; the old one goes before the new one is made.
    closeReview();
    QWidget* page = reviewFactory_(
        review, [this] { closeReview(); }, pages_);
    if (!page)
        return;
    review_ = page;
    // Added at the end, after the destinations (index 4 on the desktop), so their indexes do not
    // move.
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
    // Cleared first, so that a further call finds nothing left to close.
    review_ = nullptr;
    pages_->removeWidget(page);
    page->hide();
    // The call can come from the review's own back button, so the page must survive until its
    // click handler has returned.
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
    // Stacks can be nested. With a page pushed on an outer stack and another on a stack inside it,
    // the first Escape pops the inner one and the next the outer one. Stacks on hidden parts of
    // the page are passed over.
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
    // The shell's window can change when it, or a parent, is placed elsewhere; both events are a
    // chance to notice.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    // The flag lets the first paint alone start the chain. The zero timer lets that paint finish
    // before the remaining pages are made.
    if (event->type() == QEvent::Paint && !restScheduled_) {
        restScheduled_ = true;
        QTimer::singleShot(0, this, &AppShell::buildNextPage);
    }
    return QWidget::event(event);
}

void AppShell::watchWindow()
{
    QWidget* now = window();
    // When the shell is itself the window, keyPressEvent() already gets the keys and a filter is
    // not needed.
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
        // Acts only while no widget has the focus. Otherwise the key takes its normal way through
        // the focused widget, which may use it, and up to keyPressEvent().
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
    // Raising the counter makes a repeated request differ from the last one, even when Build
    // caches is already selected. Both fields are set before apply(), which passes them on
    // together.
    state_.scanRequest += 1;
    apply();
}

void AppShell::apply()
{
    closeReview();
    // Must come before setCurrentIndex(): removing a placeholder that is current would make the
    // stack switch to another page.
    buildPage(state_.selectedIndex);
    pages_->setCurrentIndex(state_.selectedIndex);
    sidebar_->setSelectedIndex(state_.selectedIndex);
    bottomBar_->setSelectedIndex(state_.selectedIndex);
    tellBuildCaches();
}

// Passes state to the page as dynamic properties, so the shell does not depend on the page's
// class. Does nothing until the page exists; buildPage() calls this again once it does.
void AppShell::tellBuildCaches()
{
    if (!desktop_)
        return;
    if (QWidget* buildCaches = built_[std::size_t(kBuildCachesIndex)]) {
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
    // Exactly one of the two navigations is shown; a phone keeps the bottom bar at any width.
    wide_ = desktop_ && width >= kWideBreakpoint;
    sidebar_->setVisible(wide_);
    bottomBar_->setVisible(!wide_);
}

}  // namespace bn
