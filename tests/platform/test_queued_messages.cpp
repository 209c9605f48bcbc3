/*
 * Checks how platform::QueuedMessages hands message boxes to a scripted dialog recorder, whose
 * texts(), messages and answers show what was displayed. Without a hold every box appears at once.
 * Between hold() and release(), boxes that offer only Ok wait in the queue, a repeated text is
 * kept once, and showQueued() shows them in order only after the release. A question offering Yes
 * and No is asked at once even during a hold, and its answer comes from the scripted answers.
 */
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using platform::MsgKind;

namespace {

class QueuedMessagesTest : public ::testing::Test {
protected:
    testing_support::ScriptedDialogs shown;
    // Declared after shown, so the recorder it is built on already exists when it is constructed.
    platform::QueuedMessages queue{shown};
};

TEST_F(QueuedMessagesTest, WithoutAHoldEveryBoxIsShownAtOnce) {
    queue.showMessage(QStringLiteral("a"));
    EXPECT_EQ(queue.message(QStringLiteral("b"), MsgKind::Error, platform::Ok), platform::mrOk);
    EXPECT_EQ(shown.texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(QueuedMessagesTest, HeldBoxesWaitUntilTheHoldIsOverAndEachTextOnce) {
    queue.hold();
    queue.showMessage(QStringLiteral("a"));
    EXPECT_EQ(queue.message(QStringLiteral("b"), MsgKind::Error, platform::Ok), platform::mrOk);
    queue.showMessage(QStringLiteral("a"));
    queue.showQueued(); // still held
    EXPECT_TRUE(shown.messages.empty());
    queue.release();
    queue.showQueued();
    EXPECT_EQ(shown.texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(shown.messages[0].plain);
    EXPECT_EQ(shown.messages[1].kind, MsgKind::Error);
    // Showing the queue also empties it.
    EXPECT_EQ(queue.queued(), 0u);
}

TEST_F(QueuedMessagesTest, AQuestionIsAskedAtOnceEvenWhileHeld) {
    shown.answers.push_back(platform::mrNo);
    queue.hold();
    EXPECT_EQ(queue.message(QStringLiteral("lanjut?"), MsgKind::Confirmation, platform::Yes | platform::No),
              platform::mrNo);
    EXPECT_EQ(shown.texts(), QStringList{QStringLiteral("lanjut?")});
}

// Work done while a box waits (a timer firing inside it) queues its own boxes:
// they follow one after the other, never inside the open one, and the text of
// the open box is not queued again.
TEST_F(QueuedMessagesTest, BoxesQueuedWhileOneIsOpenFollowItOneAtATime) {
    shown.messageSteps.push_back([this] {
        queue.hold();
        queue.showMessage(QStringLiteral("a"));
        queue.showMessage(QStringLiteral("b"));
        queue.release();
        queue.showQueued();
    });
    queue.hold();
    queue.showMessage(QStringLiteral("a"));
    queue.release();
    queue.showQueued();
    EXPECT_EQ(shown.texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // At most one open box means each queued box was shown after the previous one closed, not on
    // top of it.
    EXPECT_EQ(shown.mostOpenBoxes, 1);
}

} // namespace
