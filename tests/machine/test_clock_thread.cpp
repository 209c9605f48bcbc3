#include "editions/machine/ClassThreadWaktu.h"
#include "event_pump.h"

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

platform::Locale withSeparator(QChar separator) {
    platform::Locale locale;
    locale.timeSeparator = separator;
    return locale;
}

TEST(ClockThread, LabelShowsTheTimeOfDayWithTheLocaleSeparator) {
    struct Case {
        QTime time;
        QChar separator;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QTime(7, 15, 1), u'.', QStringLiteral("07.15.01")},
        {QTime(0, 1, 1), u'.', QStringLiteral("00.01.01")},
        {QTime(13, 5, 0), u'.', QStringLiteral("13.05.00")}, // 24-hour clock
        {QTime(0, 1, 1), u':', QStringLiteral("00:01:01")},
        {QTime(23, 59, 59), u':', QStringLiteral("23:59:59")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QLabel label(QStringLiteral("..."));
        TThreadWaktu thread(&label, fixedClock(c.time), withSeparator(c.separator));
        // Created suspended: nothing happens before the start.
        pumpFor(20);
        EXPECT_EQ(label.text(), QStringLiteral("..."));
        thread.start(QThread::LowestPriority);
        EXPECT_TRUE(pumpUntil([&] { return label.text() == c.expected; })) << label.text().toStdString();
        thread.stop();
        EXPECT_TRUE(thread.isFinished());
    }
}

TEST(ClockThread, KeepsTheLabelCurrentWithoutStarvingTheEventLoop) {
    QLabel label(QStringLiteral("..."));
    std::atomic<int> reads{0};
    platform::Clock ticking;
    ticking.now = [&reads] { return QDateTime(kDay, QTime(8, 0, 0).addSecs(reads++ % 3600)); };
    TThreadWaktu thread(&label, ticking, withSeparator(u'.'));
    thread.start(QThread::LowestPriority);

    bool timerFired = false;
    QTimer::singleShot(50, &label, [&] { timerFired = true; });
    EXPECT_TRUE(pumpUntil([&] { return timerFired; }, 5000));
    // Every read was handed over and shown before the next one.
    EXPECT_TRUE(pumpUntil([&] { return reads > 5; }));
    thread.stop();
    pumpFor(20);
    const int last = reads - 1;
    EXPECT_EQ(label.text(), QTime(8, 0, 0).addSecs(last % 3600).toString(QStringLiteral("hh.mm.ss")));
}

TEST(ClockThread, StopsWhileAHandOverIsWaitingForTheEventLoop) {
    QLabel label(QStringLiteral("..."));
    TThreadWaktu thread(&label, fixedClock(QTime(9, 0, 0)), withSeparator(u'.'));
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
    auto thread =
        std::make_unique<TThreadWaktu>(label.get(), fixedClock(QTime(9, 0, 0)), withSeparator(u'.'));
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
