/*
 * Keeps log lines in one separator-joined text, with ends_ holding the offset just past each line,
 * so that reading a line is slicing the text.
 */
#include "generate/params/log_lines.hpp"

#include <ostream>

namespace nuv::generate {

LogLines::LogLines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) push_back(line);
}

LogLines::LogLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) push_back(line);
}

void LogLines::push_back(std::string_view line) {
    // The size is tested before appending, so the line that crosses a nonzero limit is kept whole;
    // after the first drop, appended lines are only counted until clear().
    if (dropped_ > 0 || (limit_ > 0 && text_.size() > limit_)) {
        dropped_ += kSeparator.size() + line.size();
        return;
    }
    // Tests ends_, not text_: an empty first line leaves the text empty but still needs a
    // separator after it.
    if (!ends_.empty()) text_.append(kSeparator);
    text_.append(line);
    ends_.push_back(text_.size());
}

void LogLines::insert(std::size_t position, std::string_view line) {
    if (position >= ends_.size()) {
        push_back(line);
        return;
    }
    // The line and its separator go where line `position` starts; every later end moves by both.
    const std::size_t at = start(position);
    std::string piece(line);
    piece.append(kSeparator);
    text_.insert(at, piece);
    const std::size_t moved = piece.size();
    // Old ends move before the new one goes in. With a one-character separator, "xy" inserted at 1
    // turns ends 1, 3 into 1, 4, 6.
    for (std::size_t i = position; i < ends_.size(); ++i) ends_[i] += moved;
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(position), at + line.size());
}

void LogLines::clear() {
    text_.clear();
    ends_.clear();
    dropped_ = 0;
}

// The view points into text_, so changing the log can invalidate it.
std::string_view LogLines::operator[](std::size_t i) const {
    const std::size_t from = start(i);
    return std::string_view(text_).substr(from, ends_[i] - from);
}

std::vector<std::string> LogLines::to_vector() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (const std::string_view line : *this) lines.emplace_back(line);
    return lines;
}

void PrintTo(const LogLines& lines, std::ostream* out) {
    *out << "{";
    for (std::size_t i = 0; i < lines.size(); ++i) *out << (i ? ", \"" : "\"") << lines[i] << "\"";
    *out << "}";
}

}  // namespace nuv::generate
