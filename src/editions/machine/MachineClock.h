#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class TFLayarClient;

namespace editions::machine {

class TThreadWaktu;

// The machine edition's additions to the caller screen: the clock label kept
// by its thread, the two timers that restart the program when the clock shows
// a fixed time of day, and the notification-area icon the window minimises to.
class MachineClock : public QObject {
    Q_OBJECT
public:
    explicit MachineClock(TFLayarClient& screen);
    ~MachineClock() override;

    // The restart checks; they compare the clock label's text, not the system clock.
    void Timer3Timer();
    void tmr1Timer();
    // Starts a new instance of the program and ends this one, once.
    void RestartApplication();

    TThreadWaktu* clockThread() const { return m_thread; }
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;

    // The clock texts at which the program restarts.
    static QString midnightRestartText() { return QStringLiteral("00.01.01"); }
    static QString morningRestartText() { return QStringLiteral("07.15.01"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeClockLabel();
    void createTrayIcon();
    void restoreFromTray();
    template <typename Handler> void runGuarded(Handler handler);

    TFLayarClient& m_screen;
    TThreadWaktu* m_thread = nullptr;
};

// Adds the clock, the restart timers and the tray icon to the caller screen
// and starts the clock thread. The returned object belongs to the screen.
MachineClock* attachClock(TFLayarClient& screen);
// The machine parts of a caller screen; null when none were attached.
MachineClock* clockOf(const TFLayarClient& screen);

} // namespace editions::machine
