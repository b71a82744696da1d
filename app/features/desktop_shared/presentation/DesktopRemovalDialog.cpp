/*
 * Asks how a desktop removal should go and reports the answer through a callback.
 * chooseDesktopRemoval() opens a first dialog; cancelling or choosing the bin answers at once,
 * while permanent deletion opens a second dialog that has to be confirmed. Each button closes its
 * dialog with an answer code, which the finished signal carries to the next step. Both dialogs
 * come from static builders that share the constructor and addAction().
 */
#include "app/features/desktop_shared/presentation/DesktopRemovalDialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/theme/FocusRing.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/DialogActions.h"
#include "app/core/widgets/DialogBounds.h"
#include "app/core/widgets/DialogText.h"

namespace bn {

DesktopRemovalDialog::DesktopRemovalDialog(const QString& title, const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("desktop-removal-dialog"));
    setWindowTitle(title);
    setModal(true);
    const auto& colors = AppTheme::colors();
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("removal-title"));
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::HeadlineSmall, colors.onSurface);
    auto* body = new DialogText(text, this);
    text_ = body->label();
    text_->setObjectName(QStringLiteral("removal-text"));
    actions_ = new DialogActions(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(title_);
    // The body takes the spare height, while the title and the buttons keep theirs.
    column->addWidget(body, 1);
    column->addWidget(actions_);
    setMinimumWidth(440);
    setMaximumWidth(560);
    keepDialogInWindow(this);
}

QPushButton* DesktopRemovalDialog::addAction(QPushButton* button, const QString& objectName, int answer)
{
    button->setObjectName(objectName);
    actions_->addButton(button);
    // done() hides the dialog and emits finished() with this answer, which is what
    // chooseDesktopRemoval() listens to.
    connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
    return button;
}

QPushButton* DesktopRemovalDialog::button(const QString& objectName) const
{
    // Gives null for a button that was not added, such as "removal-permanent" when permanent
    // deletion is not offered.
    return findChild<QPushButton*>(objectName);
}

namespace {

// "“myapp/build”" for one named item, else "3 folders".
QString subject(int count, const QString& noun, const QString& name)
{
    // The noun is used as given, so the caller has to pass the form that fits the count. A name
    // replaces both count and noun.
    return name.isEmpty() ? QStringLiteral("%1 %2").arg(count).arg(noun) : QStringLiteral("\u201C%1\u201D").arg(name);
}

}  // namespace

// Builds the dialog without opening it, so the caller can connect to its signals first.
DesktopRemovalDialog* DesktopRemovalDialog::choice(bool allowPermanent, qint64 bytes, int count, const QString& note,
                                                   const QString& noun, QWidget* parent, const QString& name)
{
    const QString bin = desktopBinName();
    QString text = formatBytes(bytes) + QStringLiteral(" selected. ");
    if (!note.isEmpty())
        text += note + QStringLiteral("\n\n");
    // One arg() call fills both places marked %1 with the bin's name.
    text += QStringLiteral("%1 supports Undo. Empty %1 to free space.").arg(bin);
    if (allowPermanent)
        text += QStringLiteral(" Permanent deletion skips %1 and cannot be undone.").arg(bin);
    auto* dialog = new DesktopRemovalDialog(QStringLiteral("Remove %1?").arg(subject(count, noun, name)), text, parent);
    const auto& colors = AppTheme::colors();
    // Enter on no button in particular removes nothing.
    dialog->addAction(makeTextButton(QStringLiteral("Cancel")), QStringLiteral("removal-cancel"), Cancelled)
        ->setDefault(true);
    // Without this button the dialog can end only in a cancel or a move to the bin.
    if (allowPermanent) {
        auto* permanent = makeOutlinedButton(QStringLiteral("Delete permanently"));
        permanent->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(colors.error.name()));
        dialog->addAction(permanent, QStringLiteral("removal-permanent"), Permanent);
    }
    dialog->addAction(makeFilledButton(QStringLiteral("Move to %1").arg(bin)), QStringLiteral("removal-trash"), Trash);
    return dialog;
}

DesktopRemovalDialog* DesktopRemovalDialog::confirmation(qint64 bytes, int count, const QString& noun, QWidget* parent,
                                                         const QString& name)
{
    const QString text =
        formatBytes(bytes)
        + QStringLiteral(" will be deleted immediately. These items will not go to %1. This cannot be undone.")
              .arg(desktopBinName());
    auto* dialog = new DesktopRemovalDialog(QStringLiteral("Permanently delete %1?").arg(subject(count, noun, name)),
                                            text, parent);
    const auto& colors = AppTheme::colors();
    // Cancel is the default here too, so pressing Enter twice can never confirm a permanent
    // deletion.
    dialog->addAction(makeTextButton(QStringLiteral("Cancel")), QStringLiteral("removal-cancel"), Cancelled)
        ->setDefault(true);
    auto* confirm = makeFilledButton(QStringLiteral("Delete permanently"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                               .arg(colors.error.name(), colors.onError.name()));
    dialog->addAction(confirm, QStringLiteral("removal-permanent"), Permanent);
    return dialog;
}

// Returns as soon as the first dialog is open; the callback runs later, with the choice made or
// with nullopt for a cancel.
void chooseDesktopRemoval(QWidget* context, bool allowPermanent, qint64 bytes, int count, const QString& note,
                          const QString& noun, const QString& name,
                          std::function<void(std::optional<DesktopRemovalChoice>)> done)
{
    // The pointer turns null if the calling widget is destroyed while a dialog is open. A caller
    // that is gone or hidden by the time of the answer counts as a cancel.
    QPointer<QWidget> caller(context);
    auto shown = [caller] { return caller && caller->isVisible(); };
    auto* first = DesktopRemovalDialog::choice(allowPermanent, bytes, count, note, noun, context, name);
    first->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda captures by copy because open() does not block, and this function's arguments are
    // gone by the time the user answers.
    QObject::connect(first, &QDialog::finished, first, [=](int answer) {
        // Escape ends a QDialog with Rejected, which is 0. This relies on Cancelled having that
        // value, since each code other than Cancelled and Permanent is taken as a move to the bin
        // below.
        if (!shown() || answer == DesktopRemovalDialog::Cancelled) {
            done(std::nullopt);
            return;
        }
        if (answer != DesktopRemovalDialog::Permanent) {
            done(DesktopRemovalChoice::Trash);
            return;
        }
        // The caller is known to exist at this point, because shown() has just been checked, and
        // it becomes the second dialog's parent.
        auto* second = DesktopRemovalDialog::confirmation(bytes, count, noun, caller, name);
        second->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(second, &QDialog::finished, second, [=](int confirmed) {
            // The caller is checked again, as it may have closed or been hidden while the second
            // dialog was open. Anything but an explicit confirmation removes nothing; it does not
            // fall back to the bin.
            if (shown() && confirmed == DesktopRemovalDialog::Permanent)
                done(DesktopRemovalChoice::Permanent);
            else
                done(std::nullopt);
        });
        second->open();
        FocusRing::focusWithRing(second->button(QStringLiteral("removal-cancel")));
    });
    first->open();
    // Enter cancels; the ring on Cancel shows it.
    FocusRing::focusWithRing(first->button(QStringLiteral("removal-cancel")));
}

}  // namespace bn
