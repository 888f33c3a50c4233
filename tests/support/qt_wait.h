#pragma once

// Waiting in GUI tests: for conditions, never for durations.

#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace test_support {

// Polls the event loop until condition holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

}  // namespace test_support
