#include "host/src/grants/QtFolderPicker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

namespace bnhost {

namespace {

// Icons and type names from the name alone. Qt's own provider reads the first
// bytes of files it cannot place by name to find their type, and every such
// read moves the file's access time: the last-opened history of the
// applications and downloads in the folder the panel opens at.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
};

// The dialog's folder list and side bar sit in one splitter; the message goes
// in a column with it, in the splitter's place.
void showMessageAboveList(QFileDialog* dialog, const QString& message)
{
    auto* label = new QLabel(message);
    label->setObjectName(QStringLiteral("folder-panel-message"));
    label->setWordWrap(true);
    auto* list = dialog->findChild<QSplitter*>();
    if (!list || !dialog->layout()) {
        label->setParent(dialog);
        if (dialog->layout())
            dialog->layout()->addWidget(label);
        return;
    }
    auto* column = new QWidget(dialog);
    dialog->layout()->replaceWidget(list, column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(list, 1);
}

}  // namespace

QtFolderPicker::QtFolderPicker(QWidget* parent) : parent_(parent) {}

void QtFolderPicker::open(const FolderPanel& panel, Done done)
{
    // Qt's own dialog, so the message can be shown above the folder list.
    auto* dialog =
        new QFileDialog(parent_, QString::fromStdString(panel.title), QString::fromStdString(panel.directory));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    // The dialog's model and its gatherer thread use the provider until they
    // are gone: one that lives as long as the program.
    static auto* const icons = new NameOnlyIconProvider;
    dialog->setIconProvider(icons);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
    // The pages behind stay out of reach while the panel is open.
    dialog->setWindowModality(Qt::WindowModal);
    showMessageAboveList(dialog, QString::fromStdString(panel.message));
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
