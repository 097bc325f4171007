/*
 * Writes replies, events, errors and snapshots as JSON text, each function with a JsonWriter of
 * its own and no shared state. The WebSocket messages use the Tree form and the HTTP bodies the
 * Text form; two helpers hold the parts common to both. Member order comes from the order of the
 * calls, so moving a call changes the text sent.
 */
#include "server/ws_messages.hpp"

#include "protocol/json/json_writer.hpp"
#include "protocol/replies/menu_writers.hpp"
#include "protocol/replies/result_handle.hpp"

#include <variant>

namespace nuv::server {

namespace {

using protocol::JsonWriter;
using protocol::OutputForm;

// The snapshot's members; in the tree form in the order of their names, "type" among them.
void write_snapshot_members(JsonWriter& writer, const engine::Snapshot& snapshot) {
    // A member added to the snapshot goes in both branches: here at its alphabetical place, below
    // at its place in the declaration. Only this branch writes "type", which tells a WebSocket
    // client which event it got.
    if (writer.sorted()) {
        protocol::write_channel_infos(writer, "channels", snapshot.channels);
        writer.key("default_channel");
        writer.string(snapshot.default_channel);
        writer.key("engine_version");
        writer.string(snapshot.engine_version);
        writer.key("login_required");
        writer.boolean(snapshot.login_required);
        writer.key("protocol_version");
        writer.unsigned_integer(snapshot.protocol_version);
        protocol::write_table_infos(writer, "tables", snapshot.tables);
        writer.key("type");
        writer.string("snapshot");
        return;
    }
    writer.key("protocol_version");
    writer.unsigned_integer(snapshot.protocol_version);
    writer.key("engine_version");
    writer.string(snapshot.engine_version);
    protocol::write_table_infos(writer, "tables", snapshot.tables);
    writer.key("login_required");
    writer.boolean(snapshot.login_required);
    protocol::write_channel_infos(writer, "channels", snapshot.channels);
    writer.key("default_channel");
    writer.string(snapshot.default_channel);
}

// A command's answer: its request id and its result, in this order in both forms.
void write_id_and_result(JsonWriter& writer, const engine::EngineReply& reply) {
    // "request_id" sorts before "result", so one order serves both forms.
    writer.key("request_id");
    writer.unsigned_integer(reply.request_id);
    writer.key("result");
    // The result is dereferenced unchecked: a reply must hold one.
    protocol::write_held_result(writer, *reply.result);
}

}  // namespace

std::string reply_message(const engine::EngineReply& reply) {
    JsonWriter writer(OutputForm::Tree);
    writer.begin_object();
    writer.key("kind");
    writer.string("reply");
    write_id_and_result(writer, reply);
    writer.end_object();
    return writer.text();
}

std::string event_message(const engine::SeqEvent& event) {
    JsonWriter writer(OutputForm::Tree);
    writer.begin_object();
    writer.key("event");
    writer.begin_object();
    // The event holds a shared pointer to a snapshot or a TableChanged; std::get below would throw
    // for another kind. The double dereference goes through the variant's pointer and the shared
    // one, which must not be null.
    if (const auto* snapshot = std::get_if<std::shared_ptr<const engine::Snapshot>>(&event.event)) {
        write_snapshot_members(writer, **snapshot);
    } else {
        writer.key("table");
        writer.string(std::get<engine::TableChanged>(event.event).table.name());
        writer.key("type");
        writer.string("table_changed");
    }
    writer.end_object();
    // These follow the nested object because "event", "kind" and "seq" are in ascending order.
    writer.key("kind");
    writer.string("event");
    writer.key("seq");
    writer.unsigned_integer(event.seq);
    writer.end_object();
    return writer.text();
}

// The session sends this for a text message it could not read as a command, so there is no request
// id to return.
std::string error_message(std::string_view text) {
    JsonWriter writer(OutputForm::Tree);
    writer.begin_object();
    writer.key("kind");
    writer.string("error");
    writer.key("message");
    writer.string(text);
    writer.end_object();
    return writer.text();
}

// Unlike reply_message, the body has no "kind".
std::string http_command_reply(const engine::EngineReply& reply) {
    JsonWriter writer(OutputForm::Text);
    writer.begin_object();
    write_id_and_result(writer, reply);
    writer.end_object();
    return writer.text();
}

// The Text form takes the second branch of write_snapshot_members.
std::string http_snapshot(const engine::Snapshot& snapshot) {
    JsonWriter writer(OutputForm::Text);
    writer.begin_object();
    write_snapshot_members(writer, snapshot);
    writer.end_object();
    return writer.text();
}

}  // namespace nuv::server
