/*
 * Wraps a command's result in an object with the single member Ok or Err and leaves the content to
 * the wire codec, which also writes each item of the menu lists.
 */
#include "protocol/replies/reply_writer.hpp"

#include "protocol/wire/wire_codec.hpp"

#include <vector>

namespace nuv::protocol {

void write_reply_result(JsonWriter& writer, const CommandResult& result) {
    writer.begin_object();
    if (result) {
        writer.key("Ok");
        wire::write_as(writer, *result);
    } else {
        writer.key("Err");
        wire::write_as(writer, result.error());
    }
    writer.end_object();
}

// Defined here, where HeldResult is complete: code that sees only its forward declaration could
// not run the destructor.
void HeldResultDeleter::operator()(HeldResult* result) const noexcept { delete result; }

void write_held_result(JsonWriter& writer, const HeldResult& result) { write_reply_result(writer, result.result); }

namespace {

template <class T>
void write_list(JsonWriter& writer, std::string_view key, std::span<const T> items) {
    // The caller must have an object open; an empty span still writes the key, with an empty
    // array.
    writer.key(key);
    writer.begin_array();
    for (const T& item : items) wire::write_as(writer, item);
    writer.end_array();
}

}  // namespace

void write_channel_infos(JsonWriter& writer, std::string_view key, std::span<const ChannelInfo> channels) {
    write_list(writer, key, channels);
}

void write_table_infos(JsonWriter& writer, std::string_view key, std::span<const catalog::TableInfo> tables) {
    write_list(writer, key, tables);
}

}  // namespace nuv::protocol
