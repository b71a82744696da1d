/*
 * Builds a scroll area whose nested layouts centre a band and keep the page's column at the band's
 * left edge, and runs its refresh action. Width changes meet in updateMaxWidth: the constructor,
 * setMaxWidth, parent changes, shows and resizes of the page or its window all call it. A refresh
 * goes from refresh() through the action to finishRefresh, with refreshing_ and refreshRun_
 * deciding whether a start or a completion counts.
 */
#include "app/core/widgets/PageContent.h"

#include "app/core/widgets/AppSpace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace bn {

PageContent::PageContent(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("bnPageContent"));
    setAccessibleName(QStringLiteral("Page"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("bnPageBody"));
    auto* centring = new QHBoxLayout(body);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    // The band every page's column starts in: as wide as the window's pages
    // may be, centred. A page with a narrower column keeps it at the band's
    // left edge, so its content starts where the other pages' does.
    band_ = new QWidget(body);
    auto* banding = new QHBoxLayout(band_);
    banding->setContentsMargins(0, 0, 0, 0);
    banding->setSpacing(0);
    column_ = new QWidget(band_);
    column_->setObjectName(QStringLiteral("bnPageColumn"));
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(24, 24, 24, 32);
    columnLayout_->setSpacing(0);
    // Only the column stretches; once it reaches its maximum width the
    // spacers share what is left, which keeps it centred.
    banding->addWidget(column_, 1);
    banding->addStretch(0);
    centring->addStretch(0);
    centring->addWidget(band_, 1);
    centring->addStretch(0);
    setWidget(body);

    // A child of the scroll area and not of the body, so it stays at the top while the content
    // scrolls.
    indicator_ = new QProgressBar(this);
    indicator_->setObjectName(QStringLiteral("bnRefreshIndicator"));
    indicator_->setAccessibleName(QStringLiteral("Refreshing"));
    indicator_->setRange(0, 0);
    indicator_->setTextVisible(false);
    indicator_->setFixedHeight(3);
    indicator_->hide();

    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &PageContent::refresh);
    }
    updateMaxWidth();
}

void PageContent::addWidget(QWidget* child, int stretch) { columnLayout_->addWidget(child, stretch); }

void PageContent::addStretch() { columnLayout_->addStretch(1); }

void PageContent::setMaxWidth(std::optional<int> maxWidth)
{
    maxWidth_ = maxWidth;
    updateMaxWidth();
}

int PageContent::effectiveMaxWidth() const
{
    return maxWidth_ ? std::max(0, *maxWidth_) : AppSpace::contentMaxWidth(this);
}

void PageContent::updateMaxWidth()
{
    const int width = effectiveMaxWidth();
    if (column_->maximumWidth() != width)
        column_->setMaximumWidth(width);
    // With a window maximum of 1000, a page maximum of 600 gives a 600 column at the left of a
    // 1000 band, while 1200 widens both to 1200.
    const int band = std::max(width, AppSpace::contentMaxWidth(this));
    if (band_->maximumWidth() != band)
        band_->setMaximumWidth(band);
}

void PageContent::watchWindow()
{
    QWidget* current = window();
    if (watchedWindow_ == current)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = current;
    // When the page is itself the window, its own resizeEvent already covers this.
    if (current && current != this)
        current->installEventFilter(this);
}

bool PageContent::event(QEvent* event)
{
    // ParentChange reports a new direct parent; a move of some ancestor to another window is
    // picked up at the next show or resize.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        watchWindow();
        updateMaxWidth();
    }
    return QScrollArea::event(event);
}

bool PageContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::Resize)
        updateMaxWidth();
    // The base class filters the body's resizes here to update the scroll bars, so events must be
    // passed on.
    return QScrollArea::eventFilter(watched, event);
}

void PageContent::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    watchWindow();
    updateMaxWidth();
    placeIndicator();
}

void PageContent::placeIndicator() { indicator_->setGeometry(0, 0, width(), indicator_->height()); }

void PageContent::setRefreshAction(RefreshAction action) { refreshAction_ = std::move(action); }

void PageContent::refresh()
{
    if (!refreshAction_ || refreshing_)
        return;
    // State and bar are set before the action runs, because it may call done before returning.
    refreshing_ = true;
    // The number ties a completion to its run: if run 1 calls done again while run 2 is going, 1
    // differs from 2 and run 2 stays busy.
    const quint64 run = ++refreshRun_;
    placeIndicator();
    indicator_->show();
    indicator_->raise();
    Q_EMIT refreshingChanged(true);
    // The page may be destroyed before the action finishes; done then does nothing.
    QPointer<PageContent> self(this);
    auto done = [self, run] {
        if (self)
            self->finishRefresh(run);
    };
    const RefreshAction action = refreshAction_;  // the action may replace itself
    action(std::move(done));
}

void PageContent::finishRefresh(quint64 run)
{
    if (!refreshing_ || run != refreshRun_)
        return;  // already finished (the callback ran twice)
    refreshing_ = false;
    indicator_->hide();
    Q_EMIT refreshingChanged(false);
}

}  // namespace bn
