/*
 * Settles removals that an earlier run left unfinished. A worker job goes through the journal and
 * adds its problems to the notice, while a separate thread searches for set-aside items and only
 * logs its report. Each opens its own journal and grant store from the paths, so the two share no
 * such objects.
 */
#include "host/src/bridge/StartupRecovery.h"

#include <QString>
#include <vector>

#include "base/Logging.h"
#include "host/src/bridge/RecoveryNotice.h"
#include "host/src/bridge/SerialWorker.h"
#include "host/src/folders/RemovalRecovery.h"
#include "host/src/grants/GrantStore.h"

namespace bnhost {

namespace {

const char* problemWord(RecoveryProblem::Kind kind)
{
    switch (kind) {
    case RecoveryProblem::Kind::refused:
        return "set aside, not carried out";
    case RecoveryProblem::Kind::unreadable:
        return "set aside, unreadable";
    case RecoveryProblem::Kind::unsettled:
        return "left for the next start";
    }
    return "";
}

void logReport(const char* what, const RecoveryReport& report)
{
    // Each problem gets its own line, with a general phrase where the item or place is empty.
    for (const RecoveryProblem& p : report.problems)
        qCWarning(bn::lcHost).noquote() << "Removal record" << QString::fromStdString(p.record)
                                        << QStringLiteral("(%1):").arg(QLatin1String(problemWord(p.kind)))
                                        << QString::fromStdString(p.reason) << "- item"
                                        << QString::fromStdString(p.item.empty() ? "unknown" : p.item) << "at"
                                        << QString::fromStdString(p.where.empty() ? "an unknown place" : p.where);
    // Skips only the summary: problems were logged above even if all four counts are zero.
    if (report.finished + report.putBack + report.unresolved + report.setAside == 0)
        return;
    qCInfo(bn::lcHost, "%s: %d finished, %d put back, %d set aside, %d left for the next start", what, report.finished,
           report.putBack, report.setAside, report.unresolved);
}

std::vector<std::string> activeRoots(const std::optional<std::string>& home,
                                     const std::optional<std::string>& settingsPath)
{
    // A store of its own, reloaded from the settings, so no store object is shared with the
    // caller's thread.
    GrantStore store(home, settingsPath);
    store.reload();
    std::vector<std::string> roots;
    for (const ActiveGrant& grant : store.activeGrants())
        roots.push_back(grant.path);
    return roots;
}

}  // namespace

StartupRecovery::StartupRecovery(SerialWorker& worker, RecoveryNotice& notice, std::string dataHome,
                                 std::optional<std::string> home, std::optional<std::string> settingsPath)
{
    // Without an absolute data folder neither part starts, and the destructor finds no thread to
    // join.
    if (dataHome.empty() || dataHome.front() != '/')
        return;
    // The notice is captured by reference and must outlive the job. The paths are copied, because
    // the search thread below moves the originals away.
    worker.post([&notice, dataHome, home, settingsPath] {
        const RemovalJournal journal(dataHome);
        // The common case reads no grants.
        if (journal.empty())
            return;
        const RecoveryReport report = recoverRemovals(journal, activeRoots(home, settingsPath));
        logReport("Removals of an earlier run", report);
        notice.add(report.problems);
    });
    // Runs beside the worker, so a long search does not hold up the jobs queued there.
    search_ = std::thread([this, dataHome, home = std::move(home), settingsPath = std::move(settingsPath)] {
        logReport("Items set aside by an older version",
                  recoverSetAside(RemovalJournal(dataHome), activeRoots(home, settingsPath),
                                  [this] { return stop_.load(); }));
    });
}

StartupRecovery::~StartupRecovery()
{
    // Must be set before the join: the search asks for it through its callback, and otherwise the
    // join would wait for the full search.
    stop_ = true;
    if (search_.joinable())
        search_.join();
}

}  // namespace bnhost
