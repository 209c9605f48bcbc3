#include "editions/machine/ClassThreadWaktu.h"

namespace editions::machine {

namespace {

constexpr int kPastTheSecondMs = 2;

} // namespace

TThreadWaktu::TThreadWaktu(QLabel* label, platform::Clock clock, platform::Locale locale, QObject* parent)
    : QThread(parent), FLabel(label), m_clock(std::move(clock)), m_locale(std::move(locale)) {}

TThreadWaktu::~TThreadWaktu() {
    // A QThread destroyed while it runs ends the process.
    stop();
}

void TThreadWaktu::stop() {
    requestInterruption();
    m_handedOver.release();
    m_wake.release();
    wait();
}

void TThreadWaktu::run() {
    while (!isInterruptionRequested()) {
        FWaktu = m_clock.now();
        // The update is posted to this object, which lives on the user-interface
        // thread; events still pending when it is destroyed are dropped.
        QMetaObject::invokeMethod(
            this,
            [this] {
                UpdateLabel();
                m_handedOver.release();
            },
            Qt::QueuedConnection);
        m_handedOver.acquire();
        if (isInterruptionRequested())
            break;
        // Nothing changes on the label before the next second begins: wait
        // for it (a little past, so the new second is read), and let the
        // user-interface thread be.
        m_wake.tryAcquire(1, msUntilNextSecond(m_clock.now()) + kPastTheSecondMs);
    }
}

int TThreadWaktu::msUntilNextSecond(const QDateTime& time) {
    return 1000 - time.time().msec();
}

void TThreadWaktu::UpdateLabel() {
    if (!FLabel)
        return;
    const QString text = m_locale.formatTime(FWaktu.time());
    if (FLabel->text() != text)
        FLabel->setText(text);
}

} // namespace editions::machine
