// The codecs of the edit operations, note forms and spots: the generic tagged-union
// reading and writing of wire_codec.hpp over their descriptors, compiled here once.

#include "protocol/edits/clock_edit.hpp"
#include "protocol/edits/composition_edit.hpp"
#include "protocol/edits/note_form.hpp"
#include "protocol/edits/playlist_edit.hpp"
#include "protocol/edits/schedule_edit.hpp"
#include "protocol/edits/template_edit.hpp"
#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(ClockEdit)
NUV_DEFINE_OUTLINED_CODEC(CompositionEdit)
NUV_DEFINE_OUTLINED_CODEC(NoteForm)
NUV_DEFINE_OUTLINED_CODEC(PlaylistEdit)
NUV_DEFINE_OUTLINED_CODEC(ScheduleEdit)
NUV_DEFINE_OUTLINED_CODEC(Spot)
NUV_DEFINE_OUTLINED_CODEC(TemplateEdit)

ReadResult<ScheduleEdit> read_schedule_edit(const JsonValue& value) {
    return wire::read_as<ScheduleEdit>(value);
}

ReadResult<ClockEdit> read_clock_edit(const JsonValue& value) { return wire::read_as<ClockEdit>(value); }

}  // namespace nuv::protocol
