/*
 * Parses one WebSocket message into a ClientMessage and writes one back as JSON.
 * read_client_message peeks at the first character and hands the reader to read_object or
 * read_array, which take the id and the session through read_member and the command through
 * read_command. They all advance one JsonReader, whose position marks where a fault is reported.
 * read_held_message then moves the parsed command to the heap behind a CommandHandle.
 */
#include "protocol/commands/client_message.hpp"

#include "protocol/commands/command_handle.hpp"

#include "protocol/commands/command_reader.hpp"
#include "protocol/json/json_reader.hpp"
#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

namespace {

constexpr std::string_view kRecord = "struct ClientMessage";
constexpr std::string_view kArrayLength = "struct ClientMessage with 3 elements";

// The request id and the session are read where they stand; an array or an object in their
// place is refused at its opening bracket, before it is read.
template <class T>
ReadResult<T> read_member(JsonReader& reader) {
    const char first = NUV_TRY(reader.peek_value());
    if (first == '[' || first == '{') {
        // An empty array or object stands in for the real one, as only its kind matters for the
        // type error. The error is taken unchecked, so T must be a type that neither can be read
        // as, which holds for a number and an optional string.
        const JsonValue shape = first == '[' ? JsonValue::array({}) : JsonValue::object({});
        return fail(wire::read_as<T>(shape).error().at(reader.position()));
    }
    const JsonValue value = NUV_TRY(reader.parse_value());
    // The value is already consumed here, so a type error is placed after it, while a bracket
    // above is refused where it opens.
    auto read = wire::read_as<T>(value);
    if (!read) return fail(std::move(read.error()).at(reader.position()));
    return read;
}

// A fault of the message's members (not of their syntax) is reported where the reading
// stands once the container around them has been closed, or would have been: after its
// closing bracket, or before whatever stands where it should.
ReadError after_object(JsonReader& reader, ReadError error) {
    (void)reader.close_object();
    // A failed close does not replace the member's fault; it only decides how far the reader got,
    // and so the position.
    return std::move(error).at(reader.position());
}

ReadError after_array(JsonReader& reader, ReadError error) {
    (void)reader.close_array();
    return std::move(error).at(reader.position());
}

ReadResult<ClientMessage> read_object(JsonReader& reader) {
    NUV_TRY(reader.begin_object());
    std::optional<std::uint64_t> request_id;
    // The outer optional tells that the member was seen, the inner one holds its value, so a
    // session read as none still makes a second "session" a duplicate.
    std::optional<std::optional<std::string>> session;
    std::optional<Command> command;
    for (bool first = true;; first = false) {
        const std::optional<std::string> name = NUV_TRY(reader.next_key(first));
        if (!name) break;
        const bool known = *name == "request_id" || *name == "session" || *name == "command";
        // The optionals are tested, not their contents: a request_id of 0 counts as seen.
        const bool seen = (*name == "request_id" && request_id) || (*name == "session" && session) ||
                          (*name == "command" && command);
        // Refused before the second value is read. Names other than the three may repeat.
        if (known && seen) return fail(after_object(reader, duplicate_field(*name)));
        NUV_TRY(reader.begin_member_value());
        if (*name == "request_id") {
            request_id = NUV_TRY(read_member<std::uint64_t>(reader));
        } else if (*name == "session") {
            session = NUV_TRY(read_member<std::optional<std::string>>(reader));
        } else if (*name == "command") {
            auto read = read_command(reader);
            if (!read) return fail(after_object(reader, std::move(read.error())));
            command = std::move(*read);
        } else {
            // The value of an unknown member is parsed only to get past it, so a syntax fault
            // inside it still fails the message.
            NUV_TRY(reader.parse_value());
        }
    }
    // With both members missing, request_id is the one reported. A missing session is no fault and
    // becomes none below.
    if (!request_id) return fail(missing_field("request_id").at(reader.position()));
    if (!command) return fail(missing_field("command").at(reader.position()));
    return ClientMessage{*request_id, session ? std::move(*session) : std::nullopt, std::move(*command)};
}

// A session left off would mean none, but the command then is missing too.
ReadResult<ClientMessage> read_array(JsonReader& reader) {
    NUV_TRY(reader.begin_array());
    ClientMessage message;
    if (!NUV_TRY(reader.next_element(true))) return fail(invalid_length(0, kArrayLength).at(reader.position()));
    message.request_id = NUV_TRY(read_member<std::uint64_t>(reader));
    if (!NUV_TRY(reader.next_element(false))) return fail(invalid_length(2, kArrayLength).at(reader.position()));
    message.session = NUV_TRY(read_member<std::optional<std::string>>(reader));
    if (!NUV_TRY(reader.next_element(false))) return fail(invalid_length(2, kArrayLength).at(reader.position()));
    auto command = read_command(reader);
    if (!command) return fail(after_array(reader, std::move(command.error())));
    message.command = std::move(*command);
    // No fourth element is asked for: the closing bracket must follow the command.
    NUV_TRY(reader.close_array());
    return message;
}

}  // namespace

ReadResult<ClientMessage> read_client_message(std::string_view text) {
    JsonReader reader(text);
    const char first = NUV_TRY(reader.peek_value());
    ClientMessage message;
    if (first == '{') {
        message = NUV_TRY(read_object(reader));
    } else if (first == '[') {
        message = NUV_TRY(read_array(reader));
    } else {
        // Parsed before it is refused, so that broken syntax is reported as such, while a
        // well-formed 12 gets the type error, placed after it.
        const JsonValue value = NUV_TRY(reader.parse_value());
        return fail(invalid_type(value, kRecord).at(reader.position()));
    }
    NUV_TRY(reader.finish());
    return message;
}

ReadResult<HeldMessage> read_held_message(std::string_view text) {
    // A failed read returns here, before anything is allocated, so a HeldMessage that is returned
    // has a non-null command.
    ClientMessage message = NUV_TRY(read_client_message(text));
    return HeldMessage{message.request_id, std::move(message.session),
                       CommandHandle(new Command(std::move(message.command)))};
}

void write_client_message(JsonWriter& writer, const ClientMessage& message) {
    // The members are kept as untyped addresses, each with the function that casts it back, so the
    // two must agree on the type and the message must outlive write_object.
    wire::ObjectMembers members;
    members.add("request_id", &message.request_id, &wire::write_value<std::uint64_t>);
    members.add("session", &message.session, &wire::write_value<std::optional<std::string>>);
    members.add("command", &message.command, [](JsonWriter& out, const void* command) {
        write_command(out, *static_cast<const Command*>(command));
    });
    members.write_object(writer);
}

}  // namespace nuv::protocol
