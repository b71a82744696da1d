// The phone settings page over the simulated phone host: its rows in order,
// the mail row only with a Gmail configuration, the pages and the sheet the
// rows open, and the save notice with its retry.
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/core/widgets/Card.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageHeaders.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/mail/presentation/MailScreen.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"
#include "app/features/settings/presentation/SettingsScreen.h"
#include "app/services/LocalDataProviders.h"
#include "phone_screen_fixture.h"

using namespace bn;
using bntest::FlakyStore;
using bntest::PhoneScreens;

// Lets mailRow_data() hold a whole GmailConfiguration in a test column and QFETCH read it back as
// the same type. The macro has to stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(bn::GmailConfiguration)

namespace {

// The settings page as the phone's Settings destination builds it.
struct Window {
    // The container is attached to the stack before the page is shown. The factory's page must be
    // a PageStack, since the next lines use the cast result directly. screen is null if the first
    // page is of another type, which rowsInOrder() checks before anything else.
    explicit Window(ProviderContainer& container)
    {
        // The factory gets a null parent, so no other widget owns the stack and the destructor has
        // to delete it.
        stack = qobject_cast<PageStack*>(settingsPageFactory(container)(NavigationActions{}, nullptr));
        container.attachTo(stack);
        screen = qobject_cast<SettingsScreen*>(stack->top());
        stack->resize(412, 892);
        stack->show();
    }
    // Each test declares its Window after its PhoneScreens, so the widgets are destroyed here
    // while the container they read still exists.
    ~Window() { delete stack; }
    template <class T>
    T* top() const
    {
        // Null when the top page is of another type, so a test checks the result before using it.
        return qobject_cast<T*>(stack->top());
    }
    PageStack* stack = nullptr;
    // Taken once, while the stack holds its first page. It still points to that page when others
    // are pushed over it, so a test can compare it with stack->top() after going back.
    SettingsScreen* screen = nullptr;
};

QString rowTitles(const QWidget* card)
{
    QStringList titles;
    // The search goes through nested children too, so rows inside an inner layout widget count.
    // Titles are joined without a space: rows A and B would give "card: A,B", and a card without
    // rows gives "empty card".
    for (const ListRow* row : card->findChildren<ListRow*>())
        titles << row->titleLabel()->text();
    return titles.isEmpty() ? QStringLiteral("empty card") : QStringLiteral("card: ") + titles.join(QLatin1Char(','));
}

// The page column top to bottom: each widget by what it shows, each gap by its height.
QStringList pageOutline(SettingsScreen* screen)
{
    QStringList outline;
    // The layout is read rather than the child list, because its order is the order on the page
    // and because gaps are layout items, not widgets.
    QLayout* column = screen->findChild<PageContent*>()->columnLayout();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        // Null for spacers and nested layouts. A hidden widget keeps its layout item, which is why
        // the save notice is in the outline even while it is hidden.
        QWidget* widget = item->widget();
        if (!widget) {
            // Spacers without a height of their own, such as a plain stretch, are left out; a
            // fixed 24 pixel spacer becomes "gap 24".
            if (item->spacerItem() && item->sizeHint().height() > 0)
                outline << QStringLiteral("gap %1").arg(item->sizeHint().height());
        } else if (qobject_cast<LocalSaveNotice*>(widget)) {
            outline << QStringLiteral("save notice");
        } else if (auto* section = qobject_cast<SectionTitle*>(widget)) {
            outline << QStringLiteral("section: ") + section->titleLabel()->text();
        } else if (qobject_cast<Card*>(widget)) {
            outline << rowTitles(widget);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Plain labels come last and give their bare text, as the page title and the version
            // line do. A widget of no type tested here adds no entry, so a new kind of widget
            // needs its own branch to show up in the expected list.
            outline << label->text();
        }
    }
    return outline;
}

}  // namespace

