// brightnook-phone-sim: a phone-sized window running the app's phone form
// over a real folder of photos and videos and the contacts of a contacts
// file, served by the simulated phone host.
//
//   brightnook-phone-sim --media DIR [--documents FILE...] [--contacts FILE.json]
//                        [--access full|limited|denied|unsupported] [--page-size N] [--script FILE.json] [--log]
//   brightnook-phone-sim --generate DIR [--count N]     (writes a mixed photo library and DIR/contacts.json, and ends)
//
// Without --contacts the phone serves no contacts. Contacts merged or deleted
// in the phone's contact dialog stay so until the window closes; the file is only read.
//
// A fault script to start from: tools/phonesim/example-faults.json (the faults are listed in FaultScript.h).
#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/AppEntry.h"
#include "tools/phonesim/src/ContactDialog.h"
#include "tools/phonesim/src/ContactsFile.h"
#include "tools/phonesim/src/ContactsFixture.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedContactsHost.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

namespace {

void addOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addOption({QStringLiteral("media"), QStringLiteral("Folder of photos and videos."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("documents"), QStringLiteral("A file offered by the document picker."),
                      QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("contacts"), QStringLiteral("The phone's contacts (JSON)."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("access"), QStringLiteral("full, limited, denied or unsupported."),
                      QStringLiteral("MODE"), QStringLiteral("full")});
    parser.addOption(
        {QStringLiteral("page-size"), QStringLiteral("Items per page."), QStringLiteral("N"), QStringLiteral("100")});
    parser.addOption({QStringLiteral("script"), QStringLiteral("Fault script (JSON)."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("log"), QStringLiteral("Log every media call.")});
    parser.addOption({QStringLiteral("generate"),
                      QStringLiteral("Write a mixed photo library and a contacts file into DIR and end."),
                      QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("count"), QStringLiteral("Photos to generate."), QStringLiteral("N"), QStringLiteral("300")});
}

// "--generate DIR": a photo library and a contacts file; the exit status.
int generate(const QCommandLineParser& parser)
{
    const auto made = phonesim::generateLibrary(parser.value(QStringLiteral("generate")),
                                                parser.value(QStringLiteral("count")).toInt());
    qInfo().noquote() << QStringLiteral("%1 photos: %2 exact copies, %3 near copies, %4 screenshots, %5 old; %6 videos")
                             .arg(made.photos)
                             .arg(made.exactCopies)
                             .arg(made.nearCopies)
                             .arg(made.screenshots)
                             .arg(made.old)
                             .arg(made.videos);
    const QString contacts = parser.value(QStringLiteral("generate")) + QStringLiteral("/contacts.json");
    if (!phonesim::writeSampleContacts(contacts)) {
        qCritical().noquote() << "The contacts file could not be written:" << contacts;
        return 1;
    }
    qInfo().noquote()
        << QStringLiteral("%1 contacts, some alike: %2").arg(phonesim::sampleContacts().items.size()).arg(contacts);
    return 0;
}

// The phone's own media confirmation, as a phone asks before an app deletes media.
void confirmDelete(QMainWindow* window, const QStringList& uris, std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Phone"),
                                QStringLiteral("Allow BrightNook to delete %1 item(s)?").arg(uris.size()),
                                QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("phone-sim-delete-confirmation"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer] { answer(box->clickedButton() == allow); });
    box->open();
}

// "--script FILE": the faults added to `host`; false when it cannot be read.
bool addFaults(const QCommandLineParser& parser, phonesim::SimulatedPhoneHost& host)
{
    if (!parser.isSet(QStringLiteral("script")))
        return true;
    QFile file(parser.value(QStringLiteral("script")));
    QString error;
    const auto faults =
        file.open(QIODevice::ReadOnly) ? phonesim::readFaultScript(file.readAll(), &error) : std::nullopt;
    if (!faults) {
        qCritical().noquote() << "The fault script could not be read:"
                              << (error.isEmpty() ? file.errorString() : error);
        return false;
    }
    for (const auto& fault : *faults)
        host.addFault(fault);
    return true;
}

// "--contacts FILE": the contacts host over that book (null without the
// option); false when the file cannot be read.
bool openContacts(const QCommandLineParser& parser, const std::shared_ptr<engine::BinaryMessenger>& messenger,
                  QMainWindow* window, std::unique_ptr<phonesim::SimulatedContactsHost>& contacts)
{
    if (!parser.isSet(QStringLiteral("contacts")))
        return true;
    QString error;
    auto book = phonesim::readContactsFile(parser.value(QStringLiteral("contacts")), &error);
    if (!book) {
        qCritical().noquote()
            << QStringLiteral("The contacts file %1 could not be read.").arg(parser.value(QStringLiteral("contacts")))
            << error;
        return false;
    }
    contacts = std::make_unique<phonesim::SimulatedContactsHost>(messenger);
    contacts->setBook(std::move(*book));
    contacts->setOpener([window, host = contacts.get()](const std::string& id, std::function<void()> done) {
        phonesim::showContactDialog(window, *host, id, std::move(done));
    });
    return true;
}

// The app's phone form in `window`; false when the app library cannot be loaded.
bool runApp(QMainWindow& window, const std::shared_ptr<engine::BinaryMessenger>& messenger)
{
    window.setWindowTitle(QStringLiteral("BrightNook (phone)"));
    auto* root = new QWidget(&window);
    window.setCentralWidget(root);
    window.resize(412, 892);
    engine::AppContext context;
    context.messenger = messenger;
    context.rootView = root;
    context.assets = engine::createDefaultAssetBundle();
    context.plugins = std::make_shared<engine::PluginRegistry>();
    context.platform = QStringLiteral("android");
    const engine::LoadResult loaded = engine::loadAndRunApp(&context);
    if (!loaded.ok) {
        qCritical().noquote() << "The app library could not be loaded:" << loaded.error;
        return false;
    }
    window.show();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Generating a folder needs no display.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--generate" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrightNook phone simulator"));
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    if (parser.isSet(QStringLiteral("generate")))
        return generate(parser);
    if (!parser.isSet(QStringLiteral("media"))) {
        qCritical().noquote() << "--media DIR is required.";
        return 2;
    }
    const auto access = phonesim::accessModeNamed(parser.value(QStringLiteral("access")));
    if (!access) {
        qCritical().noquote() << "Unknown access mode:" << parser.value(QStringLiteral("access"));
        return 2;
    }

    QMainWindow window;
    auto messenger = engine::createMessenger();
    phonesim::PhoneHostOptions options;
    options.confirmDelete = [&window](const QStringList& uris, std::function<void(bool)> answer) {
        confirmDelete(&window, uris, std::move(answer));
    };
    options.mediaDir = parser.value(QStringLiteral("media"));
    options.documents = parser.values(QStringLiteral("documents"));
    options.access = *access;
    options.pageSize = parser.value(QStringLiteral("page-size")).toInt();
    phonesim::SimulatedPhoneHost host(messenger, options);
    host.setLogging(parser.isSet(QStringLiteral("log")));
    std::unique_ptr<phonesim::SimulatedContactsHost> contacts;
    if (!addFaults(parser, host) || !openContacts(parser, messenger, &window, contacts))
        return 2;
    if (!runApp(window, messenger))
        return 1;
    const int status = app.exec();
    for (const QString& violation : host.violations())
        qWarning().noquote() << "Session rule broken:" << violation;
    return status;
}
