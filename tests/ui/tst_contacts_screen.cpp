// The contacts screen against the simulated contacts host: every access
// panel, the consent dialog, the starting filter, chips, search, group
// headers, opening a contact and the busy state.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/core/widgets/EmptyPanel.h"
#include "app/features/contacts/application/ContactsServices.h"
#include "app/features/contacts/presentation/ContactListModel.h"
#include "app/features/contacts/presentation/ContactsConsentDialog.h"
#include "app/features/contacts/presentation/ContactsScreen.h"
#include "app/services/HostChannels.h"
#include "tools/phonesim/src/SimulatedContactsHost.h"

using namespace bn;

// Runs the real screen, controller and model on top of a scripted host, so a test sets up the
// host's answers, triggers the screen and then checks widgets, model rows and recorded host calls.
// The host and the provider container share one messenger, which carries the screen's requests to
// the host. Every test gets a fresh set of these objects. The usual order is to prepare the host,
// call makeScreen(), call waitIdle() and only then check, because the screen loads its data
// through the event loop.
class ContactsScreenTest : public QObject {
    Q_OBJECT

    std::shared_ptr<engine::BinaryMessenger> messenger;
    std::unique_ptr<phonesim::SimulatedContactsHost> host;
    std::unique_ptr<ProviderContainer> container;
    // Counts calls to the overridden settings opener, so a test can see the request without any
    // real settings page opening.
    int settingsOpened = 0;

