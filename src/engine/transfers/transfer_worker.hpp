#pragma once
// The worker thread of a transfer job (a send's file copies, a channel copy's table): it runs
// one body on copies of its inputs and hands the body's result back through its join. The
// engine asks without waiting whether it has ended and joins it only then; a worker is
// joined at the latest when it is dropped, so that no joinable thread outlives its job
// (which would end the process).

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace nuv::engine {

template <class Result>
class TransferWorker {
public:
    // Runs `body` on a new thread, then `on_end` (when set) on it, last: the engine thread is
    // asked for a turn as soon as the result is ready. A thread that cannot start gives a
    // worker that has ended without a result.
    template <class Body>
    static TransferWorker start(Body body, std::function<void()> on_end) {
        std::packaged_task<Result()> task(std::move(body));
        TransferWorker worker;
        worker.result_ = task.get_future();
        try {
            worker.thread_ = std::thread([task = std::move(task), on_end = std::move(on_end)]() mutable {
                task();
                if (on_end) on_end();
            });
        } catch (const std::system_error&) {
            // The task is dropped unrun: its result holds a broken promise, which join reports
            // as no result.
        }
        return worker;
    }

    TransferWorker(TransferWorker&&) noexcept = default;
    TransferWorker& operator=(TransferWorker&&) = delete;  // would drop a running thread
    ~TransferWorker() {
        if (thread_.joinable()) thread_.join();
    }

    bool ended() const { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    // Waits for the thread; the body's result, none when it threw or never ran.
    std::optional<Result> join() {
        if (thread_.joinable()) thread_.join();
        try {
            return result_.get();
        } catch (...) {
            return std::nullopt;
        }
    }

private:
    TransferWorker() = default;
    std::thread thread_;
    std::future<Result> result_;
};

}  // namespace nuv::engine
