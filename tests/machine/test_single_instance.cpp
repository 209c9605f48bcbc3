/*
 * Tests a guard that lets only one instance run, keyed by a name and a lock folder. `acquire`
 * answers Acquired, HeldElsewhere or Unavailable. A holder frees the guard by `release`, which
 * deletes the lock file, or by being destroyed. On Unix a forked child holds the guard and reports
 * through a pipe; after the child is killed the lock file is still there but a new acquire
 * succeeds. Holding therefore depends on a live holder, not on whether the file exists.
 * `startAsSingleInstance` refuses to start, with one plain message, only when another instance
 * holds the guard.
 */
#include "editions/machine/SingleInstance.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using editions::machine::SingleInstanceGuard;
using Result = SingleInstanceGuard::Result;

namespace {

const QString kName = QStringLiteral("Kelvasi");

class SingleInstance : public ::testing::Test {
protected:
    // Each test gets a fresh empty folder, so no lock file is carried over from an earlier test.
    QTemporaryDir folder;
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(SingleInstance, SecondAcquisitionIsRefusedWhileHeldAndSucceedsAfterRelease) {
    SingleInstanceGuard first(kName, folder.path());
    SingleInstanceGuard second(kName, folder.path());
    ASSERT_EQ(first.acquire(), Result::Acquired);
    // A second guard object in the same process is refused too, so the lock belongs to a guard
    // object and not to the process.
    EXPECT_EQ(second.acquire(), Result::HeldElsewhere);
    EXPECT_FALSE(second.held());

    first.release();
    EXPECT_FALSE(QFile::exists(first.lockFilePath()));
    EXPECT_EQ(second.acquire(), Result::Acquired);
    // After the release the roles swap, and the first guard is now the one refused.
    EXPECT_EQ(first.acquire(), Result::HeldElsewhere);
}

// Leaving the inner scope destroys the owner without calling `release`.
TEST_F(SingleInstance, GuardIsFreedWhenItsOwnerEnds) {
    {
        SingleInstanceGuard owner(kName, folder.path());
        ASSERT_EQ(owner.acquire(), Result::Acquired);
    }
    SingleInstanceGuard next(kName, folder.path());
    EXPECT_EQ(next.acquire(), Result::Acquired);
}

#ifdef Q_OS_UNIX
// Another process holds the guard until it is killed without any clean-up,
// as a crashed or powered-off instance would leave it.
TEST_F(SingleInstance, LiveHolderInAnotherProcessKeepsItAndItsCrashFreesIt) {
    // The pipe makes the parent wait until the child has tried to acquire. Without it, the
    // parent's acquire could run before the child holds anything.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child never leaves this branch; it pauses until killed, so it keeps the guard and never
    // reaches the test's own checks or clean-up.
    if (holder == 0) {
        SingleInstanceGuard guard(kName, folder.path());
        const char state = guard.acquire() == Result::Acquired ? 'y' : 'n';
        (void)!::write(ready[1], &state, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(state, 'y');

    SingleInstanceGuard starting(kName, folder.path());
    EXPECT_EQ(starting.acquire(), Result::HeldElsewhere);

    ::kill(holder, SIGKILL);
    // Reaping the child makes sure the process has ended before the lock is tried again.
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ASSERT_TRUE(QFile::exists(starting.lockFilePath())); // left behind by the crash
    EXPECT_EQ(starting.acquire(), Result::Acquired);
}
#endif

TEST_F(SingleInstance, GuardThatCannotBeMadeIsUnavailable) {
    // The lock folder does not exist, so no lock file can be created there.
    SingleInstanceGuard guard(kName, folder.filePath(QStringLiteral("no/such/folder")));
    EXPECT_EQ(guard.acquire(), Result::Unavailable);
}

TEST_F(SingleInstance, StartIsRefusedWithTheMessageOnlyWhenAnotherInstanceHoldsTheGuard) {
    // `otherHolds` makes a second guard in the real folder take the lock first; `folder` is where
    // the tested guard looks; `runs` is the answer expected from `startAsSingleInstance`.
    struct Case {
        const char* what;
        bool otherHolds;
        QString folder;
        bool runs;
    };
    const QString missing = folder.filePath(QStringLiteral("missing"));
    // In the third case the guard is Unavailable, and the program still starts as if it were the
    // only instance.
    const std::vector<Case> cases = {
        {"guard free", false, folder.path(), true},
        {"guard held by another instance", true, folder.path(), false},
        {"guard cannot be made: runs as the only one", false, missing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        // The other guard is made anew in each case and destroyed at the end of the iteration, so
        // a lock it takes never reaches the next case.
        SingleInstanceGuard other(kName, folder.path());
        if (c.otherHolds) {
            ASSERT_EQ(other.acquire(), Result::Acquired);
        }
        SingleInstanceGuard guard(kName, c.folder);
        EXPECT_EQ(editions::machine::startAsSingleInstance(guard, dialogs), c.runs);
        if (c.runs) {
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            // A refusal shows exactly one message, with this fixed text, marked plain.
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text,
                      QStringLiteral("Program aplikasi Kelvasi sudah berjalan. Anda tidak diperbolehkan "
                                     "menjalankan 2 aplikasi bersamaan."));
            EXPECT_TRUE(dialogs.messages[0].plain);
        }
    }
}

} // namespace
