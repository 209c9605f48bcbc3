#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace machine_tests {

// Serves the event loop until the condition holds; false when it does not
// within the time limit.
template <typename Condition> bool pumpUntil(Condition done, int timeoutMs = 5000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Serves the event loop for a while.
inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

} // namespace machine_tests
