#pragma once

#include "platform/sys/Environment.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

namespace editions::machine {

// Keeps a clock label current. The loop reads the time and hands the label
// update to the user-interface thread, waits until it has run there (the
// label is only touched on that thread), then sleeps until the next second
// begins, so the label changes every second and the threads idle between.
// Created suspended; start() runs it, stop() (or destruction) ends it.
class TThreadWaktu : public QThread {
    Q_OBJECT
public:
    TThreadWaktu(QLabel* label, platform::Clock clock, platform::Locale locale, QObject* parent = nullptr);
    ~TThreadWaktu() override;

    // Ends the loop and waits for the thread; safe to call more than once and
    // before a start. Must be called on the user-interface thread.
    void stop();

    // Runs on the user-interface thread: writes the time last read into the label.
    void UpdateLabel();

protected:
    void run() override;

private:
    QDateTime FWaktu;
    QPointer<QLabel> FLabel;
    const platform::Clock m_clock;
    const platform::Locale m_locale;
    // Milliseconds from a time to the start of its next second.
    static int msUntilNextSecond(const QDateTime& time);

    // One permit per finished hand-over; stop() adds one so a waiting loop wakes.
    QSemaphore m_handedOver;
    // Released only by stop(): ends the wait for the next second early.
    QSemaphore m_wake;
};

} // namespace editions::machine