    // The screen has to be shown, since isVisible() on a child widget is false while its window is
    // hidden. The caller owns the result, and as a local it is gone before cleanup() destroys the
    // container it was built on.
    std::unique_ptr<ContactsScreen> makeScreen()
    {
        auto screen = std::make_unique<ContactsScreen>(*container);
        screen->resize(412, 892);
        screen->show();
        return screen;
    }
    // Waiting for a first host call keeps a screen that has not started loading from passing as
    // idle. Once any call is recorded that check passes at once, so on later uses the first event
    // rounds are what let a newly requested scan set busy. The last rounds let the widgets catch
    // up with the final state.
    void waitIdle()
    {
        QTRY_VERIFY(!host->calls().empty());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QTRY_VERIFY(!container->read(contactsControllerProvider)->busy);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Lists group headers as well as contacts, in model order, so one comparison covers grouping,
    // filtering and sorting.
    static QStringList titles(const ContactsScreen& screen)
    {
        QStringList out;
        for (const auto& row : screen.model()->rows())
            out.append(row.title);
        return out;
    }
    // Gives the first row with this title, or an invalid index if there is none, so callers check
    // isValid() before using it.
    static QModelIndex rowOf(const ContactsScreen& screen, const QString& title)
    {
        const auto& rows = screen.model()->rows();
        for (int i = 0; i < int(rows.size()); ++i) {
            if (rows[i].title == title)
                return screen.model()->index(i);
        }
        return {};
    }
    // Each entry holds id, name, phones and emails. Contacts 1 and 3 share a number written as +41
    // and as 0041, while 2 and 3 share an email that differs in case and outer spaces. Contact 3
    // therefore ties all three into one group, although 1 and 2 have nothing in common. Contact 4
    // has no details, and 3 has no name.
    void useContacts()
    {
        host->setContacts("full", {{"1", "Zoe", {"+41 44 123 45 67"}, {}},
                                   {"2", "adam", {}, {"  Ada@Example.org "}},
                                   {"3", "", {"0041 44 123 45 67"}, {"ada@example.org"}},
                                   {"4", "Bea", {}, {}}});
    }

private Q_SLOTS:
    // Qt Test runs this before each test function. The messenger comes first because both the host
    // and the container's override take it.
    void init()
    {
        messenger = engine::createMessenger();
        host = std::make_unique<phonesim::SimulatedContactsHost>(messenger);
        settingsOpened = 0;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            binaryMessengerProvider.overrideWithValue(messenger),
            openAppSettingsProvider.overrideWithValue([this] { ++settingsOpened; }),
        });
    }
    // The container goes before the host, so nothing it provides outlives the host it talks to.
    // The messenger is simply replaced by the next init().
    void cleanup()
    {
        container.reset();
        host.reset();
    }

    void hostWithoutContactsSaysUnavailable()
    {
        host->script("access").notImplemented = true;
        auto screen = makeScreen();
        waitIdle();
        QVERIFY(screen->accessPanel()->isVisible());
        QVERIFY(!screen->listView()->isVisible());
        QCOMPARE(screen->accessPanel()->titleLabel()->text(), QStringLiteral("Contacts unavailable"));
        QCOMPARE(screen->accessPanel()->messageLabel()->text(),
                 QStringLiteral("Contacts are unavailable on this device."));
        QCOMPARE(screen->accessButton()->text(), QStringLiteral("Allow contacts"));
        // The button keeps its label here but is disabled, because asking for access cannot help
        // when the host does not implement the call.
        QVERIFY(!screen->accessButton()->isEnabled());
        QCOMPARE(screen->refreshButton()->toolTip(), QStringLiteral("Refresh contacts"));
        QCOMPARE(screen->infoButton()->toolTip(), QStringLiteral("About contact cleanup"));
    }

    void deniedOffersSettings()
    {
        host->setContacts("denied", {});
        auto screen = makeScreen();
        waitIdle();
        QCOMPARE(screen->accessPanel()->titleLabel()->text(), QStringLiteral("Organize your contacts"));
        QCOMPARE(screen->accessPanel()->messageLabel()->text(), QStringLiteral("Allow access in Settings."));
        QCOMPARE(screen->accessButton()->text(), QStringLiteral("Open settings"));
        QTest::mouseClick(screen->accessButton(), Qt::LeftButton);
        QCOMPARE(settingsOpened, 1);
        // A denied access must lead to the settings only, without a scan being tried.
        QCOMPARE(host->callCount("scan"), std::size_t(0));
    }

    void consentThenDuplicatesWithSearch()
    {
        host->setContacts("notDetermined", {});
        auto screen = makeScreen();
        waitIdle();
        QCOMPARE(screen->accessPanel()->messageLabel()->text(), QStringLiteral("Find duplicates and missing details."));
        QVERIFY(screen->accessButton()->isEnabled());

        // "Not now" does nothing; "Continue" scans with the request flag.
        QTest::mouseClick(screen->accessButton(), Qt::LeftButton);
        // consentDialog() is null while no dialog is open, so the pointer is tested before its
        // visibility.
        QTRY_VERIFY(screen->consentDialog() && screen->consentDialog()->isVisible());
        QCOMPARE(screen->consentDialog()->windowTitle(), QStringLiteral("Allow contacts?"));
        QTest::mouseClick(screen->consentDialog()->notNowButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->consentDialog());
        QCOMPARE(host->callCount("scan"), std::size_t(0));
        // The host has access and data from here on, yet the dialog is still expected before the
        // scan.
        useContacts();
        screen->allow();
        QTRY_VERIFY(screen->consentDialog() && screen->consentDialog()->isVisible());
        QTest::mouseClick(screen->consentDialog()->continueButton(), Qt::LeftButton);
        QTRY_COMPARE(host->callCount("scan"), std::size_t(1));
        QCOMPARE(host->calls().back().arguments, (engine::Value(engine::Map{{"request", true}})));
        waitIdle();

        QVERIFY(screen->listView()->isVisible());
        QCOMPARE(screen->filter(), ContactFilter::Duplicates);  // groups exist: unchanged
        // The number counts the contacts inside groups, not the groups: one group of three gives
        // 3. The chip for missing details shows no number, although two contacts qualify.
        QCOMPARE(screen->chip(ContactFilter::Duplicates)->text(), QStringLiteral("Duplicates (3)"));
        QCOMPARE(screen->chip(ContactFilter::Incomplete)->text(), QStringLiteral("Missing details"));
        QCOMPARE(screen->chip(ContactFilter::All)->text(), QStringLiteral("All (4)"));
        QVERIFY(screen->chip(ContactFilter::Duplicates)->isChecked());
        // The header takes row 0, so the members checked below are rows 1 to 3.
        QCOMPARE(titles(*screen), (QStringList{"Shared details · 3 contacts", "Zoe", "adam", "No name"}));
        QCOMPARE(screen->model()->rows()[1].subtitle, QStringLiteral("+41 44 123 45 67"));
        QCOMPARE(screen->model()->rows()[1].initial, QStringLiteral("Z"));
        QCOMPARE(screen->model()->rows()[2].initial, QStringLiteral("A"));
        QVERIFY(screen->model()->rows()[3].initial.isEmpty());  // a person icon

        // One matching member still shows the whole group's size.
        QTest::keyClicks(screen->searchField(), "zo");
        QCOMPARE(titles(*screen), (QStringList{"Shared details · 3 contacts", "Zoe"}));
        screen->searchField()->setText(" ");  // the joining spaces match everyone
        // One header plus its three members.
        QCOMPARE(int(screen->model()->rows().size()), 4);
        screen->searchField()->setText("no name");  // the shown name is not searched
        QCOMPARE(titles(*screen), QStringList());
        QVERIFY(screen->emptyPanel()->isVisible());
        QCOMPARE(screen->emptyPanel()->titleLabel()->text(), QStringLiteral("No matches"));
        QCOMPARE(screen->emptyPanel()->messageLabel()->text(), QStringLiteral("Try another search."));
        screen->searchField()->clear();

        // Contact 3 has an empty name but sorts as "no name", between "bea" and "zoe". Sorting by
        // the empty string would put it first.
        QTest::mouseClick(screen->chip(ContactFilter::All), Qt::LeftButton);
        QCOMPARE(titles(*screen), (QStringList{"adam", "Bea", "No name", "Zoe"}));  // by lower-cased name
        QTest::mouseClick(screen->chip(ContactFilter::Incomplete), Qt::LeftButton);
        // Bea lacks both phone and email, and contact 3 lacks a name. Adam is left out, so an
        // email without a phone is enough.
        QCOMPARE(titles(*screen), (QStringList{"Bea", "No name"}));
        QCOMPARE(screen->model()->rows()[0].subtitle, QStringLiteral("No phone or email"));
    }

    void startingFilterIsChosenOnce()
    {
        // The numbers differ, so no group forms, and a name of a single space counts as missing.
        // That makes the second contact the reason for the starting filter.
        host->setContacts("full", {{"1", "Ada", {"1234567"}, {}}, {"2", " ", {"7654321"}, {}}});
        auto screen = makeScreen();
        waitIdle();
        QCOMPARE(screen->filter(), ContactFilter::Incomplete);
        QCOMPARE(titles(*screen), (QStringList{"No name"}));

        // Later results never switch it again.
        host->setContacts("full", {{"1", "Ada", {"1234567"}, {}}});
        screen->refreshButton()->click();
        waitIdle();
        QCOMPARE(screen->filter(), ContactFilter::Incomplete);
        QVERIFY(screen->emptyPanel()->isVisible());
        QCOMPARE(screen->emptyPanel()->titleLabel()->text(), QStringLiteral("All clear"));
        QCOMPARE(screen->emptyPanel()->messageLabel()->text(), QStringLiteral("No contacts to review."));

        // A second screen on the same container starts from the result already held there, so its
        // filter can be checked without waiting.
        auto other = std::make_unique<ContactsScreen>(*container);
        other->show();
        QCOMPARE(other->filter(), ContactFilter::All);  // allowed, no groups, nothing incomplete
    }

    void limitedAccessBusyAndOpen()
    {
        useContacts();
        host->setContacts("limited", {{"1", "Ada", {"1234567"}, {}}, {"2", "Bob", {"123 4567"}, {}}});
        auto screen = makeScreen();
        waitIdle();
        QVERIFY(screen->limitedLabel()->isVisible());
        QCOMPARE(screen->limitedLabel()->text(), QStringLiteral("Selected contacts only"));
        QVERIFY(!screen->progressBar()->isVisible());

        // Opening hands the id over and refreshes afterwards.
        host->setOpener([this](const std::string&, std::function<void()> done) {
            // The list changes before done() is called, so the refresh that follows finds only
            // Ada.
            host->setContacts("limited", {{"1", "Ada", {"1234567"}, {}}});  // edited on the phone
            done();
        });
        const QModelIndex bob = rowOf(*screen, "Bob");
        QVERIFY(bob.isValid());
        // An item view receives its mouse events on the viewport, and visualRect() uses viewport
        // coordinates.
        QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {},
                          screen->listView()->visualRect(bob).center());
        QTRY_COMPARE(host->openedIds(), std::vector<std::string>{"2"});
        // The first scan came from loading the screen, the second from the refresh after opening.
        QTRY_COMPARE(host->callCount("scan"), std::size_t(2));
        waitIdle();
        QCOMPARE(screen->chip(ContactFilter::All)->text(), QStringLiteral("All (1)"));

        // While a scan runs: the bar, no rows, no empty panel, no refresh, no open.
        host->script("scan").hold = true;
        // The scan's reply is being held, which keeps the busy state in place long enough to check
        // it.
        screen->refreshButton()->click();
        QTRY_VERIFY(container->read(contactsControllerProvider)->busy);
        QVERIFY(screen->progressBar()->isVisible());
        QVERIFY(screen->model()->rows().empty());
        QVERIFY(!screen->emptyPanel()->isVisible());
        QVERIFY(!screen->refreshButton()->isEnabled());
        // The request has to reach the host before release(), otherwise there would be no held
        // reply to let go.
        QTRY_COMPARE(host->heldCount(), std::size_t(1));
        host->script("scan").hold = false;
        host->release();
        waitIdle();
        QVERIFY(!screen->progressBar()->isVisible());
    }

    void failedScanShowsTheMessage()
    {
        host->setContacts("full", {{"1", "Ada", {}, {}}});
        // The scripted reply is used instead of the contacts set above. Its items value is null
        // where a list belongs, so the scan counts as failed even though the host answered.
        host->script("scan").reply = engine::Value(engine::Map{{"access", "full"}, {"items", engine::Value()}});
        auto screen = makeScreen();
        waitIdle();
        // The first scan failed: the access stays "notDetermined", so the panel explains.
        QVERIFY(screen->accessPanel()->isVisible());
        QCOMPARE(screen->accessPanel()->titleLabel()->text(), QStringLiteral("Contacts unavailable"));
        QCOMPARE(screen->accessPanel()->messageLabel()->text(),
                 QStringLiteral("Couldn’t read contacts. Check access and try again."));

        // After a good scan, a failing one keeps the list page with the message.
        host->script("scan").reply.reset();
        screen->refreshButton()->click();
        waitIdle();
        QVERIFY(screen->listView()->isVisible());
        QVERIFY(screen->messageLabel()->isHidden());
        // This failure is an error from the host rather than a malformed reply, and both end in
        // the same message.
        host->script("scan").error = engine::MethodError{"busy", "later", {}};
        screen->refreshButton()->click();
        // Waiting for the third scan matters because the host already has recorded calls, so
        // waitIdle() alone could look too early.
        QTRY_COMPARE(host->callCount("scan"), std::size_t(3));
        waitIdle();
        QVERIFY(screen->messageLabel()->isVisible());
        QCOMPARE(screen->messageLabel()->text(), QStringLiteral("Couldn’t read contacts. Check access and try again."));
        QVERIFY(screen->emptyPanel()->isVisible());
    }

    void foregroundRefreshesOnlyWhileTheScreenExists()
    {
        host->setContacts("denied", {});
        auto screen = makeScreen();
        waitIdle();
        const auto before = host->callCount("access");
        // Emitting the application's signal by hand stands for a return to the foreground.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(host->callCount("access"), before + 1);
        // Only the screen goes away while the container lives on, so a refresh that did not depend
        // on the screen would still show up in the count.
        screen.reset();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // A call that must not happen cannot be waited for, so these rounds give a stray one the
        // chance to arrive before the count is compared.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(host->callCount("access"), before + 1);
    }
};

// Creates the application object that the widgets and qGuiApp rely on. The moc file is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ContactsScreenTest)
#include "tst_contacts_screen.moc"
