#pragma once
// LogLines: the lines of a slot's log, held as the one text the log is stored as. A slot on a
// station whose artists are held back tries thousands of candidates, two lines each: a string
// apiece made millions of small allocations a day, and the stored log was a copy of them all.
// Here the lines lie end to end, separated by "\r\n", with the end of each kept, so a line is
// read whatever it holds (a title may itself hold a line break).
//
// A log may be told to keep only its first bytes (keep_at_most): a slot of thousands of tries
// writes hundreds of kilobytes, of which the store keeps 64 KiB; past that the lines are only
// measured, so that the stored text can still say how long the whole log was.

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::generate {

class LogLines {
public:
    static constexpr std::string_view kSeparator = "\r\n";

    LogLines() = default;
    LogLines(std::initializer_list<std::string_view> lines);
    explicit LogLines(const std::vector<std::string>& lines);

    void push_back(std::string_view line);
    // Puts the line before line `position` (at the end when there are fewer lines).
    void insert(std::size_t position, std::string_view line);
    // Empties the log; the limit set by keep_at_most stays.
    void clear();
    // Keeps lines while the text is at most `bytes` long (the line that goes past it is kept
    // whole); later lines, and lines inserted after the last one kept, are only counted in
    // whole_size. The kept text is then a prefix of the whole one of at least `bytes` + 1
    // bytes. 0 keeps every line.
    void keep_at_most(std::size_t bytes) { limit_ = bytes; }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const;
    // The lines separated by "\r\n", as the log is stored (the kept ones).
    const std::string& text() const { return text_; }
    // The size the text would have with every line kept.
    std::size_t whole_size() const { return text_.size() + dropped_; }
    std::vector<std::string> to_vector() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const LogLines* lines, std::size_t i) : lines_(lines), i_(i) {}
        std::string_view operator*() const { return (*lines_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

    private:
        const LogLines* lines_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const LogLines&, const LogLines&) = default;
    friend void PrintTo(const LogLines& lines, std::ostream* out);

private:
    std::size_t start(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1] + kSeparator.size(); }

    std::string text_;
    std::vector<std::size_t> ends_;  // where each line ends in text_
    std::size_t limit_ = 0;          // of text_, 0 for none
    std::size_t dropped_ = 0;        // bytes of the lines not kept, with their separators
};

}  // namespace nuv::generate
