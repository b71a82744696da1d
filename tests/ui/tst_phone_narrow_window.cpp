// The phone window at its narrowest, 360 px, as the simulator makes it: Home,
// a category with many photos ticked and the page of marked photos never ask
// for more width than the window has, and Home's cards end inside the scroll
// area's viewport (no sideways scrolling). Also the phone's own confirmation
// before media is deleted, where Enter keeps the files.
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app/app/AppPages.h"
#include "app/core/platform/PlatformProvider.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/cleanup/presentation/CategoryScreen.h"
#include "app/features/cleanup/presentation/MarkedReviewScreen.h"
#include "app/features/dashboard/presentation/DashboardScreen.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/HostChannels.h"
#include "app/services/StorageService.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/DeleteConfirmation.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

using namespace bn;

namespace {

constexpr int kNarrow = 360;

// `extras` exact copies (all ticked by "Select extras (keep one)"), ten of
// one photo each, the host over them and a phone container with a storage
// reading.
struct Phone {
    explicit Phone(int extras)
    {
        const QString d = dir.path();
        for (int i = 0; i < extras; ++i) {
            const QString name = QStringLiteral("IMG_%1").arg(i / 10, 4, 10, QChar(u'0'));
            const QString original = d + QStringLiteral("/DCIM/Camera/") + name + QStringLiteral(".png");
            if (i % 10 == 0)
                phonesim::writePhoto(original, phonesim::patternPhoto(quint32(i + 1), {18, 16}));
            phonesim::copyPhoto(original, d + QStringLiteral("/Download/%1 (%2).png").arg(name).arg(i % 10 + 1));
        }
        host = std::make_unique<phonesim::SimulatedPhoneHost>(messenger,
                                                              phonesim::PhoneHostOptions{.mediaDir = dir.path()});
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            binaryMessengerProvider.overrideWithValue(messenger),
            targetPlatformProvider.overrideWithValue(TargetPlatform::Android),
            storageSnapshotProvider.overrideWithValue(StorageSnapshot::create(128'000'000'000, 32'000'000'000).value()),
        });
    }
    bool scan()
    {
        const Future<void> done = container->notifier(scanControllerProvider)->start();
        for (int i = 0; i < 1000 && !done.isReady(); ++i)
            QTest::qWait(10);
        return done.isReady() && container->read(scanControllerProvider)->result;
    }

    QTemporaryDir dir;
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::unique_ptr<phonesim::SimulatedPhoneHost> host;
    std::unique_ptr<ProviderContainer> container;
};

// The simulator's window: the pages in the central widget of a main window.
struct NarrowWindow {
    NarrowWindow(ProviderContainer& container, QWidget* page)
    {
        auto* root = new QWidget;
        window.setCentralWidget(root);
        stack = new PageStack(page);
        auto* layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        container.attachTo(stack);
        window.resize(kNarrow, 740);
        window.show();
    }
    // The widest minimum below `widget`, named, for a failure's message.
    static QString widest(const QWidget* widget)
    {
        const QWidget* found = nullptr;
        for (const QWidget* child : widget->findChildren<QWidget*>())
            if (child->isVisible() && (!found || child->minimumSizeHint().width() > found->minimumSizeHint().width()))
                found = child;
        if (!found)
            return QStringLiteral("nothing");
        return QStringLiteral("%1 %2 asks for %3")
            .arg(QString::fromLatin1(found->metaObject()->className()), found->objectName())
            .arg(found->minimumSizeHint().width());
    }
    bool keepsItsWidth() const
    {
        QCoreApplication::processEvents();
        return window.width() == kNarrow && window.minimumSizeHint().width() <= kNarrow
               && stack->minimumSizeHint().width() <= kNarrow
               && stack->currentWidget()->minimumSizeHint().width() <= kNarrow;
    }

    QMainWindow window;
    PageStack* stack;
};

}  // namespace

class PhoneNarrowWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::build().apply(*qApp); }

    // Home, before and after a scan: within the window, and every card ends
    // inside the visible part of the scroll area.
    void homeFitsTheWindow()
    {
        Phone phone(3);
        auto* home = new DashboardScreen(*phone.container, {}, phoneReviewRoutes(*phone.container));
        NarrowWindow w(*phone.container, home);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto* page = home->findChild<PageContent*>();  // the scroll area
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::processEvents();
            QVERIFY2(w.keepsItsWidth(), qPrintable(NarrowWindow::widest(home)));
            QVERIFY2(
                page->widget()->width() <= page->viewport()->width(),
                qPrintable(QStringLiteral("%1 wide in %2: ").arg(page->widget()->width()).arg(page->viewport()->width())
                           + NarrowWindow::widest(page->column())));
            if (round == 0)
                QVERIFY(phone.scan());
        }
    }

    // The selection bar of a category with many ticks, and the page of marked
    // photos, keep the window's width.
    void selectionKeepsTheWidth_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("18") << 18;
        QTest::newRow("500") << 500;
    }
    void selectionKeepsTheWidth()
    {
        QFETCH(int, count);
        Phone phone(count);
        QVERIFY(phone.scan());
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Duplicates);
        NarrowWindow w(*phone.container, screen);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->selectButton()->isVisible() && !phone.container->read(scanControllerProvider)->isBusy(),
            20000);  // the duplicate check runs first
        QVERIFY2(w.keepsItsWidth(), qPrintable(NarrowWindow::widest(screen)));
        screen->selectButton()->click();
        QCOMPARE(screen->selection().size(), count);
        QVERIFY(screen->clearButton()->isVisible());
        QVERIFY(screen->selectedLabel()->isVisible());
        QVERIFY(screen->selectedLabel()->text().startsWith(QStringLiteral("%1 selected").arg(count)));
        QVERIFY2(w.keepsItsWidth(), qPrintable(NarrowWindow::widest(screen)));
        // Both buttons over the list are reached within the width.
        for (QWidget* button :
             {static_cast<QWidget*>(screen->selectButton()), static_cast<QWidget*>(screen->clearButton())})
            QVERIFY(button->mapTo(screen, QPoint(button->width(), 0)).x() <= screen->width());

        auto* marked = new MarkedReviewScreen(*phone.container, screen->selection());
        pushPage(screen, marked);
        QTRY_VERIFY(marked->isVisible());
        QVERIFY2(w.keepsItsWidth(), qPrintable(NarrowWindow::widest(marked)));
    }

    // The phone's own question before it deletes: Enter and Escape keep the
    // files; only "Allow" lets the deletion go on.
    void deleteConfirmationDefaultsToCancel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << QString() << false;
        QTest::newRow("Allow") << 0 << QStringLiteral("Allow") << true;
        QTest::newRow("Cancel") << 0 << QStringLiteral("Cancel") << false;
    }
    void deleteConfirmationDefaultsToCancel()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(bool, allowed);
        QWidget parent;
        parent.show();
        std::optional<bool> answer;
        QMessageBox* box = phonesim::askToDelete(&parent, {QStringLiteral("sim:a.png"), QStringLiteral("sim:b.png")},
                                                 [&](bool allow) { answer = allow; });
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->text(), QStringLiteral("Allow BrightNook to delete 2 items?"));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        if (key) {
            QTest::keyClick(box, Qt::Key(key));
        } else {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button)
                    b->click();
        }
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, allowed);
    }
};

QTEST_MAIN(PhoneNarrowWindowTest)
#include "tst_phone_narrow_window.moc"
