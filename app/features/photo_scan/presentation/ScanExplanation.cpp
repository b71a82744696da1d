/*
 * Builds the "Photo access" dialog and carries out the answer given in it. The dialog itself only
 * ends as accepted or rejected; showScanExplanation acts on that from the finished signal. The
 * overload without a container finds one from the widget and passes it on. From there a scan first
 * asks the media gateway which access is held, and either starts directly or opens the dialog,
 * while an access change opens the dialog without asking.
 */
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScaledFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/BodyScroll.h"
#include "app/core/widgets/Buttons.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/media/MediaProviders.h"

namespace bn {

namespace {

QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ScanExplanationDialog::ScanExplanationDialog(bool manageOnly, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("scan-explanation"));
    setWindowTitle(QStringLiteral("Photo access"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* title = paragraph(QStringLiteral("Photo access"), body);
    QFont bold = title->font();
    bold.setBold(true);
    bold = scaledFont(bold, 1.3);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(
        paragraph(QStringLiteral("Find duplicates and clutter on this device. Nothing is uploaded."), body));
    column->addWidget(paragraph(QStringLiteral("Choose full or selected access. You confirm removals."), body));
    toggle_ = new QToolButton(body);
    toggle_->setText(QStringLiteral("Scan details"));
    toggle_->setCheckable(true);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    details_ =
        paragraph(QStringLiteral("Documents and downloads need a separate file selection in Settings. Private app "
                                 "files and caches are not accessible."),
                  body);
    // Starts hidden to match the unchecked toggle; from then on the handler below keeps the label
    // and the arrow in step.
    details_->setVisible(false);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        details_->setVisible(open);
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    column->addWidget(toggle_);
    column->addWidget(details_);
    column->addStretch(1);
    QScrollArea* scroll = makeBodyScroll(body, this);

    notNow_ = makeTextButton(QStringLiteral("Not now"), this);
    continue_ = makeFilledButton(manageOnly ? QStringLiteral("Change access") : QStringLiteral("Continue"), this);
    continue_->setDefault(true);
    connect(notNow_, &QPushButton::clicked, this, &QDialog::reject);
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(notNow_);
    buttons->addWidget(continue_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

Future<void> showScanExplanation(QWidget* context, bool manageOnly)
{
    ProviderContainer* container = ProviderContainer::of(context);
    // With no container there is no controller to run, so the caller gets a finished future and no
    // dialog.
    if (!container)
        return Future<void>::ready(ok());
    return showScanExplanation(context, *container, manageOnly);
}

Future<void> showScanExplanation(QWidget* context, ProviderContainer& owner, bool manageOnly)
{
    ProviderContainer* container = &owner;
    if (!context || container->read(scanControllerProvider)->isBusy())
        return Future<void>::ready(ok());
    auto controller = container->notifier(scanControllerProvider);
    Promise<void> done;
    // The gateway may answer after the calling widget is destroyed. The pointer is null by then,
    // and showDialog completes the future instead of using the widget.
    QPointer<QWidget> caller(context);
    const auto showDialog = [caller, controller, manageOnly, done] {
        // The comma with void() makes the returned expression void whatever complete() gives back,
        // so it agrees with the other path, which returns nothing.
        if (!caller)
            return done.complete(ok()), void();
        auto* dialog = new ScanExplanationDialog(manageOnly, caller->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open() does not wait for the answer, so it is handled here. The lambda holds the
        // controller and the promise but not the caller, which may be gone while the dialog is
        // still open on its window.
        QObject::connect(dialog, &QDialog::finished, dialog, [controller, manageOnly, done](int code) {
            if (code != QDialog::Accepted)
                return done.complete(ok()), void();
            const Future<void> next = manageOnly ? controller->manageAccess() : controller->start(true);
            // The result is dropped: the future ends with ok() even when the scan or access change
            // failed, so callers learn only that it is over.
            next.then([done](const Result<void>&) { done.complete(ok()); });
        });
        dialog->open();
    };
    if (manageOnly) {
        showDialog();
        return done.future();
    }
    container->read(mediaGatewayProvider)
        ->access()
        .then([controller, showDialog, done](const Result<MediaAccess>& access) {
            // A failed access query counts as no access and leads to the dialog.
            if (access.ok() && access->grantsAny()) {
                controller->start(false).then([done](const Result<void>&) { done.complete(ok()); });
                return;
            }
            showDialog();
        });
    return done.future();
}

}  // namespace bn
