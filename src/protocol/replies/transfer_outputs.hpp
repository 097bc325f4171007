#pragma once
// What the transfers between channels and the recycle bin answer: copying whole tables
// from another channel, sending elements to other channels with the copies they already
// hold, and files moved into the recycle bin or back.

#include "domain/value.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <string>
#include <vector>

namespace nuv::protocol {

// A table offered for a copy or a send.
struct CopyTableOption {
    std::string name;  // as "channel_copy" and "send" take it
    std::string caption;
};

template <>
struct RecordInfo<CopyTableOption> {
    static constexpr auto descriptor = describe_record("CopyTableOption",
        member("name", &CopyTableOption::name),
        member("caption", &CopyTableOption::caption));
};

// Copying tables from another channel of the same kind into the session's channel.
struct ChannelCopyOptions {
    bool available = false;
    std::string reason;   // why not, for the user; empty when available
    std::string channel;  // the session's channel, which receives the copy
    std::vector<ChannelInfo> sources;
    std::vector<CopyTableOption> tables;
};

template <>
struct RecordInfo<ChannelCopyOptions> {
    static constexpr auto descriptor = describe_record("ChannelCopyOptions",
        member("available", &ChannelCopyOptions::available),
        member("reason", &ChannelCopyOptions::reason),
        member("channel", &ChannelCopyOptions::channel),
        member("sources", &ChannelCopyOptions::sources),
        member("tables", &ChannelCopyOptions::tables));
};

// A channel that may receive elements.
struct SendChannel {
    std::string acronym;  // "CMN" for the common channel
    std::string name;
    std::vector<std::string> tables;  // the offered tables this channel accepts
};

template <>
struct RecordInfo<SendChannel> {
    static constexpr auto descriptor = describe_record("SendChannel",
        member("acronym", &SendChannel::acronym),
        member("name", &SendChannel::name),
        member("tables", &SendChannel::tables));
};

// Sending the chosen elements of an open grid to other channels.
struct SendOptions {
    bool available = false;
    std::string reason;
    std::vector<CopyTableOption> tables;
    std::vector<SendChannel> channels;
    bool duplicate = false;  // copying the media files too is offered
};

template <>
struct RecordInfo<SendOptions> {
    static constexpr auto descriptor = describe_record("SendOptions",
        member("available", &SendOptions::available),
        member("reason", &SendOptions::reason),
        member("tables", &SendOptions::tables),
        member("channels", &SendOptions::channels),
        member("duplicate", &SendOptions::duplicate));
};

// A copy that a chosen channel already holds of an element to send.
struct SentCopy {
    domain::Value id;  // the chosen element
    std::string channel;
    std::string title;
    domain::Value copy;  // the copy in that channel
    std::string copy_title;
};

template <>
struct RecordInfo<SentCopy> {
    static constexpr auto descriptor = describe_record("SentCopy",
        member("id", &SentCopy::id),
        member("channel", &SentCopy::channel),
        member("title", &SentCopy::title),
        member("copy", &SentCopy::copy),
        member("copy_title", &SentCopy::copy_title));
};

// A media file left where it was, and why.
struct RecycleKept {
    std::string file;  // may be empty: the reason alone is shown
    std::string reason;
};

template <>
struct RecordInfo<RecycleKept> {
    static constexpr auto descriptor = describe_record("RecycleKept",
        member("file", &RecycleKept::file),
        member("reason", &RecycleKept::reason));
};

// Files moved into the recycle bin or back.
struct Recycled {
    std::vector<std::string> done;  // one entry per file moved
    std::vector<RecycleKept> kept;
    // A restore: the recycle-bin rows whose file was kept because another file is at its
    // place; the client may restore them again with overwriting allowed.
    std::vector<domain::Value> exist;
};

template <>
struct RecordInfo<Recycled> {
    static constexpr auto descriptor = describe_record("Recycled",
        member("done", &Recycled::done),
        member("kept", &Recycled::kept),
        member("exist", &Recycled::exist));
};

}  // namespace nuv::protocol
