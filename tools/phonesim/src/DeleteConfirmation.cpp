/*
 * Builds the question shown before media is deleted and hands the decision to a callback. The call
 * returns while the box is still open, so the answer arrives later from the event loop. The uris
 * serve only for the count in the text; deleting is left to the caller.
 */
#include "tools/phonesim/src/DeleteConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace phonesim {

QMessageBox* askToDelete(QWidget* parent, const QStringList& uris, std::function<void(bool allowed)> answer)
{
    const QString question = uris.size() == 1 ? QStringLiteral("Allow BrightNook to delete 1 item?")
                                              : QStringLiteral("Allow BrightNook to delete %1 items?").arg(uris.size());
    auto* box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("Phone"), question, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("phone-sim-delete-confirmation"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Comparing the clicked button means that Cancel and Escape both answer false.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, allow, answer = std::move(answer)] { answer(box->clickedButton() == allow); });
    box->open();
    return box;
}

}  // namespace phonesim
