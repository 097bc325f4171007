// The clocks and templates area (catalog.clocks()) on the MySQL backend: each operation runs
// over the backend context with the statements of the module folders. The class is seen only
// here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/mysql/clock_db/clock_choices.hpp"
#include "catalog/mysql/clock_db/clock_copy.hpp"
#include "catalog/mysql/clock_db/clock_element_refs.hpp"
#include "catalog/mysql/clock_db/clock_reading.hpp"
#include "catalog/mysql/clock_db/clock_rights.hpp"
#include "catalog/mysql/clock_db/clock_save.hpp"
#include "catalog/mysql/clock_db/clock_element_save.hpp"
#include "catalog/mysql/clock_db/hour_clocks.hpp"
#include "catalog/mysql/clock_db/peer_channels.hpp"
#include "catalog/mysql/clock_db/show_clocks.hpp"
#include "catalog/mysql/clock_db/time_signals.hpp"
#include "catalog/mysql/composition_db/composition_reading.hpp"
#include "catalog/mysql/composition_db/composition_save.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/manualpl_db/channel_timing.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_reading.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_save.hpp"
#include "catalog/mysql/template_db/template_storage.hpp"

namespace nuv::catalog::mysql {

namespace {

class ClocksDb final : public ClocksAndTemplates {
public:
    explicit ClocksDb(Backend& backend) : backend_(backend) {}

    CatalogResult<std::optional<ClockRead>> read_clock(std::int64_t id) override {
        return clock_db::read_clock(backend_, id);
    }

    CatalogResult<std::optional<ClockFull>> read_clock_full(std::int64_t id) override {
        return clock_db::read_clock_body(backend_, id);
    }

    CatalogResult<std::optional<ClockFull>> read_show_clock(std::int64_t id) override {
        return clock_db::read_show_clock(backend_, id);
    }

    CatalogResult<std::vector<ClockRecord>> clocks_of_channels(std::span<const std::string> channels) override {
        return clock_db::clocks_of_channels(backend_, channels);
    }

    CatalogResult<std::vector<ClockElementOf>> clock_elements_of(std::span<const std::int64_t> clocks) override {
        return clock_db::clock_elements_of(backend_, clocks);
    }

    CatalogResult<ClockChoices> clock_choices(std::string_view channel) override {
        return clock_db::clock_choices(backend_, channel);
    }

    CatalogResult<std::vector<RowMap>> clock_element_refs(std::string_view table,
                                                          std::span<const std::int64_t> ids) override {
        return clock_db::clock_element_refs(backend_, table, ids);
    }

    CatalogResult<std::int64_t> time_signal_length(std::string_view category) override {
        return clock_db::time_signal_length(backend_, category);
    }

    CatalogResult<std::map<std::int64_t, std::string>> clock_names(std::span<const std::int64_t> ids) override {
        return clock_db::clock_names(backend_, ids);
    }

    CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(std::string_view channel,
                                                                       domain::Date day) override {
        return clock_db::playlist_radio_files(backend_, channel, day);
    }

    std::optional<ChannelTimeCorrection> time_correction(std::string_view channel) override {
        return manualpl_db::time_correction(backend_, channel);
    }

    CatalogResult<std::vector<UserClockRight>> clock_users(std::optional<std::int64_t> clock,
                                                           std::string_view channel) override {
        return clock_db::clock_users(backend_, clock, channel);
    }

    CatalogResult<std::vector<std::int64_t>> user_editable_clocks(std::string_view user) override {
        return clock_db::user_editable_clocks(backend_, user);
    }

    CatalogResult<PeerChannels> peer_channels(std::string_view channel) override {
        return clock_db::peer_channels(backend_, channel);
    }

    CatalogResult<std::int64_t> save_clock(const ClockRecord& head, std::string_view update_name,
                                           std::span<const UserClockRight> rights,
                                           const domain::DateTime& now) override {
        return clock_db::save_clock(backend_, head, update_name, rights, now);
    }

    CatalogResult<std::vector<std::int64_t>> save_clock_elements(
        std::string_view channel, std::span<const ClockElementRecord> elements, std::string_view update_name,
        std::int64_t owner, const domain::DateTime& now, ClockKind kind) override {
        return clock_db::save_clock_elements(backend_, channel, elements, update_name, owner, now, kind);
    }

    CatalogResult<std::int64_t> copy_clock(std::int64_t id, std::string_view channel,
                                           std::string_view update_name, const domain::DateTime& now) override {
        return clock_db::copy_clock(backend_, id, channel, update_name, now);
    }

    CatalogResult<std::optional<TemplateRecord>> read_template(std::int64_t id) override {
        return template_db::read_template(backend_, id);
    }

    CatalogResult<std::vector<ClockSummary>> clock_summaries(std::span<const std::int64_t> ids) override {
        return template_db::clock_summaries(backend_, ids);
    }

    CatalogResult<std::int64_t> save_template(const TemplateRecord& head, std::string_view update_name,
                                              const domain::DateTime& now) override {
        return template_db::save_template(backend_, head, update_name, now);
    }

    CatalogResult<std::vector<std::int64_t>> save_template_week(std::string_view channel,
                                                                std::span<const TemplateRow> rows,
                                                                std::span<const std::int64_t> stored_ids,
                                                                std::string_view update_name,
                                                                std::int64_t template_id,
                                                                const domain::DateTime& now) override {
        return template_db::save_template_week(backend_, channel, rows, stored_ids, update_name, template_id, now);
    }

    CatalogResult<std::optional<CompositionRecord>> read_composition(std::int64_t id) override {
        return composition_db::read_composition(backend_, id);
    }

    CatalogResult<CompositionSaveOutcome> save_composition(const CompositionSave& save) override {
        return composition_db::save_composition(backend_, save);
    }

    CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(std::int64_t id) override {
        return manualpl_db::read_manual_playlist(backend_, id);
    }

    CatalogResult<std::optional<std::int64_t>> find_manual_playlist(std::string_view channel,
                                                                     std::string_view description) override {
        return manualpl_db::find_manual_playlist(backend_, channel, description);
    }

    CatalogResult<std::vector<RowMap>> segments_of(std::span<const std::int64_t> programs) override {
        return manualpl_db::segments_of(backend_, programs);
    }

    CatalogResult<ManualPlaylistSaveOutcome> save_manual_playlist(const ManualPlaylistSave& save) override {
        return manualpl_db::save_manual_playlist(backend_, save);
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<ClocksAndTemplates> make_clocks_db(Backend& backend) { return std::make_unique<ClocksDb>(backend); }

}  // namespace nuv::catalog::mysql
