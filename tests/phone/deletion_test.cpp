// Photo deletion: the guard every deletion passes, and the scan controller's
// deletion against the simulated host (its trash folder, its confirmation,
// scripted answers) and a generated folder.
#include <QDir>
#include <QFileInfo>

#include "app/features/photo_scan/application/DeletionGuard.h"
#include "app/features/photo_scan/domain/DeletionTally.h"
#include "app/services/LocalDataController.h"
#include "tests/phone/media_builders.h"
#include "tests/phone/scan_fixture.h"

namespace {

using bn::CleanupCategory;
using bn::ScanStatus;
using phonesim::Fault;

// ---- The guard, over a result of 600 deletable photos, one read-only and one protected.

struct GuardCase {
    // One selection and the state it is judged in. The uris come from a function, so each row
    // builds its own list when it is checked. The last field has no default, so every row spells
    // out the verdict.
    const char* name;
    std::function<QStringList()> uris;
    bool busy = false;
    bool loaded = true;
    bool allowed;
};

QString uriOf(int i) { return QStringLiteral("m:%1").arg(i); }
QStringList firstUris(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << uriOf(i);
    return out;
}

TEST(DeletionGuardTest, RefusesWhatItCannotVouchFor)
{
    bn::MediaItems items;
    // There are more deletable photos than the limit allows, so the row with 501 fails on its
    // count and not because a uri is missing from the result.
    for (int i = 0; i < 600; ++i)
        items.push_back(bntest::photoItem(uriOf(i)));
    items.push_back(
        bntest::with(bntest::photoItem(QStringLiteral("m:readonly")), [](auto& i) { i.canDelete = false; }));
    // This photo is deletable in itself; what bars it is its id in the protected set below.
    items.push_back(bntest::photoItem(QStringLiteral("m:protected")));
    bn::ScanState scan;
    scan.status = ScanStatus::Complete;
    scan.result = bn::ScanResult::make({.items = items});
    bn::LocalData local;
    local.protectedIds = bn::IdSet({QStringLiteral("m:protected")});

    // The limit is inclusive: 500 pass and 501 do not. Most refusals take three good photos and
    // add one bad entry, which shows that a single bad uri refuses the whole selection instead of
    // being filtered out. Each lambda returns its list by value, so the reference that the stream
    // operator yields is copied before the temporary list ends.
    const GuardCase cases[] = {
        {"500 deletable", [] { return firstUris(500); }, false, true, true},
        {"501 deletable", [] { return firstUris(501); }, false, true, false},
        {"empty", [] { return QStringList(); }, false, true, false},
        {"one protected", [] { return firstUris(3) << QStringLiteral("m:protected"); }, false, true, false},
        {"one not in the result", [] { return firstUris(3) << QStringLiteral("m:gone"); }, false, true, false},
        {"one read-only", [] { return firstUris(3) << QStringLiteral("m:readonly"); }, false, true, false},
        {"a repeated uri", [] { return firstUris(3) << uriOf(0); }, false, true, false},
        {"while deleting", [] { return firstUris(3); }, true, true, false},
        {"local data not loaded", [] { return firstUris(3); }, false, false, false},
    };
    for (const GuardCase& c : cases) {
        // The state and the local data are copied for each row, so a busy or unloaded row does not
        // affect the next one.
        bn::ScanState s = scan;
        if (c.busy)
            s.status = ScanStatus::Deleting;
        bn::LocalData l = local;
        l.loaded = c.loaded;
        EXPECT_EQ(bn::isDeletableSelection(s, l, c.uris()), c.allowed) << c.name;
    }
    bn::ScanState none = scan;
    none.result = nullptr;
    EXPECT_FALSE(bn::isDeletableSelection(none, local, firstUris(1)));
}

TEST(DeletionTallyTest, CountsOnlyRequestedRemovalsNeitherFailedNorUnverified)
{
    bn::DeletionOutcome answer;
    answer.removed = {"a", "b", "c", "a", "x"};  // a repeated, x never asked for
    answer.failed = {"c", "y"};
    answer.unverified = {"b", "c"};
    // Of the four requested, a counts as removed once despite its repeat. b is listed as removed
    // but also as unverified, so it is unverified; c is in all three lists and failure wins. d has
    // no answer and appears nowhere, and the unrequested x and y are dropped. The set of gone uris
    // is wider than the confirmed removals: it holds b and c too.
    const auto tally = bn::tallyDeletion(answer, {"a", "b", "c", "d"});
    EXPECT_EQ(tally.confirmed.removed, QStringList{"a"});
    EXPECT_EQ(tally.confirmed.failed, QStringList{"c"});
    EXPECT_EQ(tally.confirmed.unverified, QStringList{"b"});
    EXPECT_EQ(tally.gone, (QSet<QString>{"a", "b", "c"}));
}

// ---- The controller's deletion.

class DeletionTest : public bntest::ScanFixture {
protected:
    // a with two copies (c oldest), d with one copy, and e.
    void scanned(phonesim::PhoneHostOptions options = {})
    {
        // The last argument is the file's time, which sets the order in a group of copies: c at
        // 1000, a at 2000, b at 3000.
        photo(QStringLiteral("a.png"), 1, 0, 2000);
        copy(QStringLiteral("a.png"), QStringLiteral("b.png"), 3000);
        copy(QStringLiteral("a.png"), QStringLiteral("c.png"), 1000);
        photo(QStringLiteral("d.png"), 4, 0, 2000);
        copy(QStringLiteral("d.png"), QStringLiteral("dd.png"), 2500);
        photo(QStringLiteral("e.png"), 7, 0, 2000);
        host(std::move(options));
        run(scan()->start());
        // A fatal assertion in a helper leaves the helper alone; the calling test would go on with
        // a scan that is not complete.
        ASSERT_EQ(state()->status, ScanStatus::Complete);
    }
    bn::DeletionReply remove(const QStringList& uris)
    {
        // Waits for the deletion to finish. A failed future is reported as a test failure and
        // replaced by an empty reply, so callers can go on without reading a missing value.
        auto reply = bntest::await(scan()->deleteItems(uris));
        EXPECT_TRUE(reply.ok());
        return reply.ok() ? reply.value() : bn::DeletionReply{};
    }
    // Read afresh on each call, so the totals reflect the deletions so far.
    bn::CleanupProgress totals() { return container().read(bn::localDataProvider)->cleanup; }
    QStringList resultUris() { return uris(state()->result->items()); }
    bool inTrash(const QString& name) { return QFileInfo::exists(media() + "/.phone-sim-trash/" + name); }
    qint64 sizeOf(const QString& name) { return QFileInfo(media() + u'/' + name).size(); }
};

TEST_F(DeletionTest, MovesConfirmedFilesAndRecordsThem)
{
    scanned();
    run(scan()->analyze(CleanupCategory::Duplicates));
    const auto before = state()->result;
    // The sizes have to be taken now, because the deletion moves the files out of the media
    // folder.
    const qint64 bytes = sizeOf("c.png") + sizeOf("dd.png");
    // These are one copy from each of the two duplicate groups: c.png from the group of three,
    // dd.png from the pair.
    const auto reply = remove({"sim:c.png", "sim:dd.png"});

    ASSERT_TRUE(reply.outcome);
    EXPECT_FALSE(reply.refused);
    EXPECT_EQ(reply.outcome->removed, (QStringList{"sim:c.png", "sim:dd.png"}));
    EXPECT_TRUE(inTrash("c.png") && inTrash("dd.png"));
    EXPECT_FALSE(QFileInfo::exists(media() + "/c.png"));
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    // The reply and the published state must tell the same story, since a screen may read either.
    EXPECT_EQ(state()->deletion, reply.outcome);
    EXPECT_FALSE(state()->message);
    EXPECT_EQ(resultUris(), (QStringList{"sim:a.png", "sim:b.png", "sim:d.png", "sim:e.png"}));
    // The result is new (screens clear their selection) but keeps its lineage.
    EXPECT_NE(state()->result, before);
    EXPECT_EQ(state()->result->lineage(), before->lineage());
    // a's group keeps its two other copies; d's group is left with one and goes.
    ASSERT_EQ(state()->result->duplicates().size(), 1u);
    EXPECT_EQ(uris(state()->result->duplicates()[0]), (QStringList{"sim:a.png", "sim:b.png"}));
    EXPECT_EQ(totals().removedItems, 2);
    EXPECT_EQ(totals().removedBytes, bytes);
    // The simulated phone moves files to a trash folder, yet they count as removed and not as
    // trashed.
    EXPECT_EQ(totals().trashedItems, 0);
    EXPECT_EQ(published.back()->status, ScanStatus::Complete);
    // The states are published in passing, so the deleting status is searched for in the whole
    // history; the final state alone would not show it.
    EXPECT_TRUE(std::any_of(published.begin(), published.end(),
                            [](const auto& s) { return s->status == ScanStatus::Deleting; }));
}

TEST_F(DeletionTest, RefusedSelectionAsksNothingAndPublishesNothing)
{
    scanned();
    container().notifier(bn::localDataProvider)->protect({"sim:e.png"});
    // The scan has published states of its own. Clearing them makes the emptiness below prove that
    // the refusals published nothing.
    published.clear();
    // The first selection is a protected photo; the second pairs a good photo with one the result
    // does not hold, and a.png must not be deleted on its own.
    for (const QStringList& uris : {QStringList{"sim:e.png"}, QStringList{"sim:a.png", "sim:missing.png"}}) {
        const auto reply = remove(uris);
        EXPECT_TRUE(reply.refused);
        EXPECT_FALSE(reply.outcome);
        EXPECT_FALSE(reply.message);
    }
    EXPECT_TRUE(published.empty());
    // The guard decides before the host is involved, so not even a confirmation is requested.
    EXPECT_EQ(host().callCount("delete"), 0);
}

TEST_F(DeletionTest, UnverifiedLeavesTheResultButIsNotCounted)
{
    scanned();
    // The fault is tied to one uri, so the other two files in the same request are confirmed as
    // usual.
    host().addFault({.kind = Fault::Kind::DeleteUnverified, .method = "delete", .uri = "sim:b.png"});
    const auto reply = remove({"sim:a.png", "sim:b.png", "sim:e.png"});
    ASSERT_TRUE(reply.outcome);
    EXPECT_EQ(reply.outcome->removed, (QStringList{"sim:a.png", "sim:e.png"}));
    EXPECT_EQ(reply.outcome->unverified, QStringList{"sim:b.png"});
    EXPECT_EQ(totals().removedItems, 2);
    // b.png is gone from the list although it was not confirmed, because it may no longer exist.
    // It stays out of the totals above for the same reason: 3 requested, 2 counted.
    EXPECT_EQ(resultUris(), (QStringList{"sim:c.png", "sim:d.png", "sim:dd.png"}));
    EXPECT_TRUE(state()->deletion->message().startsWith("2 files confirmed removed. 0 failed; 1 could not"));
}

TEST_F(DeletionTest, FailedUnrequestedAndRepeatedUrisAreNotCounted)
{
    scanned();
    // Both faults act on the same reply: b.png fails, and a uri nobody asked for is reported as
    // well. The outcome must name neither the extra uri nor count it.
    host().addFault({.kind = Fault::Kind::DeleteFailed, .method = "delete", .uri = "sim:b.png"});
    host().addFault({.kind = Fault::Kind::DeleteUnrequested, .method = "delete"});
    const auto reply = remove({"sim:a.png", "sim:b.png"});
    ASSERT_TRUE(reply.outcome);
    EXPECT_EQ(reply.outcome->removed, QStringList{"sim:a.png"});
    EXPECT_EQ(reply.outcome->failed, QStringList{"sim:b.png"});
    EXPECT_EQ(totals().removedItems, 1);
    EXPECT_TRUE(resultUris().contains("sim:b.png"));  // still there, so still listed
    EXPECT_TRUE(QFileInfo::exists(media() + "/b.png"));

    host().addFault({.kind = Fault::Kind::DeleteRepeated, .method = "delete"});
    // The reply repeats the uri, but the outcome lists it once and the total goes from 1 to 2, not
    // to 3.
    const auto repeated = remove({"sim:c.png"});
    EXPECT_EQ(repeated.outcome->removed, QStringList{"sim:c.png"});
    EXPECT_EQ(totals().removedItems, 2);
}

TEST_F(DeletionTest, CancelledConfirmationChangesNothing)
{
    // The confirmation answers no at once, standing in for a user who dismisses the phone's
    // question.
    scanned({.confirmDelete = [](const QStringList&, std::function<void(bool)> answer) { answer(false); }});
    const auto before = state()->result;
    const auto reply = remove({"sim:a.png"});
    // A cancelled deletion still has an outcome, unlike a refused one, because the phone was
    // asked.
    ASSERT_TRUE(reply.outcome);
    EXPECT_TRUE(reply.outcome->cancelled);
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    // The result is compared by pointer: it must be the very same object, since a new one would
    // make screens clear their selection.
    EXPECT_EQ(state()->result, before);
    EXPECT_TRUE(state()->deletion->cancelled);
    EXPECT_EQ(totals().removedItems, 0);
    EXPECT_TRUE(QFileInfo::exists(media() + "/a.png"));
}

TEST_F(DeletionTest, UnknownSizesAreCountedApart)
{
    photo(QStringLiteral("a.png"), 1);
    photo(QStringLiteral("b.png"), 2);
    // The fault has to be in place before the scan, because it spoils the numbers in the page
    // replies the scan reads.
    host().addFault({.kind = Fault::Kind::NegativeNumbers, .method = "page"});
    run(scan()->start());
    // A negative size is taken as unknown, which is the premise of the totals below.
    ASSERT_FALSE(state()->result->items()[0].sizeKnown);
    remove({"sim:a.png", "sim:b.png"});
    EXPECT_EQ(totals().removedItems, 2);
    // Both items are counted as removed and also as having no known size, and they add nothing to
    // the bytes, so the byte total is not distorted by a bogus number.
    EXPECT_EQ(totals().unknownSizeItems, 2);
    EXPECT_EQ(totals().removedBytes, 0);
}

TEST_F(DeletionTest, AccessChangeDropsWhatIsNoLongerAllowed)
{
    const QString doc = media() + QStringLiteral("/notes.txt");
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    // The options are needed to create the host, but the confirmation needs the host. The lambda
    // therefore captures this pointer by reference, and it is filled in after scanned() and before
    // the first deletion.
    phonesim::SimulatedPhoneHost* sim = nullptr;
    scanned({.confirmDelete =
                 [&sim](const QStringList&, std::function<void(bool)> answer) {
                     sim->setAccess(phonesim::AccessMode::Denied);  // withdrawn while the phone asked
                     answer(true);
                 },
             .documents = {doc}});
    sim = &host();
    run(scan()->pickDocuments());
    sim->setAccess(phonesim::AccessMode::Full);
    run(scan()->start());
    // The six photos and the picked document. The second scan must keep the document, or the check
    // after the deletion would have nothing left to find.
    ASSERT_EQ(state()->result->items().size(), 7u);
    const auto lineage = state()->result->lineage();

    remove({"sim:a.png"});
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(*state()->message, QStringLiteral("Photo access changed. Scan to refresh."));
    // With access denied, the photos leave the result although five of them were not deleted. The
    // document was picked by hand and does not depend on photo access, so it stays.
    ASSERT_EQ(state()->result->items().size(), 1u);
    EXPECT_TRUE(state()->result->items()[0].isDocument);
    EXPECT_EQ(state()->result->lineage(), lineage);
    // The deletion went ahead after the confirmation, so a.png is counted even though access was
    // withdrawn meanwhile.
    EXPECT_EQ(totals().removedItems, 1);
}

// A delete reply that fails or cannot be read keeps the scan: only the
// requested items the phone no longer offers leave it. When the phone cannot
// say what it offers either, every requested item leaves (any may be gone)
// and the result is marked stale until the next scan.
TEST_F(DeletionTest, FailedReplyKeepsTheScan)
{
    // One kind of failed reply, whether the following question about the offered items fails too,
    // and the uris that must remain.
    struct Case {
        const char* name;
        Fault fault;
        bool scopeFails;
        QStringList kept;
    };
    const QStringList allButB{"sim:a.png", "sim:c.png", "sim:d.png", "sim:dd.png", "sim:e.png"};
    // Each fault fires once, so it is used up by the deletion and the scan at the end of the round
    // runs undisturbed.
    const Case cases[] = {
        {"host error", {.kind = Fault::Kind::Error, .method = "delete", .times = 1}, false, allButB},
        {"wrong shape", {.kind = Fault::Kind::WrongShape, .method = "delete", .times = 1}, false, allButB},
        {"host error, scope unknown",
         {.kind = Fault::Kind::Error, .method = "delete", .times = 1},
         true,
         {"sim:c.png", "sim:d.png", "sim:dd.png", "sim:e.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a new container, host and messenger, with the old container
        // released before its host. The media folder is emptied so that scanned() can create the
        // same six files again and no fault or total carries over.
        states_ = {};
        container_.reset();
        host_.reset();
        messenger_ = engine::createMessenger();
        for (const QString& name : QDir(media()).entryList(QDir::Files))
            QFile::remove(media() + u'/' + name);
        scanned();
        const auto lineage = state()->result->lineage();
        // Of the two requested files, b.png is really gone and a.png is still there. That
        // difference tells the rounds apart: with the scope known only b.png leaves, with the
        // scope unknown both do.
        ASSERT_TRUE(QFile::remove(media() + QStringLiteral("/b.png")));  // gone on the phone meanwhile
        host().addFault(c.fault);
        if (c.scopeFails)
            host().addFault({.kind = Fault::Kind::Error, .method = "scope", .times = 1});
        const auto reply = remove({"sim:a.png", "sim:b.png"});
        EXPECT_FALSE(reply.refused);
        // There is no outcome to show, yet the selection was not refused either: the request was
        // sent and its answer could not be used.
        EXPECT_FALSE(reply.outcome);
        EXPECT_EQ(state()->status, ScanStatus::Error);
        EXPECT_EQ(*state()->message,
                  QStringLiteral("Deletion could not be verified. Scan again to check current files."));
        EXPECT_EQ(reply.message, state()->message);
        ASSERT_TRUE(state()->result);
        EXPECT_EQ(resultUris(), c.kept);
        EXPECT_EQ(state()->result->stale(), c.scopeFails);
        EXPECT_EQ(state()->result->lineage(), lineage);
        // Nothing is counted without a readable confirmation, not even b.png, which has in fact
        // gone.
        EXPECT_EQ(totals().removedItems, 0);
        // The failure must release the controller, or the new scan below could not start.
        EXPECT_FALSE(scan()->isBusy());
        // A new scan shows what is there and is no longer stale.
        run(scan()->start());
        // In the last round a.png comes back here: it had left the list as a precaution, while its
        // file was not touched.
        EXPECT_EQ(resultUris(), allButB);
        EXPECT_FALSE(state()->result->stale());
    }
}

// Files that left the phone before the deletion reached them fail there:
// they leave the result and the report names them, while a file that failed
// and is still there stays listed and counted as failed.
TEST_F(DeletionTest, FilesGoneBeforeTheDeletionAreNamedAndDropped)
{
    scanned();
    // The files are removed behind the controller's back after the scan, so the result still lists
    // them and the guard lets them through.
    for (const char* name : {"b.png", "dd.png"})
        ASSERT_TRUE(QFile::remove(media() + u'/' + QLatin1String(name)));
    host().addFault({.kind = Fault::Kind::DeleteFailed, .method = "delete", .uri = "sim:c.png"});
    const auto reply = remove({"sim:a.png", "sim:b.png", "sim:c.png", "sim:dd.png"});
    ASSERT_TRUE(reply.outcome);
    EXPECT_EQ(reply.outcome->removed, QStringList{"sim:a.png"});
    // Only c.png counts as failed. The host could not delete b.png and dd.png either, but those
    // are named in the message instead of being listed here.
    EXPECT_EQ(reply.outcome->failed, QStringList{"sim:c.png"});
    const QString named = QStringLiteral("2 files were no longer on the phone and have left the list: b.png, dd.png.");
    EXPECT_EQ(reply.message, named);
    EXPECT_EQ(state()->status, ScanStatus::Complete);
    EXPECT_EQ(state()->message, named);
    EXPECT_EQ(state()->deletion, reply.outcome);
    // Of the four requested, a.png was deleted and b.png and dd.png had vanished; c.png is still
    // on the phone and stays beside the untouched d.png and e.png.
    EXPECT_EQ(resultUris(), (QStringList{"sim:c.png", "sim:d.png", "sim:e.png"}));
    EXPECT_FALSE(state()->result->stale());
    EXPECT_EQ(totals().removedItems, 1);

    // One gone file alone, named alone.
    ASSERT_TRUE(QFile::remove(media() + QStringLiteral("/e.png")));
    // A single file gets its own wording in the singular, without a count or a list.
    EXPECT_EQ(remove({"sim:e.png"}).message, QStringLiteral("e.png was no longer on the phone and has left the list."));
    EXPECT_EQ(resultUris(), (QStringList{"sim:c.png", "sim:d.png"}));
}

}  // namespace
