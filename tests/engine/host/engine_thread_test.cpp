// The engine thread: its ticks, the numbering of events across subscribers, the order of a
// request's events and its reply, and what a stopped engine answers.

#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/host/snapshot.hpp"
#include "engine/host/tick.hpp"
#include "protocol/commands/command_handle.hpp"
#include "test_catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nuv::engine::Clock;
using nuv::engine::EngineRequest;
using nuv::engine::SeqEvent;
using nuv::testing::TestCatalog;

// Records the time of every tick.
class TickLog {
public:
    nuv::engine::EngineThreadOptions options() {
        nuv::engine::EngineThreadOptions options;
        options.on_tick = [this](Clock::time_point at) {
            const std::lock_guard lock(mutex_);
            ticks_.push_back(at);
            changed_.notify_all();
        };
        return options;
    }
    std::vector<Clock::time_point> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return ticks_.size() >= count; });
        return ticks_;
    }
    std::size_t count() {
        const std::lock_guard lock(mutex_);
        return ticks_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> ticks_;
};

// Collects a subscriber's events.
class Inbox {
public:
    nuv::engine::EventSubscriber subscriber() {
        return {[this](const SeqEvent& event) {
                    const std::lock_guard lock(mutex_);
                    if (gone_) return false;
                    events_.push_back(event);
                    changed_.notify_all();
                    return true;
                },
                [this] {
                    const std::lock_guard lock(mutex_);
                    closed_ = true;
                    changed_.notify_all();
                }};
    }
    std::vector<std::uint64_t> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return events_.size() >= count; });
        std::vector<std::uint64_t> numbers;
        for (const SeqEvent& event : events_) numbers.push_back(event.seq);
        return numbers;
    }
    bool wait_closed() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return closed_; });
    }
    void leave() {
        const std::lock_guard lock(mutex_);
        gone_ = true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeqEvent> events_;
    bool gone_ = false;
    bool closed_ = false;
};

nuv::engine::StartConfig start(TestCatalog* catalog) {
    nuv::engine::StartConfig config;
    config.catalog.reset(catalog);
    return config;
}

EngineRequest request(std::string_view command, std::uint64_t id) {
    auto held = nuv::protocol::read_held_command(command);
    EXPECT_TRUE(held);
    return EngineRequest{std::move(*held), std::nullopt, id};
}

// The ticks keep to a quarter-second grid from the start: one tick that runs late (a
// virtual machine's processor taken away for tens of milliseconds, or a loaded machine
// running many suites at once for more than a hundred) shortens the interval after it by
// as much, so the grid is checked over four intervals, and no two ticks come together. The
// fifth tick itself may be that late too (CI saw 288 ms): the upper bound leaves it half a
// second, still well short of the two seconds a half-second period would take.
TEST(EngineThread, TicksAtStartThenEveryQuarterSecond) {
    TickLog ticks;
    const Clock::time_point started = Clock::now();
    auto engine = nuv::engine::start_engine_thread(start(new TestCatalog), ticks.options());
    const auto times = ticks.wait_for(5);
    ASSERT_GE(times.size(), 5u);
    EXPECT_LT(times[0] - started, 200ms);
    EXPECT_GE(times[4] - times[0], 850ms);
    EXPECT_LE(times[4] - times[0], 1500ms);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_GE(times[i] - times[i - 1], 25ms) << i;
    engine.handle.stop();
    engine.thread.join();
}

// A request that keeps the thread busy for a second is followed by one tick at once, and
// the next comes a quarter of a second after that one: late ticks are not made up.
TEST(EngineThread, ALongRequestIsFollowedByOneTickNotABurst) {
    TestCatalog* catalog = new TestCatalog;
    TickLog ticks;
    auto engine = nuv::engine::start_engine_thread(start(catalog), ticks.options());
    ticks.wait_for(1);
    catalog->change([](TestCatalog::State& s) { s.users_delay = 1000ms; });
    auto reply = engine.handle.request(request(R"({"cmd": "login", "user": "a", "password": "b"})", 1));
    const std::size_t before = ticks.count();
    ASSERT_TRUE(reply.wait());
    const Clock::time_point answered = Clock::now();
    catalog->change([](TestCatalog::State& s) { s.users_delay = 0ms; });
    const auto times = ticks.wait_for(before + 2);
    ASSERT_GE(times.size(), before + 2);
    EXPECT_LT(times[before] - answered, 150ms);
    EXPECT_GE(times[before + 1] - times[before], 200ms);
    engine.handle.stop();
    engine.thread.join();
}

