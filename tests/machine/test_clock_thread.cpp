#include "editions/machine/ClassThreadWaktu.h"
#include "event_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using editions::machine::TThreadWaktu;
using machine_tests::pumpFor;
using machine_tests::pumpUntil;

namespace {

const QDate kDay(2024, 5, 1);

platform::Clock fixedClock(QTime time) {
    platform::Clock clock;
    clock.now = [time] { return QDateTime(kDay, time); };
    return clock;
}

// The workstation's locale as the shipped program has it (time separator ".").
const platform::Locale kDeskLocale;

TEST(ClockThread, LabelShowsTheTimeOfDayAsTheDeskSeesIt) {
    struct Case {
        QTime time;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QTime(7, 15, 1), QStringLiteral("07.15.01")},
        {QTime(0, 1, 1), QStringLiteral("00.01.01")},
        {QTime(13, 5, 0), QStringLiteral("13.05.00")}, // 24-hour clock
        {QTime(23, 59, 59), QStringLiteral("23.59.59")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QLabel label(QStringLiteral("..."));
        TThreadWaktu thread(&label, fixedClock(c.time), kDeskLocale);
        // Created suspended: nothing happens before the start.
        pumpFor(20);
        EXPECT_EQ(label.text(), QStringLiteral("..."));
        thread.start(QThread::LowestPriority);
        EXPECT_TRUE(pumpUntil([&] { return label.text() == c.expected; })) << label.text().toStdString();
        thread.stop();
        EXPECT_TRUE(thread.isFinished());
    }
}

// Records the label's text each time the thread hands an update to the
// user-interface thread: the text as it was before that hand-over ran.
class HandOverRecorder : public QObject {
public:
    explicit HandOverRecorder(const QLabel& label) : m_label(label) {}
    QStringList textsBefore;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            textsBefore << m_label.text();
        return false;
    }

private:
    const QLabel& m_label;
};

// Seconds from one label text to the next, across midnight too.
int secondsBetween(const QString& before, const QString& after) {
    const QTime from = QTime::fromString(before, QStringLiteral("hh.mm.ss"));
    const QTime to = QTime::fromString(after, QStringLiteral("hh.mm.ss"));
    const int seconds = from.secsTo(to);
    return seconds < 0 ? seconds + 24 * 60 * 60 : seconds;
}

TEST(ClockThread, UpdatesTheLabelEverySecondAndWaitsBetween) {
    // Measured by the clock the thread reads, not by how long the run takes:
    // a loop that waits for the next second hands over one update per second
    // of that clock, so every hand-over shows a later second than the one
    // before, however slowly the machine serves the threads.
    QLabel label(QStringLiteral("..."));
    TThreadWaktu thread(&label, platform::Clock(), kDeskLocale);
    HandOverRecorder recorder(label);
    thread.installEventFilter(&recorder);
    thread.start(QThread::LowestPriority);
    constexpr int kHandOvers = 4;
    const bool enough = pumpUntil([&] { return recorder.textsBefore.size() > kHandOvers; }, 60000);
    thread.stop();
    ASSERT_TRUE(enough) << recorder.textsBefore.join(u' ').toStdString();
    // The text after hand-over i is the text before hand-over i + 1.
    const QStringList shown = recorder.textsBefore.mid(1, kHandOvers);
    ASSERT_EQ(recorder.textsBefore.first(), QStringLiteral("..."));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        ASSERT_TRUE(QTime::fromString(shown[i], QStringLiteral("hh.mm.ss")).isValid())
            << shown.join(u' ').toStdString();
        if (i > 0)
            EXPECT_GE(secondsBetween(shown[i - 1], shown[i]), 1) << shown.join(u' ').toStdString();
    }
}

TEST(ClockThread, StopsWhileAHandOverIsWaitingForTheEventLoop) {
    QLabel label(QStringLiteral("..."));
    TThreadWaktu thread(&label, fixedClock(QTime(9, 0, 0)), kDeskLocale);
    thread.start(QThread::LowestPriority);
    ASSERT_TRUE(pumpUntil([&] { return label.text() != QStringLiteral("..."); }));
    // No event is served here, so the loop waits for its hand-over.
    thread.stop();
    EXPECT_TRUE(thread.isFinished());
    thread.stop();
    pumpFor(20); // the update still pending runs harmlessly
    EXPECT_EQ(label.text(), QStringLiteral("09.00.00"));
}

TEST(ClockThread, DestroyingItStopsItEvenWhenTheLabelIsGoneFirst) {
    auto label = std::make_unique<QLabel>(QStringLiteral("..."));
    auto thread = std::make_unique<TThreadWaktu>(label.get(), fixedClock(QTime(9, 0, 0)), kDeskLocale);
    std::atomic<bool> finished{false};
    QObject::connect(
        thread.get(), &QThread::finished, thread.get(), [&] { finished = true; }, Qt::DirectConnection);
    thread->start(QThread::LowestPriority);
    ASSERT_TRUE(pumpUntil([&] { return label->text() == QStringLiteral("09.00.00"); }));
    label.reset();
    pumpFor(50);
    thread.reset();
    EXPECT_TRUE(finished);
}

} // namespace
