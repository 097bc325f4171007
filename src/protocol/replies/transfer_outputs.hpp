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

NUV_DESCRIBE_RECORD(CopyTableOption,
    member("name", &Record::name),
    member("caption", &Record::caption))

// Copying tables from another channel of the same kind into the session's channel.
struct ChannelCopyOptions {
    bool available = false;
    std::string reason;   // why not, for the user; empty when available
    std::string channel;  // the session's channel, which receives the copy
    std::vector<ChannelInfo> sources;
    std::vector<CopyTableOption> tables;
};

NUV_DESCRIBE_RECORD(ChannelCopyOptions,
    member("available", &Record::available),
    member("reason", &Record::reason),
    member("channel", &Record::channel),
    member("sources", &Record::sources),
    member("tables", &Record::tables))

// A channel that may receive elements.
struct SendChannel {
    std::string acronym;  // "CMN" for the common channel
    std::string name;
    std::vector<std::string> tables;  // the offered tables this channel accepts
};

NUV_DESCRIBE_RECORD(SendChannel,
    member("acronym", &Record::acronym),
    member("name", &Record::name),
    member("tables", &Record::tables))

// Sending the chosen elements of an open grid to other channels.
struct SendOptions {
    bool available = false;
    std::string reason;
    std::vector<CopyTableOption> tables;
    std::vector<SendChannel> channels;
    bool duplicate = false;  // copying the media files too is offered
};

NUV_DESCRIBE_RECORD(SendOptions,
    member("available", &Record::available),
    member("reason", &Record::reason),
    member("tables", &Record::tables),
    member("channels", &Record::channels),
    member("duplicate", &Record::duplicate))

// A copy that a chosen channel already holds of an element to send.
struct SentCopy {
    domain::Value id;  // the chosen element
    std::string channel;
    std::string title;
    domain::Value copy;  // the copy in that channel
    std::string copy_title;
};

NUV_DESCRIBE_RECORD(SentCopy,
    member("id", &Record::id),
    member("channel", &Record::channel),
    member("title", &Record::title),
    member("copy", &Record::copy),
    member("copy_title", &Record::copy_title))

// A media file left where it was, and why.
struct RecycleKept {
    std::string file;  // may be empty: the reason alone is shown
    std::string reason;
};

NUV_DESCRIBE_RECORD(RecycleKept,
    member("file", &Record::file),
    member("reason", &Record::reason))

// Files moved into the recycle bin or back.
struct Recycled {
    std::vector<std::string> done;  // one entry per file moved
    std::vector<RecycleKept> kept;
    // A restore: the recycle-bin rows whose file was kept because another file is at its
    // place; the client may restore them again with overwriting allowed.
    std::vector<domain::Value> exist;
};

NUV_DESCRIBE_RECORD(Recycled,
    member("done", &Record::done),
    member("kept", &Record::kept),
    member("exist", &Record::exist))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct SentCopies {
    std::vector<SentCopy> copies;  // empty: the client sends at once
};

struct RightsSendOptions {
    std::vector<OptionItem> users;
    std::vector<OptionItem> channels;
};

struct RightsSent {
    std::uint64_t added = 0;
    std::uint64_t changed = 0;
    std::vector<std::string> notes;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::SentCopies, member("copies", &Record::copies))

NUV_DESCRIBE_RECORD(outcome::RightsSendOptions,
    member("users", &Record::users),
    member("channels", &Record::channels))

NUV_DESCRIBE_RECORD(outcome::RightsSent,
    member("added", &Record::added),
    member("changed", &Record::changed),
    omitted_when_empty("notes", &Record::notes))

}  // namespace nuv::protocol