// Each login after the users changed sends "userrights": one event per request here.
TEST(EngineThread, SubscribersSeeTheSnapshotThenEveryEventInOrder) {
    TestCatalog* catalog = new TestCatalog;
    auto engine = nuv::engine::start_engine_thread(start(catalog));
    Inbox first;
    Inbox leaving;
    const auto snapshot = engine.handle.subscribe(first.subscriber());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->seq, 0u);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const nuv::engine::Snapshot>>(snapshot->event));
    EXPECT_FALSE(std::get<std::shared_ptr<const nuv::engine::Snapshot>>(snapshot->event)->login_required);
    ASSERT_TRUE(engine.handle.subscribe(leaving.subscriber()));

    std::vector<nuv::catalog::UserAccount> users;
    for (std::uint64_t id = 1; id <= 3; ++id) {
        users.push_back({"utente" + std::to_string(id), "p", "M"});
        catalog->change([&](TestCatalog::State& s) { s.rights.users = users; });
        if (id == 2) leaving.leave();
        auto reply = engine.handle.request(
            request(R"({"cmd": "login", "user": "utente1", "password": "p"})", id));
        ASSERT_TRUE(reply.wait());
        // The request's events reached the subscriber before its reply was sent.
        EXPECT_EQ(first.wait_for(0).size(), id);
    }
    EXPECT_EQ(first.wait_for(3), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(leaving.wait_for(1), (std::vector<std::uint64_t>{1}));

    Inbox late;
    const auto later = engine.handle.subscribe(late.subscriber());
    ASSERT_TRUE(later);
    EXPECT_EQ(later->seq, 3u);
    EXPECT_TRUE(std::get<std::shared_ptr<const nuv::engine::Snapshot>>(later->event)->login_required);
    engine.handle.stop();
    engine.thread.join();
    EXPECT_TRUE(first.wait_closed());
    EXPECT_TRUE(late.wait_closed());
}

TEST(EngineThread, AfterStopNothingBlocks) {
    auto engine = nuv::engine::start_engine_thread(start(new TestCatalog));
    nuv::engine::EngineHandle kept = engine.handle;
    engine.handle.stop();
    engine.thread.join();
    auto reply = kept.request(request(R"({"cmd": "tools_options"})", 9));
    EXPECT_FALSE(reply.wait_for(2s));  // closed at once: the wait ends without a reply
    Inbox inbox;
    EXPECT_FALSE(kept.subscribe(inbox.subscriber()));
    kept.stop();
}

// Requests that pile up while the engine is busy are taken together and served one at a
// time in the order they came; what came after a stop is dropped with its channel closed,
// never answered and never left waiting.
TEST(EngineThread, WaitingRequestsAreServedInOrderAndThoseAfterAStopAreClosed) {
    TestCatalog* catalog = new TestCatalog;
    auto engine = nuv::engine::start_engine_thread(start(catalog));
    std::mutex mutex;
    std::vector<std::uint64_t> answered;
    std::vector<std::uint64_t> closed;
    const auto recorder = [&](std::uint64_t id) {
        return nuv::engine::ReplySender([&, id](std::optional<nuv::engine::EngineReply> reply) {
            const std::lock_guard lock(mutex);
            if (!reply) return closed.push_back(id);
            EXPECT_EQ(reply->request_id, id);
            answered.push_back(id);
        });
    };
    catalog->change([](TestCatalog::State& s) { s.users_delay = 300ms; });
    engine.handle.request(request(R"({"cmd": "login", "user": "a", "password": "b"})", 1), recorder(1));
    std::vector<std::thread> senders;
    for (std::uint64_t first : {2, 102, 202})
        senders.emplace_back([&, first] {
            for (std::uint64_t id = first; id < first + 100; ++id)
                engine.handle.request(request(R"({"cmd": "logout"})", id), recorder(id));
        });
    for (std::thread& sender : senders) sender.join();
    engine.handle.stop();
    for (std::uint64_t id = 900; id < 905; ++id)
        engine.handle.request(request(R"({"cmd": "logout"})", id), recorder(id));
    engine.thread.join();

    const std::lock_guard lock(mutex);
    ASSERT_EQ(answered.size(), 301u);
    EXPECT_EQ(answered.front(), 1u);
    // Each sender's requests in the order it sent them.
    for (std::uint64_t first : {2, 102, 202}) {
        std::vector<std::uint64_t> of_sender;
        for (std::uint64_t id : answered)
            if (id >= first && id < first + 100) of_sender.push_back(id);
        ASSERT_EQ(of_sender.size(), 100u) << first;
        EXPECT_TRUE(std::is_sorted(of_sender.begin(), of_sender.end())) << first;
    }
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (std::vector<std::uint64_t>{900, 901, 902, 903, 904}));
}

