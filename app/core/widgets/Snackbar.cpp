/*
 * Shows a message label as a direct child of the window and marks the old one with the bnHiding
 * property before replacing it. The mark is needed because deleteLater() acts on a later
 * event-loop turn, so current() would otherwise still find the leaving label. place() sets the
 * geometry at creation and again on each window resize.
 */
#include "app/core/widgets/Snackbar.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "app/core/theme/AppTheme.h"

namespace bn {

Snackbar::Snackbar(const QString& text, QWidget* window) : QLabel(text, window)
{
    setObjectName(QStringLiteral("snackbar"));
    setWordWrap(true);
    setAccessibleName(text);
    const auto& colors = AppTheme::colors();
    applyTextStyle(this, TextStyle::BodyMedium, colors.surface);
    setStyleSheet(QStringLiteral("QLabel#snackbar { background-color: %1; color: %2; border-radius: 4px; }")
                      .arg(colors.onSurface.name(), colors.surface.name()));
    setContentsMargins(16, 14, 16, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window->installEventFilter(this);
    place();
}

Snackbar* Snackbar::current(const QWidget* window)
{
    if (!window)
        return nullptr;
    for (Snackbar* bar : window->findChildren<Snackbar*>(Qt::FindDirectChildrenOnly))
        if (!bar->property("bnHiding").toBool())
            return bar;
    return nullptr;
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void Snackbar::keepClear(QWidget* bar) { bar->setProperty("bnSnackbarKeepsClear", true); }

void Snackbar::place()
{
    const QWidget* window = parentWidget();
    int bottom = window->height();
    // Marked bars may sit at any depth, hence mapTo(). The highest visible one decides: tops at
    // 540 and 480 in a window 600 high give 480.
    for (const QWidget* bar : window->findChildren<QWidget*>())
        if (bar->property("bnSnackbarKeepsClear").toBool() && bar->isVisible())
            bottom = std::min(bottom, bar->mapTo(window, QPoint(0, 0)).y());
    const int width = std::max(0, window->width() - 32);
    // The width is fixed before the height is asked for, since wrapped text grows taller as it
    // narrows. With bottom 480 and height 48 the label starts at y 416.
    setFixedWidth(width);
    const int height = std::max(heightForWidth(width), sizeHint().height());
    setGeometry(16, std::max(0, bottom - height - 16), width, height);
    raise();
}

Snackbar* showSnackbar(QWidget* context, const QString& text, const SnackbarTimer& timer, int ms)
{
    QWidget* window = context->window();
    if (Snackbar* shown = Snackbar::current(window)) {
        shown->setProperty("bnHiding", true);
        shown->deleteLater();
    }
    auto* bar = new Snackbar(text, window);
    bar->show();
    // An injected timer may fire after the window has deleted the label; the guarded pointer is
    // null by then.
    QPointer<Snackbar> guard(bar);
    const auto hide = [guard] {
        if (guard) {
            guard->setProperty("bnHiding", true);
            guard->deleteLater();
        }
    };
    if (timer)
        timer(ms, hide);
    else
        QTimer::singleShot(ms, bar, hide);
    return bar;
}

}  // namespace bn
