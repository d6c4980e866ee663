#include "app/while_answering.h"

// Before Qt's headers, whose slots keyword would take its variable of that
// name.
#include "common/threading.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <exception>

namespace tintora {

void RunWhileAnswering(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    // Woken by an event posted to it when the work is done; it outlives the
    // helper, which posts to it last.
    QObject waker;
    {
        THelperThreads helper(1);
        const bool started = helper.Start([&]() noexcept {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(
                &waker, [] {}, Qt::QueuedConnection);
        });
        if (!started) {
            work();
            return;
        }
        while (!done.load(std::memory_order_acquire)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tintora
