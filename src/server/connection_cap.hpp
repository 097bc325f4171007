#pragma once
// The connection cap and who gives way at it. Every connection holds a place from its
// accept to its close. A connection that has not yet completed a request costs a client
// nothing but a socket, so such connections must not be able to lock the others out: at
// the cap, the one of them that has waited longest gives way to the newcomer. Connections
// that completed a request (kept alive, WebSocket sessions) keep their places; when they
// hold them all, a newcomer is refused. Thread-safe: the listener admits, the connection
// threads complete and release.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace nuv::server {

class ConnectionCap : public std::enable_shared_from_this<ConnectionCap> {
public:
    // Closes the connection that gives way; called on the admitting thread, outside the
    // cap's lock, so it should only post the close to the connection's own thread.
    using GiveWay = std::function<void()>;

    // A connection's place: released when destroyed (or when it gave way).
    class Place {
    public:
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place();

        // The connection completed a request: it no longer gives way.
        void completed();

    private:
        friend class ConnectionCap;
        Place(std::shared_ptr<ConnectionCap> cap, std::uint64_t id) : cap_(std::move(cap)), id_(id) {}
        void release();

        std::shared_ptr<ConnectionCap> cap_;
        std::uint64_t id_ = 0;
    };

    explicit ConnectionCap(std::size_t limit) : limit_(limit) {}

    // A place for a new connection, or none when every place is held by a connection that
    // completed a request. At the cap, the longest-waiting connection gives way first.
    std::optional<Place> admit(GiveWay give_way);
    // Makes room for a new connection in any case (the process ran out of descriptors):
    // the longest-waiting connection gives way; false when none is waiting.
    bool give_way_oldest();

    std::size_t held() const;
    std::size_t waiting() const;

private:
    void complete(std::uint64_t id);
    void release(std::uint64_t id);
    // Takes the longest-waiting connection out, its place with it; under the lock.
    GiveWay take_oldest();

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, GiveWay> waiting_;    // by arrival: the first has waited longest
    std::unordered_set<std::uint64_t> completed_;
};

}  // namespace nuv::server
