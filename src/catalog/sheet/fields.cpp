/*
 * Decides how a select field stores its choice, as text or as a number, and supplies the fixed
 * labels of the lists that need no table. Only the execution modes depend on the element's table.
 */
#include "catalog/sheet/fields.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::sheet {

// Both directions of field_values.cpp ask this, so moving a source between the groups changes what
// is shown and what is stored together.
bool is_text_coded(OptionSource source) {
    switch (source) {
    case OptionSource::Source:
    case OptionSource::MixerInput:
    case OptionSource::ProgramDetails:
    case OptionSource::Origin:
    case OptionSource::Nationality:
    case OptionSource::Archive: return true;
    case OptionSource::ExecutionMode:
    case OptionSource::ForceField:
    case OptionSource::KeepAspect:
    case OptionSource::Automation:
    case OptionSource::EpgCategory: return false;
    }
    return false;
}

std::vector<std::pair<std::int64_t, std::string_view>> value_labels(OptionSource source, TableRef table) {
    switch (source) {
    case OptionSource::KeepAspect: return {{0, "Default"}, {1, "None"}, {2, "Letter Box"}, {3, "Crop"}};
    case OptionSource::ForceField:
        return {{0, "Automatic"}, {1, "First Field 1"}, {2, "First Field 2"}, {3, "Progressive"}};
    // Leaves the switch because this list is filtered by table below.
    case OptionSource::ExecutionMode: break;
    default: return {};
    }
    // The sheet offers a voice-over only its two voice-over modes, an announce no plain
    // voice-over, and only a clip the background.
    const std::string_view name = table.name();
    // The order of the tests matters: plain voice-over and background are settled by table before
    // the last line admits the modes numbered up to ModeAutoVoiceOver.
    const auto offered = [&](std::uint8_t mode) {
        if (name == "voiceover") return mode == ModeVoiceOver || mode == ModeAutoVoiceOver;
        if (mode == ModeVoiceOver) return name != "announces";
        if (mode == ModeBackground) return name == "clips";
        return mode <= ModeAutoVoiceOver;
    };
    std::vector<std::pair<std::int64_t, std::string_view>> modes;
    for (const ModeCaption& item : execution_mode_captions)
        if (offered(item.mode)) modes.emplace_back(item.mode, item.caption);
    return modes;
}

}  // namespace nuv::catalog::sheet
