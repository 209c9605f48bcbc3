#pragma once

#include <functional>

namespace platform {
class Connection;
}

namespace core {

// How many times in all one unit of work runs while the server keeps picking
// it as a deadlock's victim; after the last, the clerk reads the server's error.
constexpr int kDeadlockRuns = 5;
// The longest pause before the second run, in ms; it doubles for each run after.
constexpr int kDeadlockFirstPauseMs = 20;

// Waits before run `run` (2 to kDeadlockRuns) of a unit: a random time up to
// kDeadlockFirstPauseMs doubled for each run after the second, so that desks
// that met in a deadlock do not meet again at once.
void pauseBeforeRunningAgain(int run);
using DeadlockPause = std::function<void(int run)>;

// Runs `steps` in a transaction of their own on `connection` and commits it.
// When a statement fails because the server picked the transaction as a
// deadlock's victim and has rolled it back whole, the steps run again in a new
// transaction (kDeadlockRuns times at most in all, with a pause before each).
// Any other error, a lost link and whatever the COMMIT itself raises are
// thrown at once, as is the victim's error after the last run. `beforeEachRun`
// runs before each transaction begins (a setting for that transaction).
void runTransactionAgainAfterDeadlocks(platform::Connection& connection, const std::function<void()>& steps,
                                       const std::function<void()>& beforeEachRun = {},
                                       const DeadlockPause& pause = pauseBeforeRunningAgain);

// Runs one statement on its own, outside any transaction (the server commits
// it or rolls it back whole), again in the same way while it fails as a
// deadlock's victim.
void runStatementAgainAfterDeadlocks(const std::function<void()>& statement,
                                     const DeadlockPause& pause = pauseBeforeRunningAgain);

} // namespace core
