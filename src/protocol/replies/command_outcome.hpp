#pragma once
// CommandOutcome: what a command that succeeded answers, one of the kinds of outcomes.def,
// each written as one object tagged by "type". A kind is its tag alone (Done), an output
// record whose members stand beside the tag, or a record of the kind's own (namespace
// outcome, in its area's output header). Handlers build the records and include only their
// area's header; the dispatcher, which turns them into a CommandOutcome, includes this one.
// reply_writer.hpp writes them. A kind whose record is itself a tagged union (NoteForm)
// writes "type" and then the union's own tag and members.

#include "protocol/replies/devmgr_outputs.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/event_outputs.hpp"
#include "protocol/replies/folder_outputs.hpp"
#include "protocol/replies/generate_outputs.hpp"
#include "protocol/replies/grid_outputs.hpp"
#include "protocol/replies/history_outputs.hpp"
#include "protocol/replies/import_outputs.hpp"
#include "protocol/replies/packet_outputs.hpp"
#include "protocol/replies/print_outputs.hpp"
#include "protocol/replies/rule_outputs.hpp"
#include "protocol/replies/schedule_outputs.hpp"
#include "protocol/replies/session_outputs.hpp"
#include "protocol/replies/setup_outputs.hpp"
#include "protocol/replies/sheet_outputs.hpp"
#include "protocol/replies/tool_outputs.hpp"
#include "protocol/replies/transfer_outputs.hpp"
#include "protocol/edits/note_form.hpp"
#include "protocol/requests/event_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace nuv::protocol {

enum class OutcomeKind : std::uint8_t {
#define NUV_OUTCOME(kind, type, payload) kind,
#include "protocol/replies/outcomes.def"
};

// The "type" of each kind, by OutcomeKind.
inline constexpr std::array kOutcomeTypes{
#define NUV_OUTCOME(kind, type, payload) std::string_view{type},
#include "protocol/replies/outcomes.def"
};

inline constexpr std::size_t kOutcomeKinds = kOutcomeTypes.size();

// The kind of each record: a record is the payload of one kind only.
template <class Record>
struct OutcomeKindOf;

#define NUV_OUTCOME(kind, type, payload)                               \
    template <>                                                        \
    struct OutcomeKindOf<payload> {                                    \
        static constexpr OutcomeKind value = OutcomeKind::kind;        \
    };
#include "protocol/replies/outcomes.def"

struct CommandOutcome {
    using Variant = TaggedUnionOf<void
#define NUV_OUTCOME(kind, type, payload) , payload
#include "protocol/replies/outcomes.def"
        >;

    // Any kind's record, placed by its kind rather than by overload resolution over every
    // alternative (which each file that builds an outcome would otherwise pay for).
    template <class Record, class Plain = std::remove_cvref_t<Record>>
        requires requires { OutcomeKindOf<Plain>::value; }
    CommandOutcome(Record&& record)
        : form(std::in_place_index<static_cast<std::size_t>(OutcomeKindOf<Plain>::value)>,
               std::forward<Record>(record)) {}

    // Out of line (command_outcome.cpp), as Command's: the set of every kind's record is
    // moved and destroyed by code generated once. An outcome goes from its handler to the
    // writer, never copied.
    CommandOutcome(const CommandOutcome&) = delete;
    CommandOutcome(CommandOutcome&&) noexcept;
    CommandOutcome& operator=(const CommandOutcome&) = delete;
    CommandOutcome& operator=(CommandOutcome&&) noexcept;
    ~CommandOutcome();

    OutcomeKind kind() const { return static_cast<OutcomeKind>(form.index()); }

    Variant form;
};

template <>
struct UnionInfo<CommandOutcome> {
    static constexpr std::string_view name = "CommandOutcome";
    static constexpr std::string_view tag = "type";
    static constexpr bool index_tags = false;
    static constexpr auto wire_names = kOutcomeTypes;
    static auto& form(CommandOutcome& outcome) { return outcome.form; }
    static const auto& form(const CommandOutcome& outcome) { return outcome.form; }
};

// The kind whose "type" this is.
std::optional<OutcomeKind> outcome_kind(std::string_view type);

}  // namespace nuv::protocol
