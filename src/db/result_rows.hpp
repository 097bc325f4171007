#pragma once
// The rows of a query as the server returned them, read one at a time from the client's
// buffer. Column positions are looked up once per result set (Rows::column) and then used
// for every row; the readers of row_values.hpp turn cells into texts, numbers and dates.

#include "db/db_error.hpp"
#include "domain/date_time.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace nuv::db {

// How the values of a result column arrive, decided once from the column's MySQL type.
enum class CellKind : std::uint8_t {
    Signed,     // TINYINT to BIGINT (and YEAR)
    Unsigned,   // the same with UNSIGNED
    Float,      // FLOAT: single precision, widened to double when read
    Double,     // DOUBLE
    Date,       // DATE
    DateTime,   // DATETIME
    Timestamp,  // TIMESTAMP, in UTC (the session's time zone is +00:00)
    Bit,        // BIT: the bytes of a big-endian unsigned number
    Bytes,      // everything else as MySQL writes it: DECIMAL, texts, blobs, TIME, ENUM...
};

struct ResultColumn {
    std::string name;  // as the statement names it (the alias when there is one)
    CellKind kind = CellKind::Bytes;
};

// One cell of the current row, valid until the row advances.
struct Cell {
    CellKind kind = CellKind::Bytes;
    bool null = false;
    bool zero_date = false;  // a date column holding 0000-00-00: readers treat it as NULL
    std::int64_t signed_value = 0;
    std::uint64_t unsigned_value = 0;
    double real = 0;  // Float (already widened) and Double
    domain::DateTime date_time;
    std::string_view bytes;  // Bytes and Bit

    // NULL, or a zero date: the readers' "no value".
    bool is_empty() const { return null || zero_date; }
};

// A column found by name in a result set, or the absence of one.
class ColumnRef {
public:
    static ColumnRef none() { return ColumnRef(); }
    explicit ColumnRef(std::size_t index) : index_(index), found_(true) {}
    bool found() const { return found_; }
    std::size_t index() const { return index_; }

private:
    ColumnRef() = default;
    std::size_t index_ = 0;
    bool found_ = false;
};

namespace detail {
struct RowsState;
}

// The current row of a Rows.
class Row {
public:
    explicit Row(const detail::RowsState* rows) : rows_(rows) {}
    std::span<const ResultColumn> columns() const;
    std::size_t size() const { return columns().size(); }
    // The first column whose name equals the given one with ASCII case folded.
    ColumnRef find(std::string_view name) const;
    // The cell at a position, which must be below size().
    Cell cell(std::size_t index) const;

private:
    const detail::RowsState* rows_;
};

class Rows {
public:
    explicit Rows(std::unique_ptr<detail::RowsState> state);
    Rows(Rows&&) noexcept;
    Rows& operator=(Rows&&) noexcept;
    ~Rows();

    std::span<const ResultColumn> columns() const;
    // The first column whose name equals the given one with ASCII case folded.
    ColumnRef column(std::string_view name) const;
    // The number of rows of a stored result; 0 for a streamed one, which does not know it.
    std::uint64_t size() const;

    // Steps to the next row; false after the last one. The row is then Rows::row(). For a
    // stored result, whose rows are all in the client already.
    bool next();
    // Steps to the next row: true on a row (then Rows::row()), false after the last one, or
    // the failure that ended a streamed result early. After a failure there are no more rows.
    DbResult<bool> fetch();
    Row row() const { return Row(state_.get()); }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(Rows* rows) : rows_(rows) { advance(); }
        Row operator*() const { return rows_->row(); }
        iterator& operator++() {
            advance();
            return *this;
        }
        void operator++(int) { advance(); }
        bool operator==(std::default_sentinel_t) const { return rows_ == nullptr; }

    private:
        void advance() {
            if (rows_ && !rows_->next()) rows_ = nullptr;
        }
        Rows* rows_ = nullptr;
    };
    // Single pass: `for (Row row : rows)` reads each row of a stored result once.
    iterator begin() { return iterator(this); }
    std::default_sentinel_t end() { return {}; }

private:
    std::unique_ptr<detail::RowsState> state_;
};

}  // namespace nuv::db
