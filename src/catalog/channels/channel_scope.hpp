#pragma once
// A channel selection as program start and commands pass it: every channel ("ALL"), the
// common channel ("CMN"), or one channel by its acronym.

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::catalog {

class ChannelScope {
public:
    enum class Kind : std::uint8_t { All, Common, Channel };

    static ChannelScope all() { return ChannelScope(Kind::All, {}); }
    static ChannelScope common() { return ChannelScope(Kind::Common, {}); }
    static ChannelScope channel(std::string acronym) { return ChannelScope(Kind::Channel, std::move(acronym)); }

    // Trimmed; empty is All; "ALL", "COMMON" and "CMN" in any ASCII case are All and Common;
    // anything else names a channel, in the letter case it was written in.
    static ChannelScope parse(std::string_view text);

    Kind kind() const { return kind_; }
    // The acronym of a Channel scope, empty otherwise.
    const std::string& acronym() const { return acronym_; }
    // "ALL", "CMN" or the acronym.
    std::string code() const;

    friend bool operator==(const ChannelScope&, const ChannelScope&) = default;

private:
    ChannelScope(Kind kind, std::string acronym) : kind_(kind), acronym_(std::move(acronym)) {}
    Kind kind_;
    std::string acronym_;
};

}  // namespace nuv::catalog