// Each test makes its own PhoneScreens and then a Window on that container, so no scan, override
// or saved data passes from one test to the next. Overrides go in through the PhoneScreens
// constructor, before the page is built. Where a result arrives through the event loop, the tests
// wait with the QTRY macros, which keep that loop running.
class PhoneSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The built-in configuration is empty, so the "Access" card holds no row.
    void rowsInOrder()
    {
        PhoneScreens app;
        Window w(*app.container);
        QVERIFY(w.screen);
        // The whole column is compared at once, so a moved row, a changed gap or an extra section
        // fails here. The last entry holds the version text and has to change with it.
        const QStringList expected{
            QStringLiteral("Settings"), QStringLiteral("save notice"),
            QStringLiteral("gap 24"),   QStringLiteral("section: Your library"),
            QStringLiteral("gap 12"),   QStringLiteral("card: Recent scans"),
            QStringLiteral("gap 24"),   QStringLiteral("section: Access"),
            QStringLiteral("gap 12"),   QStringLiteral("empty card"),
            QStringLiteral("gap 24"),   QStringLiteral("card: Privacy"),
            QStringLiteral("gap 24"),   QStringLiteral("BrightNook 0.13.0"),
        };
        QCOMPARE(pageOutline(w.screen), expected);
        QVERIFY(!w.screen->mailRow());
        // isHidden() asks for the notice's own state, while isVisible() would also be false if
        // only a parent were not shown.
        QVERIFY(w.screen->saveNotice()->isHidden());
        // The mask drops the vertical flags, so only the horizontal centring is compared.
        QCOMPARE(w.screen->versionLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    void historyAndPrivacy()
    {
        PhoneScreens app;
        Window w(*app.container);
        // The scan has to come before the click on the history row: it is the one entry counted
        // below.
        QVERIFY(app.scan());
        QTest::mouseClick(w.screen->historyRow(), Qt::LeftButton);
        auto* history = w.top<ScanHistoryScreen>();
        QVERIFY(history);
        QCOMPARE(history->rows().size(), std::size_t(1));
        history->bar()->backButton()->click();
        // Going back may finish in a later turn of the event loop, so the depth is polled instead
        // of read once.
        QTRY_COMPARE(w.stack->depth(), 1);

        QTest::mouseClick(w.screen->privacyRow(), Qt::LeftButton);
        // The sheet is searched from the window because it is not a page of the stack: the depth
        // is still 1 while it is open.
        auto* sheet = w.stack->window()->findChild<InformationSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Your privacy"));
        QStringList texts;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            texts << label->text();
        // value(0) gives an empty string when no label matches. Splitting that yields one part
        // instead of three, so the size check ends the test before a missing paragraph is indexed.
        const QString body = texts.filter(QStringLiteral("stays on this device")).value(0);
        const QStringList paragraphs = body.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 3);
        QVERIFY(paragraphs[0].startsWith(QStringLiteral("Photo and contact analysis stays on this device.")));
        QVERIFY(paragraphs[1].startsWith(QStringLiteral("You choose what to remove.")));
        QVERIFY(paragraphs[2].endsWith(QStringLiteral("disconnect to revoke access.")));
        QCOMPARE(w.stack->depth(), 1);
        sheet->gotItButton()->click();
    }

    void mailRow_data()
    {
        // The column names must match the variable names in QFETCH, which looks the values up by
        // name.
        QTest::addColumn<GmailConfiguration>("configuration");
        QTest::addColumn<bool>("shown");
        QTest::newRow("built-in, empty") << GmailConfiguration{} << false;
        // The field that is not named keeps its default. This row and the next show that one id
        // without the other gives no mail row.
        QTest::newRow("client id only") << GmailConfiguration{.clientId = QStringLiteral("c")} << false;
        QTest::newRow("server id only") << GmailConfiguration{.serverClientId = QStringLiteral("s")} << false;
        QTest::newRow("both ids") << GmailConfiguration{QStringLiteral("c"), QStringLiteral("s")} << true;
    }
    void mailRow()
    {
        QFETCH(GmailConfiguration, configuration);
        QFETCH(bool, shown);
        // The override replaces the built-in configuration, so each data row sees its own ids when
        // Window builds the page.
        PhoneScreens app(phonesim::AccessMode::Full, {gmailConfigurationProvider.overrideWithValue(configuration)});
        Window w(*app.container);
        QCOMPARE(w.screen->mailRow() != nullptr, shown);
        QCOMPARE(rowTitles(w.screen->accessCard()),
                 shown ? QStringLiteral("card: Mail") : QStringLiteral("empty card"));
        // Without a mail row the test is complete, and mailRow() is null, so the steps below could
        // not run.
        if (!shown)
            return;
        QCOMPARE(w.screen->mailRow()->subtitleLabel()->text(), QStringLiteral("Gmail"));
        QTest::mouseClick(w.screen->mailRow(), Qt::LeftButton);
        auto* mail = w.top<MailScreen>();
        QVERIFY(mail);
        QCOMPARE(w.stack->depth(), 2);
        // No account is connected: the screen says so, and its button closes it.
        QTRY_VERIFY(mail->backToCleanupButton()->isVisible());
        mail->backToCleanupButton()->click();
        QTRY_COMPARE(w.stack->depth(), 1);
        // The same page object is on top again, not a newly built one.
        QCOMPARE(w.stack->top(), w.screen);
    }

    // A failed save shows at the top of the page until "Retry save" succeeds.
    void saveNoticeRetry()
    {
        // The test keeps its own shared pointer so it can switch the failure off later, while the
        // container goes on using the same store. The store starts out failing.
        auto store = std::make_shared<FlakyStore>();
        PhoneScreens app(phonesim::AccessMode::Full, {localStoreProvider.overrideWithValue(store)});
        Window w(*app.container);
        LocalSaveNotice* notice = w.screen->saveNotice();
        QVERIFY(!notice->isVisible());

        // The change leads to a save, which this store refuses. The error reaches the notice
        // through the event loop, so the next line waits for it.
        app.container->notifier(localDataProvider)->recordCleanup(1000, 1);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(!notice->textLabel()->text().isEmpty());
        QCOMPARE(notice->retryButton()->text(), QStringLiteral("Retry save"));

        // Still failing: the notice stays.
        notice->retryButton()->click();
        // Gives the second failure a turn to arrive. Waiting with QTRY_VERIFY would prove nothing
        // here, since the notice is already visible and the check would pass at once.
        QCoreApplication::processEvents();
        QVERIFY(notice->isVisible());

        store->failing = false;
        notice->retryButton()->click();
        QTRY_VERIFY(!notice->isVisible());
        // The error in the local data has to be cleared as well; a hidden notice alone would not
        // show that.
        QVERIFY(!app.container->read(localDataProvider)->error.has_value());
    }
};

// The test class is declared in this source file, so the moc output included below is what makes
// its slots known to QtTest.
QTEST_MAIN(PhoneSettingsTest)
#include "tst_phone_settings.moc"
