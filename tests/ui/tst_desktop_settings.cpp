// The desktop settings page: the count of connected locations, "Saved access"
// blocked while a desktop operation runs, the privacy sheet, and the "Saved
// folders" sheet it opens over itself, whose changes reach the host and come
// back in the count.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/build_caches/presentation/ForgetAccessDialog.h"
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"
#include "app/features/settings/presentation/DesktopSettingsScreen.h"
#include "tests/app/desktop_library_fakes.h"

using namespace bn;
using bntest::location;

namespace {

// The host keeps one list of grants for both channels: the library's load
// reports the grants the folder gateway holds at that moment.
class SharedGrantsLibraryGateway : public bntest::FakeLibraryGateway {
public:
    explicit SharedGrantsLibraryGateway(std::shared_ptr<bntest::FakeBuildCacheGateway> folders)
        : folders_(std::move(folders))
    {}
    Future<DesktopLibrarySetup> load(const ScanPtr& current) override
    {
        // Copied again on each load, so a test edits only gateway->setup.locations and both
        // controllers see the change. Locations written straight into this fake's own setup are
        // overwritten here.
        setup.locations = folders_->setup.locations;
        return FakeLibraryGateway::load(current);
    }

private:
    // Shared with the fixture, not a snapshot: grants added or removed after construction show up
    // in the next load.
    std::shared_ptr<bntest::FakeBuildCacheGateway> folders_;
};

}  // namespace

// addColumn and QFETCH carry the grant list through Qt's meta-type system. The macro has to stand
// at global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(std::vector<bn::FolderGrant>)

class DesktopSettingsTest : public QObject {
    Q_OBJECT

    std::shared_ptr<bntest::FakeBuildCacheGateway> gateway;
    // Kept as the concrete fake, so that tests can hold a scan with holdScan and let it go with
    // release().
    std::shared_ptr<SharedGrantsLibraryGateway> library;
    // Built afresh by init(). Screens take a reference to it, so a screen must be gone before
    // cleanup() runs; the tests hold theirs in a local unique_ptr for that reason.
    std::unique_ptr<ProviderContainer> container;
    const std::string home = "/home/ada";

