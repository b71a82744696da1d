/*
 * Gathers recovery problems under a mutex and words them anew at each request. Problems stay in
 * the order added and are not removed, so the text can change from one problem's sentence to a
 * count when more arrive.
 */
#include "host/src/bridge/RecoveryNotice.h"

#include <QString>

namespace bnhost {

namespace {

// Names and paths as the user reads them: bytes that are no UTF-8 shown as
// replacement characters.
std::string shown(const std::string& bytes)
{
    // The result is valid UTF-8 but may be longer than the input: a lone byte FF becomes U+FFFD,
    // which takes three bytes.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

std::string quoted(const std::string& name) { return "\"" + shown(name) + "\""; }

}  // namespace

void RecoveryNotice::add(const std::vector<RecoveryProblem>& problems)
{
    // One lock covers the whole batch, so a reader sees all of a report's problems or none.
    const std::lock_guard lock(mutex_);
    problems_.insert(problems_.end(), problems.begin(), problems.end());
}

std::optional<std::string> RecoveryNotice::text() const
{
    const std::lock_guard lock(mutex_);
    if (problems_.empty())
        return std::nullopt;
    if (problems_.size() == 1)
        return sentenceOf(problems_.front());
    const RecoveryProblem& first = problems_.front();
    std::string firstOne;
    // Tested first, because an unreadable record is named by its own path and not by an item.
    if (first.kind == RecoveryProblem::Kind::unreadable)
        firstOne = "the first is an unreadable record, set aside at " + shown(first.record);
    else if (first.where.empty())
        firstOne = "the first concerns " + quoted(first.item);
    else
        firstOne = "the first concerns " + quoted(first.item) + " at " + shown(first.where);
    return std::to_string(problems_.size()) + " removals of an earlier run need your attention; " + firstOne
           + ", and the log lists them all.";
}

// text() calls this with the lock held, so it must not take the mutex, which is not recursive.
std::string RecoveryNotice::sentenceOf(const RecoveryProblem& problem)
{
    switch (problem.kind) {
    case RecoveryProblem::Kind::unreadable:
        return "A removal record of an earlier run could not be read, so it was set aside at " + shown(problem.record)
               + ".";
    case RecoveryProblem::Kind::unsettled:
        // Without a known place the sentence says only that the item may still be set aside.
        if (problem.where.empty())
            return quoted(problem.item) +
                   " may still be set aside after an interrupted removal; BrightNook will try again at its next "
                   "start.";
        return quoted(problem.item) + " is still set aside at " + shown(problem.where)
               + " after an interrupted removal; BrightNook will try again at its next start.";
    // The one kind that goes on to the shared ending below; the others return from their case.
    case RecoveryProblem::Kind::refused:
        break;
    }
    const std::string start = "The unfinished removal of " + quoted(problem.item)
                              + " from an earlier run was not carried out because its record could not be verified; ";
    if (problem.where.empty())
        return start + "the item is no longer where the record says.";
    return start + "the item is at " + shown(problem.where) + ".";
}

}  // namespace bnhost
