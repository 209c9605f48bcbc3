#include "editions/machine/MachineClock.h"
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "editions/machine/ClassThreadWaktu.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

namespace editions::machine {

namespace {

constexpr int kRestartCheckIntervalMs = 1000;

// The box layout that holds a widget, searched from a root layout down.
QBoxLayout* layoutHolding(QLayout* root, QWidget* widget) {
    if (!root)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < root->count(); ++i)
        if (QBoxLayout* found = layoutHolding(root->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

} // namespace

MachineClock::MachineClock(TFLayarClient& screen) : QObject(&screen), m_screen(screen) {
    setObjectName(QStringLiteral("MachineClock"));
    core::App& app = screen.app();

    screen.Lbl_jam = new QLabel(QStringLiteral("..."));
    screen.Lbl_jam->setObjectName(QStringLiteral("Lbl_jam"));
    QFont bold = screen.Lbl_jam->font();
    bold.setBold(true);
    screen.Lbl_jam->setFont(bold);
    placeClockLabel();

    screen.Timer3 = new QTimer(&screen);
    screen.tmr1 = new QTimer(&screen);
    for (QTimer* timer : {screen.Timer3, screen.tmr1}) {
        timer->setInterval(kRestartCheckIntervalMs);
        // The label changes once a second; a coarse timer's slack could step over one of its texts.
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(screen.Timer3, &QTimer::timeout, this, [this] { runGuarded([this] { Timer3Timer(); }); });
    connect(screen.tmr1, &QTimer::timeout, this, [this] { runGuarded([this] { tmr1Timer(); }); });
    screen.Timer3->start();
    screen.tmr1->start();

    createTrayIcon();

    m_thread = new TThreadWaktu(screen.Lbl_jam, app.clock(), app.locale(), this);
    m_thread->setObjectName(QStringLiteral("ThreadWaktu"));
    m_thread->start(QThread::LowestPriority);
}

MachineClock::~MachineClock() {
    // Stopped before the screen's widgets go, so the program ends cleanly.
    m_thread->stop();
}

template <typename Handler> void MachineClock::runGuarded(Handler handler) {
    platform::runGuarded(m_screen.dialogs(), handler);
}

void MachineClock::placeClockLabel() {
    // Beside the counter id in the top panel; at the bottom when the layout
    // has no such place.
    if (QBoxLayout* top = layoutHolding(m_screen.layout(), m_screen.Edit1))
        top->insertWidget(top->indexOf(m_screen.Edit1) + 1, m_screen.Lbl_jam);
    else if (m_screen.layout())
        m_screen.layout()->addWidget(m_screen.Lbl_jam);
    else
        m_screen.Lbl_jam->setParent(&m_screen);
}

void MachineClock::createTrayIcon() {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = m_screen.style()->standardIcon(QStyle::SP_ComputerIcon);
    CoolTrayIcon1 = new QSystemTrayIcon(icon, this);
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    CoolTrayIcon1->setToolTip(m_screen.app().traits().applicationTitle);
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    restoreFromTray();
            });
    // Without a notification area the window is never hidden, or it could not come back.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        CoolTrayIcon1->show();
        m_screen.installEventFilter(this);
    }
}

bool MachineClock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_screen && event->type() == QEvent::WindowStateChange && m_screen.isMinimized())
        // Hidden after the state change has been handled; a minimised window
        // goes to the notification area.
        QTimer::singleShot(0, &m_screen, [this] {
            if (m_screen.isMinimized())
                m_screen.hide();
        });
    return QObject::eventFilter(watched, event);
}

void MachineClock::restoreFromTray() {
    m_screen.setWindowState(m_screen.windowState() & ~Qt::WindowMinimized);
    m_screen.show();
    m_screen.raise();
    m_screen.activateWindow();
}

void MachineClock::Timer3Timer() {
    if (m_screen.Lbl_jam->text() == midnightRestartText())
        RestartApplication();
    if (m_screen.Lbl_jam->text() == morningRestartText())
        RestartApplication();
}

void MachineClock::tmr1Timer() {
    if (m_screen.Lbl_jam->text() == midnightRestartText())
        RestartApplication();
}

void MachineClock::RestartApplication() {
    // Both timers see the same clock text; only the first one starts an instance.
    if (m_screen.app().terminated())
        return;
    m_screen.app().restart();
}

MachineClock* attachClock(TFLayarClient& screen) {
    return new MachineClock(screen);
}

MachineClock* clockOf(const TFLayarClient& screen) {
    return screen.findChild<MachineClock*>(QStringLiteral("MachineClock"), Qt::FindDirectChildrenOnly);
}

} // namespace editions::machine