    // The page as the shell shows it: the Build caches page has loaded the
    // grants at start-up, and the library followed.
    std::unique_ptr<DesktopSettingsScreen> makeScreen()
    {
        auto screen = std::make_unique<DesktopSettingsScreen>(*container);
        screen->resize(1000, 800);
        screen->show();
        // The load starts after the page is up, so the page has to pick up the result by itself. A
        // test that needs certain grants puts them in the gateway before it calls makeScreen().
        container->notifier(buildCacheControllerProvider)->load();
        waitIdle();
        return screen;
    }
    // Events are drained before the check because a load just asked for may not have raised its
    // busy flag yet, and again afterwards so that the widgets catch up with the final state. Both
    // controllers must be idle together, since the library's load follows the build caches' one.
    void waitIdle()
    {
        bntest::drainEvents(5);
        QTRY_VERIFY(!container->read(buildCacheControllerProvider)->busy
                    && !container->read(desktopLibraryControllerProvider)->busy);
        bntest::drainEvents(5);
    }
    QString subtitle(const DesktopSettingsScreen& screen) const
    {
        return screen.savedAccessRow()->subtitleLabel()->text();
    }
    SavedFoldersSheet* openSheet(DesktopSettingsScreen& screen)
    {
        QTest::mouseClick(screen.savedAccessRow(), Qt::LeftButton);
        // QTRY_VERIFY contains a plain return, which would not compile in a method that returns a
        // pointer; the lambda takes that return instead. On a timeout the test is marked failed,
        // and the pointer handed back may be null.
        [&] { QTRY_VERIFY(screen.savedFoldersSheet() && screen.savedFoldersSheet()->isVisible()); }();
        return screen.savedFoldersSheet();
    }

private Q_SLOTS:
    void initTestCase() { AppTheme::build().apply(*qApp); }
    void init()
    {
        gateway = std::make_shared<bntest::FakeBuildCacheGateway>();
        library = std::make_shared<SharedGrantsLibraryGateway>(gateway);
        library->walk = bntest::libraryScan({});
        // One fake stands behind both the plain and the permanent provider of each gateway.
        // Whichever of the two a controller reads, its calls and grants end up in the same object
        // the test inspects.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            buildCacheGatewayProvider.overrideWithValue(gateway),
            permanentBuildCacheGatewayProvider.overrideWithValue(gateway),
            desktopLibraryGatewayProvider.overrideWithValue(library),
            permanentDesktopLibraryGatewayProvider.overrideWithValue(library),
            folderScanRunnerProvider.overrideWithValue(std::make_shared<bntest::FakeFolderScanRunner>()),
            pathPresenceProvider.overrideWithValue(std::make_shared<bntest::FakePathPresence>()),
            storageServiceProvider.overrideWithValue(std::make_shared<bntest::CountingStorageService>()),
        });
    }
    void cleanup()
    {
        // The container goes first, so what it built on the fakes is torn down before the fixture
        // lets go of them.
        container.reset();
        library.reset();
        gateway.reset();
    }

    void pageShowsItsPanels()
    {
        auto screen = makeScreen();
        QCOMPARE(screen->savedAccessRow()->titleLabel()->text(), QStringLiteral("Saved access"));
        QCOMPARE(screen->privacyRow()->titleLabel()->text(), QStringLiteral("Files are processed on this computer"));
        QCOMPARE(screen->privacyRow()->subtitleLabel()->text(), QStringLiteral("You choose every removal."));
        // The version is spelled out here, so a release that changes it has to change this line
        // too.
        QCOMPARE(screen->versionLabel()->text(), QStringLiteral("BrightNook 0.13.0"));
        QVERIFY(screen->savedAccessRow()->isEnabled());
    }

    void subtitleCountsAvailableLocations_data()
    {
        QTest::addColumn<std::vector<FolderGrant>>("locations");
        QTest::addColumn<QString>("subtitle");
        // An empty list gives the prompt instead of a count. This differs from the last row, where
        // grants exist but none is available.
        QTest::newRow("no grant") << std::vector<FolderGrant>{} << "Choose a folder to get started.";
        QTest::newRow("one available") << std::vector<FolderGrant>{location("g1", home, "developer")}
                                       << "1 connected location";
        // g2 is marked unavailable by its last argument, so three grants count as two.
        QTest::newRow("two of three available")
            << std::vector<FolderGrant>{location("g1", home, "developer"),
                                        location("g2", "/srv/code", "projects", false),
                                        location("g3", home + "/Documents", "files")}
            << "2 connected locations";
        // Two grants, none available: the count is 0, in the plural, and the prompt for an empty
        // list must not appear.
        QTest::newRow("all unavailable") << std::vector<FolderGrant>{location("g1", home, "developer", false),
                                                                     location("g2", "/srv/code", "projects", false)}
                                         << "0 connected locations";
    }
    void subtitleCountsAvailableLocations()
    {
        QFETCH(std::vector<FolderGrant>, locations);
        QFETCH(QString, subtitle);
        // Set before makeScreen(), because the load started there is what reads it.
        gateway->setup.locations = locations;
        auto screen = makeScreen();
        // The fetched column hides the method of the same name, hence this->.
        QCOMPARE(this->subtitle(*screen), subtitle);
    }

    // A running library scan holds the grants: the row is disabled and a tap
    // (or Enter) neither reloads nor opens the sheet.
    void busyLibraryBlocksSavedAccess()
    {
        gateway->setup.locations = {location("g1", home, "files")};
        auto screen = makeScreen();
        // Must be set before scan() starts, so that the scan stays running until release().
        library->holdScan = true;
        container->notifier(desktopLibraryControllerProvider)->scan();
        QTRY_VERIFY(!screen->savedAccessRow()->isEnabled());
        // Taken once the row is disabled, so any load counted later comes from the two attempts
        // below.
        const int loads = gateway->loads;
        QTest::mouseClick(screen->savedAccessRow(), Qt::LeftButton);
        // Calls the page directly, past the disabled row, so the page's own check is tested as
        // well as the row's state.
        screen->openSavedAccess();
        bntest::drainEvents();
        QVERIFY(!screen->savedFoldersSheet());
        QCOMPARE(gateway->loads, loads);

        library->release();
        waitIdle();
        // The same row works again once the scan ends, which ties the block to the running
        // operation.
        QVERIFY(screen->savedAccessRow()->isEnabled());
        QVERIFY(openSheet(*screen));
    }

    void privacySheetTellsWhatStaysLocal()
    {
        auto screen = makeScreen();
        QTest::mouseClick(screen->privacyButton(), Qt::LeftButton);
        auto* sheet = screen->window()->findChild<InformationSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Your privacy"));
        auto* text = sheet->findChild<QLabel*>(QStringLiteral("privacy-text"));
        QVERIFY(text);
        QCOMPARE(text->text(),
                 QStringLiteral("File analysis stays on this computer. Your scan index and chosen folders are saved "
                                "locally. No file contents are uploaded to BrightNook.\n\nMove to Trash supports "
                                "session Undo. Permanent deletion cannot be undone. Last-opened history may be "
                                "unavailable."));
        sheet->gotItButton()->click();
        // findChild also finds hidden widgets, so this passes once the sheet has left the window's
        // object tree, not merely closed.
        QTRY_VERIFY(!screen->window()->findChild<InformationSheet*>());
    }

    // "Saved access" reloads the grants before it lists them; removing and
    // adding through the sheet reach the host, and the count follows.
    void savedFoldersSheetChangesReachTheHostAndTheCount()
    {
        gateway->setup.locations = {location("g1", home, "developer")};
        auto screen = makeScreen();
        QCOMPARE(subtitle(*screen), QStringLiteral("1 connected location"));
        // Granted elsewhere since the last load: the sheet must show it.
        gateway->setup.locations.push_back(location("g2", "/srv/code", "projects"));
        const int loads = gateway->loads;

        SavedFoldersSheet* sheet = openSheet(*screen);
        // openSheet() returns with the sheet visible, so a higher count here means the reload was
        // asked for by then.
        QVERIFY(gateway->loads > loads);
        QVERIFY(sheet->findChild<ListRow*>(QStringLiteral("location-g1")));
        QVERIFY(sheet->findChild<ListRow*>(QStringLiteral("location-g2")));
        QVERIFY(sheet->button(QStringLiteral("add-folder")));  // the library's own folders are offered
        // The page behind the open sheet follows the same reload: g1 and g2 make two.
        QTRY_COMPARE(subtitle(*screen), QStringLiteral("2 connected locations"));

        sheet->findChild<QToolButton*>(QStringLiteral("remove-g2"))->click();
        sheet->findChild<ForgetAccessDialog*>()->button(QStringLiteral("forget-confirm"))->click();
        // Confirming closes the sheet as well, which is why it is opened again before the next
        // change.
        QTRY_VERIFY(!screen->savedFoldersSheet());
        waitIdle();
        QCOMPARE(int(gateway->setup.locations.size()), 1);
        QCOMPARE(gateway->setup.locations[0].id, std::string("g1"));
        QTRY_COMPARE(subtitle(*screen), QStringLiteral("1 connected location"));

        // Prepares the fake's answer to the coming grant request, so it has to be set before the
        // button is clicked.
        gateway->grantAnswer = std::optional<FolderGrant>(location("g3", "/srv/app", "projects"));
        sheet = openSheet(*screen);
        sheet->button(QStringLiteral("add-project-folder"))->click();
        QTRY_COMPARE(int(gateway->grants.size()), 1);
        waitIdle();
        // g1 stayed and g3 was added, so the count is two again.
        QTRY_COMPARE(subtitle(*screen), QStringLiteral("2 connected locations"));
        QVERIFY(!Snackbar::current(screen->window()));  // nothing went wrong
    }

    // A removal refused because another operation started meanwhile is said,
    // not dropped in silence.
    void refusedChangeIsReported()
    {
        gateway->setup.locations = {location("g1", home, "developer"), location("g2", "/srv/code", "projects")};
        auto screen = makeScreen();
        SavedFoldersSheet* sheet = openSheet(*screen);
        // The library's own load after the build caches' one ends first, so
        // the scan below really starts.
        waitIdle();
        // The sheet has to be open before this scan starts, because a busy library disables the
        // row that opens it.
        library->holdScan = true;
        container->notifier(desktopLibraryControllerProvider)->scan();
        QTRY_VERIFY(container->read(desktopLibraryControllerProvider)->busy);
        sheet->findChild<QToolButton*>(QStringLiteral("remove-g2"))->click();
        sheet->findChild<ForgetAccessDialog*>()->button(QStringLiteral("forget-confirm"))->click();
        QTRY_VERIFY(Snackbar::current(screen->window()));
        QCOMPARE(Snackbar::current(screen->window())->text(),
                 QStringLiteral("Another operation is running. Try again when it finishes."));
        // The refused removal left both grants with the host.
        QCOMPARE(int(gateway->setup.locations.size()), 2);
        // Lets the held scan finish, so that the container is not torn down in the middle of an
        // operation.
        library->release();
        waitIdle();
    }
};

QTEST_MAIN(DesktopSettingsTest)
#include "tst_desktop_settings.moc"
