#include "host/src/grants/QtFolderPicker.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <memory>

namespace bnhost {

QtFolderPicker::QtFolderPicker(QWidget* parent) : parent_(parent) {}

void QtFolderPicker::open(const FolderPanel& panel, Done done)
{
    // Qt's own dialog, so the message can be shown above the folder list.
    auto* dialog = new QFileDialog(parent_, QString::fromStdString(panel.title),
                                   QString::fromStdString(panel.directory));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
    dialog->setWindowModality(Qt::NonModal);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label = new QLabel(QString::fromStdString(panel.message), dialog);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    auto callback = std::make_shared<Done>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, callback](int result) {
        if (!*callback)
            return;
        std::optional<std::string> folder;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            folder = QFile::encodeName(chosen.first()).toStdString();
        auto call = std::move(*callback);
        *callback = nullptr;
        call(std::move(folder));
    });
    dialog->show();
}

}  // namespace bnhost
