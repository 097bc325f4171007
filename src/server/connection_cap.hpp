#pragma once
// The connection cap, its reserve for the connections whose clients logged in, and who gives
// way at it. Every connection holds a place from its accept to its close. A connection counts
// as logged in once its client has shown who it is: a request carrying the access token the
// server was given, or a WebSocket session's first reply that ran as a user's (a login that
// succeeded, a known session; on a catalog without users, any command). Before that it costs
// whoever opened it nothing but a socket, so such connections must not be able to lock the
// others out:
// - at most the cap less its reserve of them hold places at once; past that, and at the cap,
//   the one of them that came first gives way to the newcomer;
// - a connection that logged in keeps its place; when those hold every place, a newcomer is
//   refused.
// A flood of connections that never log in thus holds at most (cap - reserve) places, never
// closes one that logged in, and never keeps a newcomer out: the newcomer has as many
// arrivals after its own as the places they may hold to log in, and a WebSocket session has
// seconds for it anyway (ws_session.cpp). Thread-safe: the listener admits, the connection
// threads log in, hand over and release.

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

        // The connection's client logged in: it no longer gives way.
        void logged_in();
        // Who closes the connection from now on, should it give way (the WebSocket session
        // that took the connection over from the HTTP one); false when it has given way
        // already, and the new owner should close it.
        bool hand_over(GiveWay give_way);

    private:
        friend class ConnectionCap;
        Place(std::shared_ptr<ConnectionCap> cap, std::uint64_t id) : cap_(std::move(cap)), id_(id) {}
        void release();

        std::shared_ptr<ConnectionCap> cap_;
        std::uint64_t id_ = 0;
    };

    // `reserve` places (fewer than `limit`) are for connections that logged in alone.
    ConnectionCap(std::size_t limit, std::size_t reserve);

    // A place for a new connection, or none when every place is held by a connection that
    // logged in. At the cap, or with (limit - reserve) connections not logged in, the one
    // of those that came first gives way.
    std::optional<Place> admit(GiveWay give_way);
    // Makes room for a new connection in any case (the process ran out of descriptors):
    // the connection not logged in that came first gives way; false when there is none.
    bool give_way_oldest();

    std::size_t held() const;
    std::size_t not_logged_in() const;

private:
    void log_in(std::uint64_t id);
    bool replace_give_way(std::uint64_t id, GiveWay give_way);
    void release(std::uint64_t id);
    // Takes the connection not logged in that came first out, its place with it; under the lock.
    GiveWay take_oldest();

    const std::size_t limit_;
    const std::size_t unknown_limit_;  // limit - reserve, at least 1
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, GiveWay> unknown_;  // not logged in, by arrival: the first came first
    std::unordered_set<std::uint64_t> logged_in_;
};

}  // namespace nuv::server
