// Arbitrary parameter texts of automation events, read and built again. The first byte
// picks the event type, the rest is the text. Besides the sanitizers it checks that every
// number read stays within its limits, that the text built is lines joined by CR LF, and
// that reading the built text gives back the same free lines (nothing the user typed lost).

#include "catalog/event_params/event_params.hpp"
#include "domain/text.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace nuv::catalog::event_params;

constexpr std::string_view kTypes[] = {
    "1", "2", "3", "4", "7", "CL_SCENE", "CL_LOOP FILE", "CL_LOOP MANUAL PLAYLIST", "CL_LOOP DEFAULT",
    "CL_VOLUME GAIN", "CL_DEVMGRITEM", "CL_CUSTOM COMMAND", "CL_AUTOMATION ABORT", "CL_AUTOMATION EXECUTE",
};

void check(bool condition) {
    if (!condition) std::abort();
}

bool within(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

void check_limits(std::string_view type, const EventParams& p) {
    check(within(p.rows, 0, 100));
    check(p.length >= 0 && p.length_argument >= 0);
    check(within(p.width, 0, 20000) && within(p.height, 0, 20000));
    check(within(p.loop_stream, 3, 8));
    check(p.gain_stream == 0 || p.gain_stream == 1 || within(p.gain_stream, 3, 8));
    check(within(p.gain, -50, 50));
    for (const auto value : p.rect_source) check(within(value, -2000, 2000));
    for (const auto value : p.rect_target) check(within(value, -2000, 2000));
    check(p.vars.size() <= 50);
    check(p.scale.empty() || p.scale == "FITAR" || p.scale == "NONE" || p.scale == "EXACTFIT");
    bool known_element = p.element.empty();
    for (const auto& name : event_type_names(type)) known_element = known_element || name.name == p.element;
    check(known_element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view type = kTypes[data[0] % std::size(kTypes)];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const ParsedParams parsed = parse_params(type, text);
    check_limits(type, parsed.params);
    const std::string built =
        build_params(type, parsed.params, parsed.free, [](std::string_view tag) { return std::string(tag); });
    for (std::size_t i = built.find('\n'); i != std::string::npos; i = built.find('\n', i + 1))
        check(i > 0 && built[i - 1] == '\r');

    const ParsedParams again = parse_params(type, built);
    check_limits(type, again.params);
    // The free lines come back as they were built, with two exceptions the format implies: a
    // variable without a name is not written, which leaves room for a 51st variable that had
    // stayed a free line; and the white space at the end of the free text is not written,
    // which may turn its last line into a tag line.
    bool unnamed_var = false;
    for (const auto& var : parsed.params.vars) unnamed_var = unnamed_var || var.field.empty();
    const bool trailing_blank = nuv::domain::trim_white_space_end(parsed.free).size() != parsed.free.size();
    if (!unnamed_var && !trailing_blank) check(again.free == parsed.free);
    return 0;
}
