// The records of the editors, the daily schedule, generation, printing, imports,
// transfers, tools, logs and the device manager, byte for byte in both forms: the exact
// members of the smallest records, the members left out and those written empty.

#include "reply_goldens.hpp"
#include "schedule/daily/day_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace reply_records_test {

using namespace nuv::protocol;
using namespace nuv::protocol::testing;
using nuv::domain::Value;
using nuv::schedule::daily::set_day_figures;

// An id without a value is written as null and empty blocks or counts as [], while a clock's empty
// row modes and a composition's empty keys and notes must leave no member at all.
TEST(ReplyRecords, EditorStates) {
    ClockState with_keys;
    with_keys.name = "C";
    with_keys.keys = {4};
    // A default template state stands at day 1, as the template in EditorsOpened shows, so a
    // written 3 can come only from here.
    TemplateState no_rows;
    no_rows.day = 3;
    expect_goldens({
        {"a playlist state with nothing to add", PlaylistState{},
         R"({"Ok":{"type":"playlist_state","id":null,"count":0,"total":0,"duration":0,"start":0,"modified":false,"clipboard":0}})"},
        {"a clock state with keys and no row modes", with_keys,
         R"({"Ok":{"type":"clock_state","id":null,"name":"C","count":0,"total":0,"blocks":[],"clipboard":0,"keys":[4]}})"},
        {"a template day without rows", no_rows,
         R"({"Ok":{"type":"template_state","id":null,"name":"","day":3,"counts":[],"next_begin":0,"clipboard":0}})"},
        {"a composition state without keys or notes", CompositionState{7, 1, 500, false, {}, {}},
         R"({"Ok":{"type":"composition_state","id":7,"count":1,"duration":500,"modified":false}})"},
    });
}

