/*
 * Builds the question shown before mail is moved and reports the answer through a callback. The
 * two buttons end in QDialog's accept and reject, so the dialog holds no result handling of its
 * own. confirmMailMove() creates it, wires the callback to its finished signal and opens it
 * without waiting.
 */
#include "app/features/mail/presentation/MailMoveDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"

namespace bn {

MailMoveDialog::MailMoveDialog(int count, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("mail-move-dialog"));
    setWindowTitle(QStringLiteral("Move %1 to Trash?").arg(count));
    const auto& colors = AppTheme::colors();
    // Reads the window title set above, so the count is formatted once and both places show the
    // same text.
    title_ = new QLabel(windowTitle(), this);
    applyTextStyle(title_, TextStyle::HeadlineSmall, colors.onSurface);
    text_ = new QLabel(QStringLiteral("This changes your Gmail account on all devices. Gmail normally deletes trashed "
                                      "mail after 30 days. Starred mail and drafts are protected."),
                       this);
    text_->setWordWrap(true);
    applyTextStyle(text_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    cancel_ = makeTextButton(QStringLiteral("Cancel"), this);
    move_ = makeFilledButton(QStringLiteral("Move to Trash"), this);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(move_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(move_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addLayout(buttons);
    setMinimumWidth(320);
    setMaximumWidth(480);
}

// Returns while the dialog is still open, so the callback runs later and must not rely on the
// caller's locals. The dialog deletes itself on closing, and the returned pointer is good only
// until then.
MailMoveDialog* confirmMailMove(QWidget* context, int count, std::function<void(bool confirmed)> done)
{
    auto* dialog = new MailMoveDialog(count, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The finished signal covers the buttons as well as Escape; any result other than Accepted
    // reports false.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
    dialog->open();
    return dialog;
}

}  // namespace bn
