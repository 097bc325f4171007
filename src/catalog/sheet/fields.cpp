#include "catalog/sheet/fields.hpp"

#include "domain/text.hpp"

namespace nuv::catalog::sheet {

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

std::vector<std::pair<std::int64_t, std::string_view>> value_labels(OptionSource source, std::string_view table) {
    switch (source) {
    case OptionSource::KeepAspect: return {{0, "Default"}, {1, "None"}, {2, "Letter Box"}, {3, "Crop"}};
    case OptionSource::ForceField:
        return {{0, "Automatic"}, {1, "First Field 1"}, {2, "First Field 2"}, {3, "Progressive"}};
    case OptionSource::ExecutionMode: break;
    default: return {};
    }
    const std::string name = domain::ascii_lower(table);
    if (name == "voiceover") return {{5, "Voice Over"}, {6, "Auto Voice Over"}};
    // The playout system numbers the liners as the desktop program lists them: 4 before 3.
    std::vector<std::pair<std::int64_t, std::string_view>> modes = {{0, "Default"},
                                                                    {1, "Liner : Intro"},
                                                                    {2, "Liner : Begin or Intro"},
                                                                    {4, "Liner : Begin or Intro without overwrite"},
                                                                    {3, "Liner : Intro without overwrite"}};
    if (name != "announces") modes.emplace_back(5, "Voice Over");
    modes.emplace_back(6, "Auto Voice Over");
    if (name == "clips") modes.emplace_back(7, "Use as background");
    return modes;
}

}  // namespace nuv::catalog::sheet
