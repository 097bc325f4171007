#pragma once
// A channel's stored day opened outside any tab under the day's record lock, for the engine's
// own work on it (a generation, the refresh of future days after their elements changed), and
// the two refreshes of stored days: the days that play saved elements, rewritten from their
// elements' current data; the rows of changed or removed segments of programs and show
// episodes, rewritten or deleted in the catalog.
//
// Exclusion against users and other programs comes only from the record locks: a day held by
// anyone (a tab of this server too, whose lock carries the same name) is left alone and
// reported.

#include "domain/date.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/replies/sheet_outputs.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace nuv::engine {

struct Engine;
struct OpenSchedule;
struct SessionContext;

// A day opened for update. It holds the day's record lock until it is closed, and closes
// itself when dropped, so that no path (a question, a failure, a success) keeps the lock.
class DayForUpdate {
public:
    DayForUpdate(Engine& engine, std::unique_ptr<OpenSchedule> day);
    DayForUpdate(DayForUpdate&& other) noexcept;
    DayForUpdate& operator=(DayForUpdate&&) = delete;
    DayForUpdate(const DayForUpdate&) = delete;
    DayForUpdate& operator=(const DayForUpdate&) = delete;
    ~DayForUpdate();

    OpenSchedule& day() { return *day_; }

    // Releases the day's lock and drops the day; nothing after the first call.
    void close();

private:
    Engine* engine_;
    std::unique_ptr<OpenSchedule> day_;
};

// Another holder has the day's lock: its name as the lock lines give it (core/record_locks.hpp).
struct DayLockedBy {
    std::string holder;
};

using DayOpen = std::variant<DayForUpdate, DayLockedBy>;

// Opens the channel's stored day of the date under its record lock ("{playlist table}:
// {acronym}:{%Y%m%d}"), with the channel's time correction and playlist settings (defaults
// when it has none) and the status row's day start. The channel's error, a failed lock request
// and a failed read (the lock released first) are Invalid with their texts. The lock is the
// session's (none: a run without one).
EngineResult<DayOpen> open_day_for_update(Engine& engine, const std::optional<std::string>& session,
                                          std::string_view channel, const domain::Date& date);

// Closes the day: its lock is released.
void close_day_for_update(DayForUpdate& day);

// The stored days from today on that play any of the table's elements, each refreshed from
// its elements' current data, its times recomputed and saved under its lock; a day held by
// another gives "[{}] {}: aperto su {}, non aggiornato", a failure "[{}] {}" or the catalog's
// text, and the other days go on. The updated days are stamped with their update time.
protocol::PlaylistsUpdated update_daily_playlists(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                                  std::span<const std::int64_t> ids);

// The copies of the changed segments (numbers) of the program or show episode (parent table
// "shows_episodes", any other: a program) from today on rewritten from their current data,
// and those of segments past its last one deleted; the days changed, each once, by channel
// and date, are stamped with their update time.
protocol::PlaylistsUpdated drop_removed_segments(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                                 std::int64_t id, std::span<const std::int64_t> segments);

}  // namespace nuv::engine