TEST(ReplyRecords, EditorsOpened) {
    ClockOut clock;
    clock.sheet = 2;
    clock.channel = "RDX";
    // Differs from the clock in the show flag and the rights alone. A false flag is left out: the
    // clock's golden goes straight from sheet to channel, where this one must have "show":true.
    ClockOut show = clock;
    show.show = true;
    show.rights = {{3, "lucia", false}};
    PlaylistOut filler;
    filler.sheet = 1;
    filler.filler = true;
    // A table with its modes is written as a two-item array, ["songs",[]], not as an object, so
    // sorting for the tree form leaves the order inside the pair alone.
    filler.table_modes = {{"songs", {}}};
    // The question belongs to the state: it is expected inside "state", after the clipboard count,
    // and is left out when unset, as in the empty playlist state of EditorStates.
    filler.state.ask_start = IntermissionAsk{5, 0, 60'000};
    // Lists a clock writes even when empty. The text has no comma at either end, so the pieces
    // joined around it must bring their own.
    const std::string lists =
        R"("note_kinds":[],"corrections":[],"announce_fields":[],"time_signals":[],"announce_categories":[],"announce_groups":[])";
    expect_goldens({
        {"a new clock: no creation, every head member, no show", clock,
         R"({"Ok":{"type":"clock","sheet":2,"channel":"RDX","head":{"name":"","replace_name":"","duration":0,"id_automation":0,"note":"","rules":[],"rights":[]},"read_only":false,"libraries":[],"modes":[],"automations":[],"rules":[],"rights":[],"rights_editable":false,)" +
             lists + R"(,"state":{"id":null,"name":"","count":0,"total":0,"blocks":[],"clipboard":0}}})"},
        {"the Filler list with its intermission question", filler,
         R"({"Ok":{"type":"playlist","sheet":1,"id":null,"description":"","filler":true,"read_only":false,"cinema":false,"libraries":[],"modes":[],"table_modes":[["songs",[]]],"state":{"id":null,"count":0,"total":0,"duration":0,"start":0,"modified":false,"clipboard":0,"ask_start":{"key":5,"start":0,"max":60000}}}})"},
        {"a template without creation or lock", TemplateOut{4, "RDX", {"T", "", {}, false}, std::nullopt, false, std::nullopt, false, {}, {}},
         R"({"Ok":{"type":"template","sheet":4,"channel":"RDX","head":{"name":"T","note":"","rules":[],"used_for_creation":false},"read_only":false,"can_export":false,"rules":[],"state":{"id":null,"name":"","day":1,"counts":[],"next_begin":0,"clipboard":0}}})"},
    });
    // A clock has rights both in its head and beside it. The tree fragment can match only the
    // outer ones, since it goes on with rights_editable, which the head does not have.
    expect_holds(show, R"("sheet":2,"show":true,"channel":"RDX")",
                 R"("rights":[{"edit_scheduler":false,"user":"lucia","user_id":3}],"rights_editable":false,"rules":[],"sheet":2,"show":true,)");
}

TEST(ReplyRecords, DailySchedule) {
    ScheduleState empty_day;
    empty_day.date = {2024, 3, 10};
    // With no rows the whole day is missing: 24 x 3600 x 1000 = 86400000 milliseconds, with a
    // runtime from 0 to 0. The text "Vuoto" is not expected in the written state.
    set_day_figures(empty_day, {0, 0, nuv::schedule::daily::kDayLength}, {}, "Vuoto");
    ScheduleState exported = empty_day;
    // The empty message and the false flag are left out, so {"ok":true} is the whole export
    // object.
    exported.export_result = ScheduleExportOut{true, "", false};
    exported.import_ask = ScheduleImportAsk{ImportAskKind::Replace, {}};
    ScheduleOut whole_day;
    whole_day.sheet = 3;
    whole_day.channel = "RDX";
    whole_day.state = empty_day;
    ScheduleOut per_clock = whole_day;
    // A clock at hour 0 without id or name is still a clock and is written as {"begin_hour":0}.
    // Deciding by a nonzero hour instead of by presence would lose it.
    per_clock.clock = ScheduleClock{0, std::nullopt, ""};
    // Shared by two goldens. The export result and the import question are written after the
    // clipboard count, so the second golden can append them to this same text.
    const std::string empty_state_text =
        R"("date":"2024-03-10","read_only":false,"modified":false,"created":false,"count":0,"runtime_start":0,"runtime_end":0,"missing_time":86400000,"undo":[],"redo":[],"clipboard":0)";
    // The stored day ends at 86400005, 5 milliseconds past a full day of 86400000, hence a missing
    // time of -5: the sign is kept, not clamped to 0. The absent export time leaves no member.
    expect_goldens({
        {"a day without rows: no problems, no questions, undo and redo empty", empty_day,
         R"({"Ok":{"type":"schedule_state",)" + empty_state_text + "}}"},
        {"an export with nothing to say, an import into a day with rows", exported,
         R"({"Ok":{"type":"schedule_state",)" + empty_state_text +
             R"(,"export":{"ok":true},"import_ask":{"kind":"replace"}}})"},
        {"stored days: one never exported, a negative missing time",
         outcome::ScheduleDays{{{{2024, 3, 9}, -5, 0, 86'400'005, std::nullopt}}},
         R"({"Ok":{"type":"schedule_days","days":[{"date":"2024-03-09","missing_time":-5,"runtime_start":0,"runtime_end":86400005}]}})"},
        {"an empty range of days", outcome::ScheduleDays{}, R"({"Ok":{"type":"schedule_days","days":[]}})"},
        {"an empty clock list", outcome::ScheduleClocks{}, R"({"Ok":{"type":"schedule_clocks","clocks":[]}})"},
    });
    // In the text form a clock would stand between import_playlist and state, so these neighbours
    // rule it out. In the tree form a clock sorts up beside corrections, so there the fragment
    // checks the order alone.
    expect_holds(whole_day, R"("import_playlist":false,"state":{)", R"("import_playlist":false,"libraries":[])");
    EXPECT_EQ(written(whole_day, OutputForm::Text).find("\"clock\""), std::string::npos);
    expect_holds(per_clock, R"("import_playlist":false,"clock":{"begin_hour":0},"state":{)",
                 R"("clock":{"begin_hour":0},"corrections":[])");
}

// A kind's own members are written beside "kind" in the same object, while a spot is a nested
// object with its own "type". A stop set without correction writes null instead of dropping the
// member. The announcement's texts all differ, so two of them swapped would fail the comparison.
TEST(ReplyRecords, NoteForms) {
    expect_goldens({
        {"wait user: the kind alone", NoteForm{NoteForm::WaitUser{}}, R"({"Ok":{"type":"note_form","kind":"wait_user"}})"},
        {"a stop set without correction", NoteForm{NoteForm::StopSet{0, 60'000, false, std::nullopt}},
         R"({"Ok":{"type":"note_form","kind":"stop_set","start":0,"end":60000,"relative":false,"correction":null}})"},
        {"a break at a label", NoteForm{NoteForm::Break{{Spot::Label{"Spot 1"}}, 30'000}},
         R"({"Ok":{"type":"note_form","kind":"break","spot":{"type":"label","text":"Spot 1"},"length":30000}})"},
        {"an advertising space without a fixed place", NoteForm{NoteForm::AdvSpace{{Spot::Generic{}}, 0}},
         R"({"Ok":{"type":"note_form","kind":"adv_space","spot":{"type":"generic"},"length":0}})"},
        {"an announcement", NoteForm{NoteForm::Announce{2, true, "TITLE", "D", "G", "C"}},
         R"({"Ok":{"type":"note_form","kind":"announce","step":2,"skip":true,"field":"TITLE","description":"D","group":"G","category":"C"}})"},
    });
}

TEST(ReplyRecords, GenerationAndEvents) {
    GenerateOut nothing_asked{{2024, 3, 10}, true, 48, std::nullopt, {}, std::nullopt, std::nullopt};
    GenerateOut retry = nothing_asked;
    retry.made = false;
    retry.rows = 0;
    retry.ask = GenerateAsk{GenerateAsk::Retry{}};
    // Copied from retry, so the question alone differs. Its own members follow its kind: none for
    // retry, the list [3,5] for clocks. Both replies still write made as false and rows as 0.
    GenerateOut clocks = retry;
    clocks.ask = GenerateAsk{GenerateAsk::Clocks{{3, 5}}};
    EventSourcesOut no_sources;
    // The event golden pins the defaults of an empty form, and some are not zero: loop_stream 3,
    // rows 3 and length 8500. Changing such a default breaks this case even when the writer is
    // untouched.
    expect_goldens({
        {"a form without templates, reference or saved options", GenerateFormOut{},
         R"({"Ok":{"type":"generate_form","templates":[],"can_export":false}})"},
        {"a day made without question", nothing_asked,
         R"({"Ok":{"type":"generated","date":"2024-03-10","made":true,"rows":48}})"},
        {"the retry question", retry,
         R"({"Ok":{"type":"generated","date":"2024-03-10","made":false,"rows":0,"ask":{"kind":"retry"}}})"},
        {"the clocks question", clocks,
         R"({"Ok":{"type":"generated","date":"2024-03-10","made":false,"rows":0,"ask":{"kind":"clocks","clocks":[3,5]}}})"},
        {"an event whose text sets nothing: every parameter", EventForm{},
         R"({"Ok":{"type":"event_form","banner_type":"","item":"","params":{"element":"","file":"","folder":"","cmd":"","tags":[],"scene_type":"","rect_source":[0,0,0,0],"rect_target":[0,0,0,0],"scene":0,"loop_stream":3,"gain_stream":0,"gain":0,"scale":"","width":0,"height":0,"rows":3,"length":8500,"length_argument":0,"comp_item":"","item_argument":"","vars":[],"automation":0},"free":""}})"},
        {"event sources without lists or own automation", no_sources,
         R"({"Ok":{"type":"event_sources","compositions":[],"items":[],"scenes":[],"automations":[],"tags":[],"elements":[],"scales":[],"gain_streams":[],"banner_types":[],"var_values":[],"folders":{"graphics":"","media":"","playlist":""}}})"},
    });
}

TEST(ReplyRecords, PrintedTables) {
    SchedulePrintOut no_days{"Radio", {{"Ora", 120, false}}, {}};
    CheckFilesOut nothing_found{"T", "0 file", {{"File", 900, false}}, {}, ""};
    // The row's two empty texts are left out, giving {"cells":["a"],"font":"b"}, although the
    // files check writes its own empty text as "text":"". A column writes "right" when it is true
    // and drops it when false.
    LogReadOut velmo{"Log", "/log", false, {{"Ora", 120, true}}, {{{"a"}, "", "", "b"}}, std::nullopt};
    expect_goldens({
        {"a printout without days, a left-aligned column", no_days,
         R"({"Ok":{"type":"schedule_print","channel":"Radio","columns":[{"caption":"Ora","width":120}],"days":[]}})"},
        {"a files check that found nothing", nothing_found,
         R"({"Ok":{"type":"check_files","title":"T","summary":"0 file","columns":[{"caption":"File","width":900}],"rows":[],"text":""}})"},
        {"a log without details, a right-aligned column, a bold row", velmo,
         R"({"Ok":{"type":"log_read","title":"Log","folder":"/log","found":false,"columns":[{"caption":"Ora","width":120,"right":true}],"rows":[{"cells":["a"],"font":"b"}]}})"},
    });
}

TEST(ReplyRecords, ImportsAndTransfers) {
    // The other statuses are copies of this one, so whatever is set here shows up in each of their
    // goldens.
    ImportStatus finished;
    finished.table = "songs";
    ImportStatus half = finished;
    // 50 is exact in binary, so widening it changes no digit and the tree form can be derived from
    // the text. A whole percent still keeps its ".0".
    half.percent = 50.0F;
    // A 32-bit value: the text form writes its own shortest digits, the tree form those of
    // the value widened to 64 bits.
    ImportStatus third = finished;
    // The nearest float to 100/3 gives 33.333332 in the text form. Sorting that text would keep
    // those digits and never reach the 33.33333206176758 of the widened value, so this golden
    // gives its tree form too.
    third.percent = 100.0F / 3.0F;
    ImportStatus not_finite = finished;
    // JSON has no NaN, so a percent that is set but not a number becomes null. A percent that is
    // not set, as in finished, leaves no member.
    not_finite.percent = std::numeric_limits<float>::quiet_NaN();
    ImportOptions no_notes;
    no_notes.table = "commercials";
    no_notes.filters = {{"Tutti i file", {}}};
    no_notes.advertising = true;
    // Set against the import options above: here empty notes are written as [], there they are
    // left out.
    ExternalOptions no_external_notes;
    // Stops after current because an optional percent comes next, before imported.
    const std::string finished_text =
        R"("table":"songs","running":false,"total":0,"done":0,"current":"")";
    // The ten members of the first case are counted without "type": five in the shared text and
    // five from imported to cancelled. The default settings are pinned in their written spelling,
    // COPY and DEFAULT in capitals but copy and skip in small letters. In the last case nine zeros
    // stand between the duration and the 7, so the 7 reaches execution_mode only while the order
    // of the fields holds.
    expect_goldens({
        {"a job with no percent, element, segments or source: exactly ten members", finished,
         R"({"Ok":{"type":"import_status",)" + finished_text +
             R"(,"imported":0,"skipped":0,"failed":0,"lines":[],"cancelled":false}})"},
        {"a percent of 50", half,
         R"({"Ok":{"type":"import_status",)" + finished_text +
             R"(,"percent":50.0,"imported":0,"skipped":0,"failed":0,"lines":[],"cancelled":false}})"},
        {"a percent of one third", third,
         R"({"Ok":{"type":"import_status",)" + finished_text +
             R"(,"percent":33.333332,"imported":0,"skipped":0,"failed":0,"lines":[],"cancelled":false}})",
         R"({"Ok":{"cancelled":false,"current":"","done":0,"failed":0,"imported":0,"lines":[],"percent":33.33333206176758,"running":false,"skipped":0,"table":"songs","total":0,"type":"import_status"}})"},
        {"a percent that is not a number", not_finite,
         R"({"Ok":{"type":"import_status",)" + finished_text +
             R"(,"percent":null,"imported":0,"skipped":0,"failed":0,"lines":[],"cancelled":false}})"},
        {"the commercial lists without notes: default settings, a filter without extensions", no_notes,
         R"({"Ok":{"type":"import_options","table":"commercials","sources":[],"subfolders":[],"profiles":[],"name_formats":false,"filters":[{"text":"Tutti i file","extensions":[]}],"settings":{"source":0,"subfolder":"","operation":"COPY","profile":"","name_format":"DEFAULT","metadata":false,"existing_file":"copy","duplicate":"skip"},"folder":"","reader":"","segments":false,"advertising":true,"day_folder":""}})"},
        {"external data without notes still writes them", no_external_notes,
         R"({"Ok":{"type":"external_options","available":false,"config_file":"","config_found":false,"song_folder":"","clip_folder":"","song_files":0,"clip_files":0,"musicmaster_file":"","musicmaster_found":false,"notes":[],"export":{"available":false,"config_file":"","config_found":false,"song_folder":"","clip_folder":"","since":""}}})"},
        {"a channel copy that is not available", ChannelCopyOptions{false, "scegli un canale singolo", "ALL", {}, {}},
         R"({"Ok":{"type":"channel_copy_options","available":false,"reason":"scegli un canale singolo","channel":"ALL","sources":[],"tables":[]}})"},
        {"no copies", outcome::SentCopies{}, R"({"Ok":{"type":"sent_copies","copies":[]}})"},
        {"nothing moved", Recycled{}, R"({"Ok":{"type":"recycled","done":[],"kept":[],"exist":[]}})"},
        {"an element without artist", PlayItem{"t", "Meteo", "", "/m/meteo.mp3", false, 60'000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
         R"({"Ok":{"type":"playable","token":"t","title":"Meteo","file":"/m/meteo.mp3","exists":false,"duration":60000,"mark_in":0,"mark_out":0,"mix_in":0,"mix_out":0,"fade_in":0,"fade_out":0,"intro":0,"outtro":0,"volume":0,"execution_mode":7}})"},
    });
    ImportStatus lines = finished;
    lines.lines = {{"a.mp3", ImportOutcome::Failed, "illeggibile", std::nullopt}, {"b.mp3", ImportOutcome::Listed, "lista", 3}};
    // A segment that replaces nothing drops "replace" but still writes its empty values as {}. The
    // null held by T is a value, so it must come out as "T":null and not be skipped like an absent
    // member.
    lines.segments = {{"s.mp3", std::nullopt, std::nullopt, {}}, {"t.mp3", 2, std::nullopt, {{"T", JsonValue::null()}}}};
    // The text fragment runs to the closing braces of the reply, which shows that segments is the
    // record's last member there.
    expect_holds(lines,
                 R"("lines":[{"file":"a.mp3","outcome":"failed","text":"illeggibile"},{"file":"b.mp3","outcome":"listed","text":"lista","id":3}],"cancelled":false,"segments":[{"file":"s.mp3","values":{}},{"file":"t.mp3","replace":2,"values":{"T":null}}]}})",
                 R"("segments":[{"file":"s.mp3","values":{}},{"file":"t.mp3","replace":2,"values":{"T":null}}],"skipped":0,)");
}

// Tools options drop their false flags, so a session without rights gets the type alone. Database
// info writes backup as false and a last_backup_size of 0 even when there is no file.
TEST(ReplyRecords, ToolsDatabaseAndLogs) {
    DatabaseInfo no_backup{"radio10", true, std::nullopt, false, std::nullopt, 0, std::nullopt, std::nullopt};
    DatabaseInfo running = no_backup;
    // A running job writes ok as false and drops its empty message. The start time is expected to
    // stop at the seconds, without the seventh part, which is 0 here.
    running.job = DatabaseJob{DatabaseJobKind::Restore, {2024, 3, 9, 8, 0, 0, 0}, true, false, ""};
    ImportOptions settings;
    // Operation, name format and file mode differ from the defaults in the commercials golden, and
    // each has its own spelling: MOVE, TITLE-ARTIST with a hyphen, original in small letters.
    settings.settings = {-1, "", ImportOperation::Move, "", NameFormat::TitleArtist, false, ExistingFileMode::Original,
                         DuplicateMode::Skip};
    expect_goldens({
        {"a session without any tools right", ToolsOptions{}, R"({"Ok":{"type":"tools_options"}})"},
        {"only the suite's own log", ToolsOptions{{{LogSource::Velmo, "Velmo Zentaro"}}, false, false},
         R"({"Ok":{"type":"tools_options","logs":[{"source":"velmo","caption":"Velmo Zentaro"}]}})"},
        {"no backup file and no job", no_backup,
         R"({"Ok":{"type":"database_info","database":"radio10","export":true,"backup":false,"last_backup_size":0}})"},
        {"a running restore without message", running,
         R"({"Ok":{"type":"database_info","database":"radio10","export":true,"backup":false,"last_backup_size":0,"job":{"kind":"restore","started":"2024-03-09T08:00:00","running":true,"ok":false}}})"},
        {"a source no computer wrote", LogDaysOut{}, R"({"Ok":{"type":"log_days","machines":[],"days":[]}})"},
    });
    expect_holds(settings,
                 R"("settings":{"source":-1,"subfolder":"","operation":"MOVE","profile":"","name_format":"TITLE-ARTIST","metadata":false,"existing_file":"original","duplicate":"skip"})",
                 R"("settings":{"duplicate":"skip","existing_file":"original","metadata":false,"name_format":"TITLE-ARTIST","operation":"MOVE","profile":"","source":-1,"subfolder":""})");
}

TEST(ReplyRecords, DeviceManager) {
    DevMgrOut nothing;
    nuv::config::devmgr::Device unknown;
    // A device with just a key has no kind, and that is expected as "kind":null, unlike the absent
    // lock of the record around it, which is dropped.
    unknown.key = "X";
    nuv::config::devmgr::TagDetail blank;
    // A pair of empty texts is still an entry: it must come out as ["",""].
    blank.raw = {{"", ""}};
    expect_goldens({
        {"no instance configured, no lock", nothing,
         R"({"Ok":{"type":"dev_mgr","list":"commands","managers":[],"manager":"","read_only":false,"devices":[],"local":[],"machines":[],"commands":[]}})"},
        {"a tag without steps", outcome::DevTags{{{"T9", "", false, "", {}}}},
         R"({"Ok":{"type":"dev_tags","tags":[{"id":"T9","description":"","enabled":false,"execute_tag":"","details":[]}]}})"},
        {"a schedule row with empty texts", outcome::DevSchedule{},
         R"({"Ok":{"type":"dev_schedule","row":{"id":"","enabled":false,"description":"","days":"","date_start":"","date_end":"","hour":0,"tag":"","tag_title":""}}})"},
    });
    DevMgrOut one;
    one.devices = {unknown};
    expect_holds(one,
                 R"("devices":[{"key":"X","description":"","enabled":false,"kind":null,"computer":"","suffix":"","inputs":[],"outputs":[],"max_preset":0,"has_preview":false,"only_afv":false,"processor_type":0,"projector_type":0}])",
                 R"("devices":[{"computer":"","description":"","enabled":false,"has_preview":false,"inputs":[],"key":"X","kind":null,"max_preset":0,"only_afv":false,"outputs":[],"processor_type":0,"projector_type":0,"suffix":""}])");
    // The closing brackets show that, in the text form, raw ends a step and details ends a tag.
    expect_holds(outcome::DevTags{{{"T", "", true, "", {blank}}}}, R"("projector_value":"","raw":[["",""]]}]}]}})",
                 R"("raw":[["",""]],"serial_command":"")");
}

}  // namespace reply_records_test