TEST(EngineThread, TheEngineEndsWhenEveryHandleIsGone) {
    auto engine = nuv::engine::start_engine_thread(start(new TestCatalog));
    { nuv::engine::EngineHandle copy = engine.handle; }
    engine.handle = nuv::engine::EngineHandle(nullptr);
    // Joined on a thread that owns the engine thread: an engine that keeps running fails the
    // test at the limit (the joiner is then left behind) instead of holding the whole run.
    std::promise<void> ended;
    std::future<void> joined = ended.get_future();
    std::thread joiner([host = std::move(engine.thread), ended = std::move(ended)]() mutable {
        host.join();
        ended.set_value();
    });
    const bool in_time = joined.wait_for(10s) == std::future_status::ready;
    if (in_time) joiner.join();
    else joiner.detach();
    EXPECT_TRUE(in_time) << "the engine thread still runs 10 s after its last handle went";
}

// A browser opens its grids anew on every connection: the grids a connection opened close
// when it ends, after the requests it sent before; those of other connections stay.
TEST(EngineThread, AConnectionsGridsCloseWithIt) {
    TestCatalog::State state;
    state.tables = {{"songs", "Canzoni", "Libreria"}};
    nuv::catalog::memory::MemoryTable songs;
    songs.info = state.tables[0];
    songs.data.schema = nuv::grid::Schema::with_columns({nuv::grid::Column("ID", "ID", nuv::grid::DataType::Integer)});
    state.data = {songs};
    auto engine = nuv::engine::start_engine_thread(start(new TestCatalog(state)));
    std::uint64_t id = 0;
    for (const std::uint64_t connection : {7, 8, 7, 0}) {
        EngineRequest opening = request(R"({"cmd": "open_grid", "table": "songs"})", ++id);
        opening.connection = connection;
        engine.handle.request(std::move(opening), nuv::engine::ReplySender{});
    }
    engine.handle.connection_closed(7);
    std::vector<std::uint64_t> left;
    nuv::engine::OneShotReceiver<bool> done;
    engine.handle.run(
        [&left](nuv::engine::Engine& e) {
            for (const auto& [grid, open] : e.open_grids) left.push_back(grid);
        },
        done.sender());
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(left, (std::vector<std::uint64_t>{2, 4}));
    engine.handle.stop();
    engine.thread.join();
}

// The end of a connection reaches the sessions whose requests it carried, after those
// requests: their tabs close once the grace has passed (the engine's time is moved on by a
// work run on the engine thread).
TEST(EngineThread, AConnectionsEndStartsTheGraceOfItsSessionsTabs) {
    TestCatalog::State state;
    state.rights.users = {{"anna", "a", "M"}};
    auto engine = nuv::engine::start_engine_thread(start(new TestCatalog(state)));
    const auto on_engine = [&](std::function<void(nuv::engine::Engine&)> work) {
        nuv::engine::OneShotReceiver<bool> done;
        engine.handle.run(std::move(work), done.sender());
        ASSERT_TRUE(done.wait());
    };
    std::string session;
    on_engine([&](nuv::engine::Engine& e) {
        session = nuv::engine::new_session(e, "", std::nullopt, e.now);
        const nuv::engine::SessionContext owner{"", session, std::nullopt};
        nuv::engine::open_tab(e, owner, nuv::engine::TabKind::Clock, std::make_unique<nuv::engine::TabState>());
    });
    EngineRequest through = request(R"({"cmd": "tools_options"})", 1);
    through.session = session;
    through.connection = 7;
    engine.handle.request(std::move(through), nuv::engine::ReplySender{});
    engine.handle.connection_closed(7);
    std::size_t tabs_in_grace = 0;
    std::size_t tabs_after = 0;
    on_engine([&](nuv::engine::Engine& e) {
        tabs_in_grace = e.tabs.size();
        e.now += nuv::engine::kReconnectGrace;
        e.rights_due = e.now;
        (void)nuv::engine::tick(e);
        tabs_after = e.tabs.size();
    });
    EXPECT_EQ(tabs_in_grace, 1u);
    EXPECT_EQ(tabs_after, 0u);
    engine.handle.stop();
    engine.thread.join();
}

}  // namespace
