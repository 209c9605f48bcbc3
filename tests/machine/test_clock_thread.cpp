#include "editions/machine/ClassThreadWaktu.h"
#include "event_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

// Counts the label updates the thread hands to the user-interface thread.
class HandOverCounter : public QObject {
public:
    int handOvers = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            ++handOvers;
        return false;
    }
};

TEST(ClockThread, UpdatesTheLabelEverySecondAndWaitsBetween) {
    QLabel label(QStringLiteral("..."));
    TThreadWaktu thread(&label, platform::Clock(), kDeskLocale);
    HandOverCounter counter;
    thread.installEventFilter(&counter);
    QStringList shown;
    thread.start(QThread::LowestPriority);
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 3200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (shown.isEmpty() || shown.last() != label.text())
            shown << label.text();
    }
    thread.stop();
    // "...", then one text per second: three or four seconds' texts in 3.2 s,
    // each one second after the one before.
    shown.removeAll(QStringLiteral("..."));
    ASSERT_GE(shown.size(), 3) << shown.join(u' ').toStdString();
    ASSERT_LE(shown.size(), 4) << shown.join(u' ').toStdString();
    for (qsizetype i = 1; i < shown.size(); ++i) {
        const QTime before = QTime::fromString(shown[i - 1], QStringLiteral("hh.mm.ss"));
        const QTime after = QTime::fromString(shown[i], QStringLiteral("hh.mm.ss"));
        EXPECT_EQ(before.secsTo(after), 1) << shown.join(u' ').toStdString();
    }
    // One hand-over per second, not one after the other without a pause.
    EXPECT_LE(counter.handOvers, 6);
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
