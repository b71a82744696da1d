#pragma once
// What start-up recovery could not settle, told to the user in one English
// sentence: the app shows it with the library's load ("libraryLoad" answers
// it as "notice" for the rest of the run). One problem gets its own
// sentence; several get one that counts them and names the first, the log
// having each. Thread-safe: the worker's recovery and the search for set-
// aside items add to it while requests read it.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/src/folders/RemovalRecovery.h"

namespace bnhost {

class RecoveryNotice {
public:
    void add(const std::vector<RecoveryProblem>& problems);
    // nullopt while there is nothing to tell.
    std::optional<std::string> text() const;

    // The sentence for one problem.
    static std::string sentenceOf(const RecoveryProblem& problem);

private:
    mutable std::mutex mutex_;
    std::vector<RecoveryProblem> problems_;
};

}  // namespace bnhost
