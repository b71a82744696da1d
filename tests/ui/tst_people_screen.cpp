// The people screen over the simulated host with a fake face analyzer: the
// reference photo picker, the face sheet, a search with matches by score,
// a protected match, the tick and the removal with its extra sentence, and
// closing the screen while an analysis is still open.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/core/platform/PlatformProvider.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/cleanup/presentation/RemovalConfirmation.h"
#include "app/features/people/presentation/PeopleScreen.h"
#include "app/features/people/presentation/PhotoPicker.h"
#include "app/features/people/presentation/PhotoThumb.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalDataController.h"
#include "app/services/LocalDataProviders.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

using namespace bn;

namespace {

using Faces = std::vector<DetectedFace>;

// The crop is a real JPEG so that the face sheet has a picture it can decode, and the same grey
// square serves for each face: only the embedding tells them apart.
DetectedFace face(std::vector<double> embedding)
{
    QImage crop(16, 16, QImage::Format_RGB32);
    crop.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    crop.save(&buffer, "JPG");
    return {jpeg, std::move(embedding)};
}

// Faces by the photo's exact bytes (small PNGs travel unchanged); held
// requests wait for the test.
class FakeAnalyzer final : public FaceAnalyzer {
public:
    // An image not in the map yields an empty list, that is a photo without faces and not an
    // error. Photos with identical bytes would share one entry, so each photo within a test gets
    // its own colour.
    QHash<QByteArray, Faces> answers;
    bool hold = false;
    std::vector<Promise<Faces>> held;
    bool closed = false;

    // Closed is tested before hold, so that a request made after close fails at once instead of
    // waiting in held for a completion that would not come.
    Future<Faces> detect(QByteArray image) override
    {
        Promise<Faces> promise;
        if (closed)
            promise.complete(Error::io(kFaceReviewClosed));
        else if (hold)
            held.push_back(promise);
        else
            promise.complete(answers.value(image));
        return promise.future();
    }
    void close() override
    {
        // Set before the promises complete: a reaction that calls detect again then gets the
        // error, and does not append to held while the loop walks over it.
        closed = true;
        for (auto& promise : held)
            promise.complete(Error::io(kFaceReviewClosed));
        held.clear();
    }
};

// A simulated phone with its app container. Photos must be added before start, because the one
// scan runs there. Members are destroyed in reverse order, so the container goes before the host
// and the messenger, and the directory with the photos goes last.
struct Phone {
    QTemporaryDir dir;
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::unique_ptr<phonesim::SimulatedPhoneHost> host;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<FakeAnalyzer> analyzer = std::make_shared<FakeAnalyzer>();

    // A plain photo of one colour whose faces the fake analyzer reports.
    void photo(const QString& name, QColor colour, qint64 date, Faces faces)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.path() + u'/' + name;
        QVERIFY(phonesim::writePhoto(path, image, "PNG", QDateTime::fromSecsSinceEpoch(date)));
        // The key is read back from the written file and not encoded a second time, because the
        // analyzer is asked with the bytes of the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        analyzer->answers.insert(file.readAll(), std::move(faces));
    }
    void start()
    {
        host = std::make_unique<phonesim::SimulatedPhoneHost>(messenger,
                                                              phonesim::PhoneHostOptions{.mediaDir = dir.path()});
        container = std::make_unique<ProviderContainer>(
            std::vector<Override>{binaryMessengerProvider.overrideWithValue(messenger),
                                  targetPlatformProvider.overrideWithValue(TargetPlatform::Android),
                                  faceAnalyzerProvider.overrideWith([this](Ref& ref) {
                                      // Captures its own copy of the pointer: when the container
                                      // is destroyed with the phone, the analyzer member is
                                      // already gone.
                                      ref.onDispose([analyzer = analyzer] { analyzer->close(); });
                                      return std::static_pointer_cast<FaceAnalyzer>(analyzer);
                                  })});
        const Future<void> scan = container->notifier(scanControllerProvider)->start();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isReady(), 20000);
        QCOMPARE(container->read(scanControllerProvider)->status, ScanStatus::Complete);
    }
};

