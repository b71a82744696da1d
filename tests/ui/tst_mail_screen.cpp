// The mail screen: the unavailable state the product shows, and the main
// flow against the loopback Gmail server (refresh, search, filters, paging,
// ticking, the confirmation, the move, Undo, disconnect), plus the selection
// rules over a fake Gmail API.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/mail/application/MailController.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/mail/data/GmailRestApi.h"
#include "app/features/mail/presentation/MailListModel.h"
#include "app/features/mail/presentation/MailMoveDialog.h"
#include "app/features/mail/presentation/MailScreen.h"
#include "tests/mail/mail_fakes.h"
#include "tests/support/FakeGmailServer.h"

using namespace bn;

// Drives the mail screen inside a ProviderContainer whose overrides decide where mail comes from:
// no overrides, the loopback server reached through GmailRestApi, or a fake API whose answers the
// test completes by hand. QTest calls init before each test and cleanup after it. The container
// has to be set before makeScreen or state is used, as both dereference it. Results are checked on
// the widgets and, with the loopback server, on its recorded requests and labels. The screen is a
// local of each test and so dies before the container it refers to.
class MailScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<bntest::FakeGmailServer> gmail;
    std::shared_ptr<bntest::FakeSignInPlugin> plugin;
    std::unique_ptr<ProviderContainer> container;

    // A screen whose account signs in through the fake plugin and talks to the loopback server.
    void connectToLoopback()
    {
        plugin = std::make_shared<bntest::FakeSignInPlugin>();
        // Copied into the lambda below by value, because the override can run after this function
        // has returned.
        const QUrl base = gmail->base();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            mailAccountProvider.overrideWithValue(protocol::GoogleSignInAccount{"1", "ada@example.com"}),
            googleSignInPluginProvider.overrideWithValue(plugin),
            gmailApiProvider.overrideWith([base](Ref& ref) {
                return std::shared_ptr<GmailApi>(std::make_shared<GmailRestApi>(ref.watch(gmailAuthorizationProvider),
                                                                                GmailTransportOptions{.base = base}));
            }),
        });
    }
    // Shows the screen because isVisible is true only when the widget and its parents are shown,
    // and sizes it because clickRow takes its positions from the laid out list.
    std::unique_ptr<MailScreen> makeScreen(MailScreen::Options options = {})
    {
        auto screen = std::make_unique<MailScreen>(*container, std::move(options));
        screen->resize(412, 892);
        screen->show();
        return screen;
    }
    const MailState& state() { return *container->read(mailControllerProvider); }
    // Runs the event loop until the controller is idle, which lets the loopback replies arrive. It
    // returns at once if nothing is busy, so the action before it must set busy before returning.
    // On a timeout the macro returns from this helper only, and the test goes on to its next
    // check.
    void waitIdle() { QTRY_VERIFY(!state().busy); }
    void addMail(const QString& id, const QString& subject, qint64 size)
    {
        gmail->add(bntest::FakeMail{id, subject, QStringLiteral("Ada <ada@example.com>"), size});
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // view itself. The row must be scrolled into sight, or its centre lies outside the viewport.
    void clickRow(MailScreen& screen, int row)
    {
        const QRect rect = screen.listView()->visualRect(screen.listModel()->index(row));
        QTest::mouseClick(screen.listView()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    MailMoveDialog* openDialog(MailScreen& screen)
    {
        MailMoveDialog* found = nullptr;
        // QTRY_VERIFY contains a plain return, which compiles only in a function returning void,
        // hence the lambda. Its condition looks the dialog up again on every poll and asks for
        // visibility only once one was found.
        [&] { QTRY_VERIFY((found = screen.findChild<MailMoveDialog*>()) && found->isVisible()); }();
        return found;
    }

private Q_SLOTS:
    void init() { gmail = std::make_unique<bntest::FakeGmailServer>(); }
    void cleanup()
    {
        // The container goes first, because its API may still be using the server.
        container.reset();
        gmail.reset();
    }

    void theProductShowsThatMailIsNotAvailable()
    {
        // No overrides: the configuration is the one the container gives by default, and the check
        // below pins that Gmail is off in it.
        container = std::make_unique<ProviderContainer>();
        QVERIFY(!container->read(gmailConfigurationProvider).enabled());
        int closed = 0;
        auto screen = makeScreen({.close = [&] { ++closed; }});
        QVERIFY(screen->unavailablePanel()->isVisible());
        QCOMPARE(screen->unavailablePanel()->titleLabel()->text(), QStringLiteral("Mail isn\u2019t available yet"));
        QCOMPARE(screen->unavailablePanel()->messageLabel()->text(),
                 QStringLiteral("Continue with photos and contacts."));
        QVERIFY(!screen->menuButton()->isVisible());
        QVERIFY(!screen->listView()->isVisible());
        QVERIFY(!screen->searchField()->isVisible());
        QTest::mouseClick(screen->backToCleanupButton(), Qt::LeftButton);
        QCOMPARE(closed, 1);

        QCOMPARE(screen->infoButton()->toolTip(), QStringLiteral("About Gmail cleanup"));
        QTest::mouseClick(screen->infoButton(), Qt::LeftButton);
        InformationSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = screen->findChild<InformationSheet*>()) && sheet->isVisible());
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Gmail cleanup"));
        QTest::mouseClick(sheet->gotItButton(), Qt::LeftButton);
    }

    void mailIsListedTickedMovedAndBroughtBack()
    {
        addMail("m1", "Holiday photos", 25 * 1024 * 1024);
        addMail("m2", "Quarterly report", 12 * 1024 * 1024);
        addMail("m3", "Scans", 11 * 1024 * 1024);
        connectToLoopback();
        auto screen = makeScreen();

        // Opening loads nothing.
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("0 messages"));
        QVERIFY(screen->noMailLabel()->isVisible());
        QVERIFY(screen->menuButton()->isVisible());
        QVERIFY(gmail->server.requests().empty());

        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        waitIdle();
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 messages"));
        QVERIFY(!screen->noMailLabel()->isVisible());
        QCOMPARE(screen->listModel()->rowCount(), 3);
        // 1704067200000 ms is midnight UTC on 1 January 2024. The expected text is formatted in
        // local time, as a zone west of UTC would show 31/12/2023.
        QCOMPARE(screen->listModel()->index(0).data(MailListModel::SubtitleRole).toString(),
                 QStringLiteral("Ada <ada@example.com>\n25.0 MiB · %1")
                     .arg(QDateTime::fromMSecsSinceEpoch(1704067200000).toString("d/M/yyyy")));

        clickRow(*screen, 0);
        clickRow(*screen, 2);
        QCOMPARE(screen->reviewButton()->text(), QStringLiteral("Review 2 selected"));

        // Cancel keeps the selection.
        QTest::mouseClick(screen->reviewButton(), Qt::LeftButton);
        auto* dialog = openDialog(*screen);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Move 2 to Trash?"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Wait until the cancelled dialog is gone, or the next openDialog could return it instead
        // of the new one.
        QTRY_VERIFY(!screen->findChild<MailMoveDialog*>());
        QCOMPARE(screen->selected().size(), 2);
        QVERIFY(gmail->requestsTo("/trash").empty());

        QTest::mouseClick(screen->reviewButton(), Qt::LeftButton);
        QTest::mouseClick(openDialog(*screen)->moveButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->messageLabel()->text(), QStringLiteral("2 moved to Trash."));
        QTRY_VERIFY(screen->selected().isEmpty());
        QVERIFY(!screen->reviewButton()->isVisible());
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("1 messages"));
        QVERIFY(gmail->find("m1")->labels.contains("TRASH"));
        QVERIFY(!gmail->find("m2")->labels.contains("TRASH"));
        QVERIFY(gmail->find("m3")->labels.contains("TRASH"));

        QVERIFY(screen->undoButton()->isVisible());
        QTest::mouseClick(screen->undoButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->messageLabel()->text(), QStringLiteral("2 restored."));
        waitIdle();
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 messages"));
        QVERIFY(!screen->undoButton()->isVisible());
        QVERIFY(!gmail->find("m1")->labels.contains("TRASH"));
    }

    void searchFiltersAndPagesAskGmail()
    {
        for (int i = 1; i <= 3; ++i)
            addMail(QStringLiteral("m%1").arg(i), QStringLiteral("Mail %1").arg(i), 11'000'000);
        // The first page holds m1 and m2 and names p2 as the next; page p2 holds m3 and names
        // none, which is what hides the load button after the second request.
        gmail->pages = {{QString(), {"m1", "m2"}, "p2"}, {"p2", {"m3"}, QString()}};
        connectToLoopback();
        auto screen = makeScreen();

        // These characters have meaning in a query string: unescaped, + can read as a space, &
        // ends the parameter and # starts the fragment. The text must reach the server whole,
        // including its inner spaces and the accents added next.
        QTest::keyClicks(screen->searchField(), QStringLiteral("c++ & #1 = "));
        screen->searchField()->insert(QStringLiteral("\u00e9t\u00e9"));  // keyClicks types ASCII only
        QVERIFY2(gmail->server.requests().empty(), "typing alone does nothing");
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        waitIdle();
        const auto lists = gmail->requestsTo("/messages");
        QCOMPARE(int(lists.size()), 1);
        QCOMPARE(lists[0].param("q"),
                 QStringLiteral("larger:10M -in:trash -in:spam -is:starred -in:drafts c++ & #1 = \u00e9t\u00e9"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("2 messages"));

        QVERIFY(screen->loadMoreButton()->isVisible());
        QTest::mouseClick(screen->loadMoreButton(), Qt::LeftButton);
        waitIdle();
        // Two from the first page plus one: a further page is appended and does not replace the
        // list.
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 messages"));
        QVERIFY(!screen->loadMoreButton()->isVisible());
        QCOMPARE(gmail->requestsTo("/messages").back().param("pageToken"), QStringLiteral("p2"));

        QPushButton* old = screen->filterChips().at(3);
        QCOMPARE(old->text(), QStringLiteral("Over a year old"));
        QTest::mouseClick(old, Qt::LeftButton);
        waitIdle();
        QVERIFY(old->isChecked());
        // Choosing a filter starts a load by itself, and choosing this one leaves the first chip
        // released.
        QVERIFY(!screen->filterChips().at(0)->isChecked());
        QVERIFY(gmail->requestsTo("/messages").back().param("q").startsWith("older_than:1y "));

        // A failed refresh leaves nothing and says why.
        gmail->script(gmail->kPrefix + "messages", bntest::HttpReply::json(503, "{}"));
        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        waitIdle();
        QCOMPARE(screen->messageLabel()->text(),
                 QStringLiteral("Gmail couldn\u2019t complete this request. Try again."));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("0 messages"));
        QVERIFY(screen->noMailLabel()->isVisible());
    }

    void disconnectingShowsTheUnavailableState()
    {
        connectToLoopback();
        auto screen = makeScreen();
        QMenu* menu = screen->menuButton()->menu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Disconnect Gmail"));
        menu->actions().at(0)->trigger();
        QTRY_VERIFY(screen->unavailablePanel()->isVisible());
        QVERIFY(!screen->menuButton()->isVisible());
        QCOMPARE(plugin->disconnects, 0);  // the plugin was never used in this run
    }

    void ticksStopAtOneHundredAndFollowTheList()
    {
        // Each list request leaves a promise in lists, so the test decides when a load ends and
        // can look at the screen while it is still busy.
        auto api = std::make_shared<bntest::FakeGmailApi>();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            mailAccountProvider.overrideWithValue(protocol::GoogleSignInAccount{"1", "ada@example.com"}),
            gmailApiProvider.overrideWithValue(std::shared_ptr<GmailApi>(api)),
        });
        auto screen = makeScreen();
        auto controller = container->notifier(mailControllerProvider);
        controller->load();
        std::vector<MailMessage> many;
        for (int i = 0; i < 101; ++i)
            many.push_back(bntest::mail(QStringLiteral("n%1").arg(i)));
        // The rows are ticked straight after this without running the event loop, so completing
        // the promise must fill the model at once.
        api->lists.back().promise.complete(MailPage{many, std::nullopt});

        auto* model = screen->listModel();
        // Set through the model, since rows out of sight cannot be clicked. Ticks for n0 to n99
        // are taken; the 101st, n100, is refused and the earlier ones stay.
        for (int i = 0; i < 101; ++i)
            model->setData(model->index(i), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(screen->selected().size(), 100);
        QVERIFY(!screen->selected().contains("n100"));
        QCOMPARE(screen->reviewButton()->text(), QStringLiteral("Review 100 selected"));

        // Busy: the ticks cannot change and the review waits.
        controller->load();
        QVERIFY(!(model->flags(model->index(0)) & Qt::ItemIsEnabled));
        QVERIFY(!screen->reviewButton()->isEnabled());
        // n1 was ticked before and is listed again, yet stays unticked: the load clears the
        // selection instead of keeping the ids that return.
        api->lists.back().promise.complete(MailPage{{bntest::mail("n1"), bntest::mail("n100")}, std::nullopt});

        // A fresh load lists nothing until it ends, so no tick survives it.
        QVERIFY(screen->selected().isEmpty());
        QVERIFY(!screen->reviewButton()->isVisible());
        // Row 1 is now n100, refused earlier because one hundred were ticked; with the selection
        // empty it is accepted.
        clickRow(*screen, 1);
        QCOMPARE(screen->selected(), QSet<QString>{"n100"});
        QCOMPARE(screen->reviewButton()->text(), QStringLiteral("Review 1 selected"));
        clickRow(*screen, 1);
        QVERIFY(screen->selected().isEmpty());
        QVERIFY(!screen->reviewButton()->isVisible());
    }
};

QTEST_MAIN(MailScreenTest)
#include "tst_mail_screen.moc"
