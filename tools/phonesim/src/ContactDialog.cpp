/*
 * Shows one contact of the simulated phone in a window-modal dialog with buttons to merge its
 * look-alikes into it, delete it or close. The contents are read from the host's book once, while
 * the dialog is built; the merge and delete buttons then act through the host by id and close the
 * dialog. The call returns while the dialog is still open, and done runs when it finishes, or at
 * once if the id is unknown.
 */
#include "tools/phonesim/src/ContactDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "tools/phonesim/src/ContactBookEdits.h"
#include "tools/phonesim/src/SimulatedContactsHost.h"

namespace phonesim {

namespace {

QString displayName(const protocol::ContactItem& item)
{
    const QString name = QString::fromStdString(item.name).trimmed();
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

QString details(const protocol::ContactItem& item)
{
    QStringList lines;
    for (const auto& phone : item.phones)
        lines << QStringLiteral("Phone: ") + QString::fromStdString(phone);
    for (const auto& email : item.emails)
        lines << QStringLiteral("Email: ") + QString::fromStdString(email);
    return lines.isEmpty() ? QStringLiteral("No phone number or email.") : lines.join(u'\n');
}

}  // namespace

void showContactDialog(QWidget* parent, SimulatedContactsHost& host, const std::string& id, std::function<void()> done)
{
    // This reference and the iterator below serve only while the dialog is built; the click
    // handlers copy the ids, since the book may change before a click.
    const auto& items = host.book().items;
    const auto contact = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
    if (contact == items.end())
        return done();
    const std::vector<protocol::ContactItem> matching = matchingContacts(host.book(), id);

    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("phone-sim-contact"));
    dialog->setWindowTitle(QStringLiteral("Phone contacts"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    // The label shows rich text for the bold name, so the name itself is escaped; characters such
    // as < in it would otherwise be read as markup.
    auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(displayName(*contact).toHtmlEscaped()), dialog);
    layout->addWidget(name);
    auto* lines = new QLabel(details(*contact), dialog);
    lines->setTextFormat(Qt::PlainText);
    layout->addWidget(lines);

    auto* buttons = new QDialogButtonBox(dialog);
    std::vector<std::string> others;
    if (!matching.empty()) {
        QStringList names;
        for (const auto& item : matching) {
            names << displayName(item);
            others.push_back(item.id);
        }
        auto* similar = new QLabel(QStringLiteral("Looks like: ") + names.join(QStringLiteral(", ")), dialog);
        similar->setTextFormat(Qt::PlainText);
        similar->setWordWrap(true);
        layout->addWidget(similar);
        QPushButton* merge =
            buttons->addButton(QStringLiteral("Merge into this contact"), QDialogButtonBox::ActionRole);
        merge->setObjectName(QStringLiteral("phone-sim-merge"));
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter would press
        // this one while it has the focus.
        merge->setAutoDefault(false);
        // The host is captured by reference and has to live as long as the dialog. The merge is
        // called before accept, so it comes before done runs.
        QObject::connect(merge, &QPushButton::clicked, dialog, [dialog, &host, id, others] {
            host.merge(id, others);
            dialog->accept();
        });
    }
    QPushButton* remove = buttons->addButton(QStringLiteral("Delete contact"), QDialogButtonBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("phone-sim-delete-contact"));
    remove->setAutoDefault(false);
    QObject::connect(remove, &QPushButton::clicked, dialog, [dialog, &host, id] {
        host.remove(id);
        dialog->accept();
    });
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setDefault(true);  // Enter never deletes or merges
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The finished signal follows accept and reject alike, so done also runs after Close or
    // Escape.
    QObject::connect(dialog, &QDialog::finished, dialog, [done] { done(); });
    dialog->open();
}

}  // namespace phonesim