// A unit vector along the first axis, so the cosine with another embedding is that embedding's
// first number divided by its length. For {3, 4, 0, 0, 0} that is 3 / 5 = 0.6.
const std::vector<double> kReference{1, 0, 0, 0, 0};

PhotoPicker* pickerOf(QWidget& window)
{
    PhotoPicker* picker = nullptr;
    // The lambda takes the plain return inside QTRY_VERIFY, which would not compile in a function
    // that returns a pointer. A timeout therefore yields null.
    [&] { QTRY_VERIFY((picker = window.findChild<PhotoPicker*>()) != nullptr); }();
    return picker;
}

// Clicks the first tile of that name at its centre, in viewport coordinates, so the tile has to be
// in sight without scrolling.
void tapTile(PhotoPicker* picker, const QString& name)
{
    for (int row = 0; row < picker->tiles()->rowCount(); ++row)
        if (picker->tiles()->item(row).name == name) {
            const QModelIndex index = picker->tiles()->index(row);
            QTest::mouseClick(picker->grid()->viewport(), Qt::LeftButton, {},
                              picker->grid()->visualRect(index).center());
            return;
        }
    QFAIL("no such tile");
}

}  // namespace

// Each test fills its own Phone with photos, runs the scan and opens the screen in a window. A
// tapped tile sends its photo to the analyzer, which looks the bytes up in its answers, and the
// chosen face's embedding becomes the reference for the search. Outcomes are read from the rows
// and labels, the search state, the analyzer and the files on disk. The window is declared after
// the phone, so it dies before the container its screen uses.
class PeopleScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesAFaceFindsMatchesAndRemovesOne()
    {
        Phone phone;
        phone.photo("group.png", Qt::red, 5000, {face({0, 1, 0, 0, 0}), face(kReference), face({0, 0, 1, 0, 0})});
        phone.photo("close.png", Qt::green, 4000, {face({12, 5, 0, 0, 0})});  // 12/13
        phone.photo("fair.png", Qt::blue, 3000, {face({3, 4, 0, 0, 0})});     // 0.6
        // The squares 81 + 289 + 25 + 4 + 1 add up to 400, so the length is 20 and the score 9 /
        // 20. The photo is listed below, so a score of 0.45 still counts as a match.
        phone.photo("kept.png", Qt::yellow, 2000, {face({9, 17, 5, 2, 1})});  // 0.45 exactly
        phone.photo("nobody.png", Qt::cyan, 1000, {});
        phone.start();
        phone.container->notifier(localDataProvider)->protect({QStringLiteral("sim:kept.png")});
        QWidget window;
        window.resize(412, 892);
        phone.container->attachTo(&window);
        auto* screen = new PeopleScreen(*phone.container, &window);
        screen->resize(window.size());
        window.show();
        QCOMPARE(screen->infoButton()->toolTip(), QStringLiteral("About face matching"));
        QCOMPARE(screen->chooseButton()->text(), QStringLiteral("Choose a photo"));
        QVERIFY(!screen->findButton()->isVisible());

        // The picker: the images newest first, each announced as "Choose <name>".
        QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
        PhotoPicker* picker = pickerOf(window);
        QVERIFY(picker);
        QCOMPARE(picker->tiles()->rowCount(), 5);
        QCOMPARE(picker->tiles()->index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Choose group.png"));
        QCOMPARE(picker->tiles()->item(4).name, QStringLiteral("nobody.png"));
        tapTile(picker, QStringLiteral("group.png"));

        // Three faces: the sheet offers three; the second is the reference.
        InformationSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = window.findChild<InformationSheet*>()) != nullptr);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Choose a face"));
        // findChildren lists the thumbs in child order, so index 1 is taken as the second face;
        // the embedding check below confirms it.
        const auto faces = sheet->findChildren<PhotoThumb*>();
        QCOMPARE(faces.size(), 3);
        QTest::mouseClick(faces[1], Qt::LeftButton);
        QTRY_VERIFY(screen->search().state()->selectedFace.has_value());
        QCOMPARE(screen->search().state()->selectedFace->embedding, kReference);
        QTRY_VERIFY(screen->findButton()->isVisible());
        QCOMPARE(screen->chooseButton()->text(), QStringLiteral("Change person"));

        // The search: matches by score; the protected one shows but cannot be ticked.
        QTest::mouseClick(screen->findButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->search().state()->searching);
        QCOMPARE(screen->messageLabel()->text(), QStringLiteral("Review each photo before selecting."));
        QCOMPARE(screen->matchRows()->rowCount(), 4);  // the group photo matches itself
        QStringList titles;
        for (const CardRow& row : screen->matchRows()->rows())
            titles << row.title;
        // The scores are 1, about 0.923, 0.6 and 0.45. The group photo comes first through its one
        // matching face, although its other two score 0.
        QCOMPARE(titles, (QStringList{"group.png", "close.png", "fair.png", "kept.png"}));
        QCOMPARE(screen->matchRows()->row(3).lines, QStringList{"Protected"});
        QVERIFY(!screen->matchRows()->row(3).checkable);
        QCOMPARE(screen->matchRows()->row(1).lines, QStringList{"Possible match"});
        QVERIFY(screen->matchRows()->row(1).checked == false);
        // Each match shows its photo; a click on it opens the preview, not the tick.
        QStringList previewed;
        screen->setPreviewOpener([&previewed](const MediaItem& item) { previewed << item.name; });
        CardPictures* pictures = screen->matchList()->cardDelegate()->pictures();
        // Pictures may arrive after the rows, so wait until this one is kept before asking for it.
        QTRY_VERIFY(pictures->isKept(screen->matchRows()->row(1).picture));
        QVERIFY(!pictures->picture(screen->matchRows()->row(1).picture).isNull());
        CardListView* list = screen->matchList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->cardDelegate()->pictureRect(list->rowRect(1)).center());
        QCOMPARE(previewed, QStringList{"close.png"});
        QVERIFY(screen->search().state()->selected.isEmpty());

        // Tick one and remove it: the dialog carries the sentence about whole photos.
        screen->matchRows()->setData(screen->matchRows()->index(1), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(screen->reviewButton()->isVisible());
        QCOMPARE(screen->reviewButton()->text(), QStringLiteral("Review 1 selected"));
        QTest::mouseClick(screen->reviewButton(), Qt::LeftButton);
        RemovalDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<RemovalDialog*>()) != nullptr);
        QVERIFY(dialog->textLabel()->text().startsWith(kWholePhotoRemoval));
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(QFileInfo::exists(phone.dir.path() + "/.phone-sim-trash/close.png"));
        // The removal keeps the lineage: the photo leaves the matches, nothing resets.
        QTRY_COMPARE(screen->matchRows()->rowCount(), 3);
        QVERIFY(!screen->reviewButton()->isVisible());
        QCOMPARE(screen->messageLabel()->text(), QStringLiteral("Review each photo before selecting."));
    }

    void closingWhileAnalysingDoesNotHang()
    {
        Phone phone;
        phone.photo("one.png", Qt::red, 1000, {face(kReference)});
        phone.start();
        // Switched on after the scan, so that the request made by tapping the tile stays open.
        phone.analyzer->hold = true;
        QWidget window;
        window.resize(412, 892);
        auto* screen = new PeopleScreen(*phone.container, &window);
        window.show();
        QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
        tapTile(pickerOf(window), QStringLiteral("one.png"));
        // Make sure the request is really open; deleting the screen earlier would not exercise a
        // pending analysis.
        QTRY_COMPARE(phone.analyzer->held.size(), std::size_t(1));
        QCOMPARE(screen->messageLabel()->text(), QString::fromUtf8("Finding faces\u2026"));
        QVERIFY(!screen->chooseButton()->isEnabled());
        // Deleted by hand, which also takes it out of the window's children, so the window does
        // not delete it again. The request that is still pending must not reach back into it.
        delete screen;
        // Nothing watches the analyzer now: it was closed, and the open request failed.
        QTRY_VERIFY(phone.analyzer->closed);
        QVERIFY(phone.analyzer->held.empty());
    }
};

QTEST_MAIN(PeopleScreenTest)
#include "tst_people_screen.moc"
