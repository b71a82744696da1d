/*
 * Runs a deletion from the check of the selection to the report of its outcome, as a chain of
 * callbacks around one promise. confirmRemoval() opens the dialog and returns at once; the
 * dialog's finished signal starts the deletion, and the deletion's reply shows the snackbar. Each
 * way out completes the promise with ok(), so a caller learns that the flow ended but not whether
 * anything was deleted, and has to look at the scan for that.
 */
#include "app/features/cleanup/presentation/RemovalConfirmation.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/DialogActions.h"
#include "app/core/widgets/DialogBounds.h"
#include "app/core/widgets/DialogText.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/cleanup/presentation/RemovalText.h"
#include "app/features/photo_scan/application/DeletionGuard.h"
#include "app/services/Clocks.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

RemovalDialog::RemovalDialog(const QString& title, const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("removal-dialog"));
    setWindowTitle(title);
    const auto& colors = AppTheme::colors();
    title_ = new QLabel(title, this);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::HeadlineSmall, colors.onSurface);
    auto* scroll = new DialogText(text, this);
    text_ = scroll->label();
    cancel_ = makeTextButton(QStringLiteral("Cancel"), this);
    delete_ = makeFilledButton(QStringLiteral("Delete files"), this);
    // The error colours set this button apart from an ordinary filled one, since its action cannot
    // be undone.
    delete_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                               .arg(colors.error.name(), colors.onError.name()));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &QDialog::accept);
    auto* actions = new DialogActions(this);
    actions->addButton(cancel_);
    actions->addButton(delete_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(title_);
    // The text takes the spare height, so the title and the buttons keep theirs.
    column->addWidget(scroll, 1);
    column->addWidget(actions);
    setMinimumWidth(280);
    setMaximumWidth(480);
    keepDialogInWindow(this);
}

Future<void> confirmRemoval(QWidget* context, ProviderContainer& container, QStringList uris,
                            std::optional<QString> detail)
{
    const auto scan = container.read(scanControllerProvider);
    // A selection that may not be deleted ends the flow without a dialog. The lines below
    // dereference scan->result, so this check has to turn away a scan that has none.
    if (!context || !isDeletableSelection(*scan, *container.read(localDataProvider), uris))
        return Future<void>::ready(ok());
    const ScanResultPtr result = scan->result;
    const MediaItems selected = selectedItems(*result, uris);
    auto* dialog =
        new RemovalDialog(removalTitle(uris.size()), removalText(selected, result->duplicates(), detail), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);

    Promise<void> done;
    // Guarded, because the screen may be deleted while the dialog is open or while the deletion
    // runs.
    QPointer<QWidget> screen(context);
    ProviderContainer* owner = &container;
    // Leaving the screen deletes the dialog with it, unanswered: the flow ends there.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QObject::destroyed, [done, answered] {
        if (!*answered)
            done.complete(ok());
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [screen, owner, uris, done, answered](int answer) {
        *answered = true;
        // A screen that is hidden by now counts as a cancel, even if the answer was to delete. The
        // trailing void() gives the return expression the type this handler needs.
        if (answer != QDialog::Accepted || !screen || !screen->isVisible())
            return done.complete(ok()), void();
        owner->notifier(scanControllerProvider)
            ->deleteItems(uris)
            .then([screen, owner, done](const Result<DeletionReply>& reply) {
                // The report needs a visible screen to appear on. If the screen is gone, the
                // deletion has still run and the promise is completed all the same.
                if (screen && screen->isVisible() && reply.ok())
                    if (const auto report = removalReport(reply.value()))
                        showSnackbar(screen, *report, owner->read(oneShotTimerProvider));
                done.complete(ok());
            });
    });
    dialog->open();
    return done.future();
}

}  // namespace bn
