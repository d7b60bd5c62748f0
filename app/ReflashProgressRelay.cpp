#include "ReflashProgressRelay.h"

#include "ReflashDll.h"

#include <QMetaObject>

#include <mutex>

namespace {

// Shared with the library's progress thread, hence the lock.
std::mutex relayLock;
QObject* relayContext = nullptr;
ReflashProgressReceiver relayReceiver;

void REFLASH_CALL relayReport(void*, uint8_t percent, uint8_t step, double timeLeft) {
    std::lock_guard lock(relayLock);
    if (!relayContext || !relayReceiver)
        return;
    // Posted under the lock: the context cannot be destroyed before the
    // event is queued, and a queued event dies with its context.
    QMetaObject::invokeMethod(
        relayContext,
        [receiver = relayReceiver, percent, step, timeLeft] { receiver(percent, step, timeLeft); },
        Qt::QueuedConnection);
}

} // namespace

void StartReflashProgress(QObject* context, ReflashProgressReceiver receiver) {
    {
        std::lock_guard lock(relayLock);
        relayContext = context;
        relayReceiver = std::move(receiver);
    }
    ReflashShow(relayReport, nullptr);
}

void StopReflashProgress() {
    ReflashHide();
    std::lock_guard lock(relayLock);
    relayContext = nullptr;
    relayReceiver = nullptr;
}
