#include "server/command_line.hpp"

#include "domain/text.hpp"
#include "server/web_server.hpp"

#include <charconv>
#include <limits>

namespace nuv::server {

namespace {

CommandLineExit usage(std::string before = {}) { return CommandLineExit{2, {}, std::move(before) + std::string(kUsage)}; }

CommandLineExit value_error(std::string message) { return CommandLineExit{2, {}, std::move(message) + "\n"}; }

// A signed 64-bit decimal number with an optional sign and nothing else.
std::optional<std::int64_t> signed_number(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kMax + 1) return std::nullopt;
        return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Decimal digits with an optional leading '+', within 64 bits unsigned.
std::optional<std::uint64_t> row_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// 1 to 4 digits of year, 1 or 2 of month and day, joined by '-'; a date of the calendar.
std::optional<domain::Date> parse_date(std::string_view text) {
    const auto pieces = domain::split_all(text, '-');
    if (pieces.size() != 3) return std::nullopt;
    int numbers[3] = {};
    const std::size_t widths[3] = {4, 2, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string_view piece = pieces[i];
        if (piece.empty() || piece.size() > widths[i]) return std::nullopt;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), numbers[i]);
        if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    }
    if (!domain::is_valid_date(numbers[0], numbers[1], numbers[2])) return std::nullopt;
    return domain::Date{numbers[0], static_cast<std::uint8_t>(numbers[1]), static_cast<std::uint8_t>(numbers[2])};
}

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kHoursEndLimit = 48 * kHourMs;

std::optional<std::pair<std::int64_t, std::int64_t>> parse_hours(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto from = parse_hour_minute(text.substr(0, dash));
    const auto to = parse_hour_minute(text.substr(dash + 1));
    if (!from || !to || *from > *to || *to > kHoursEndLimit) return std::nullopt;
    return std::pair{*from, *to};
}

std::optional<std::vector<std::int64_t>> parse_filters(std::string_view text) {
    std::vector<std::int64_t> ids;
    for (std::string_view piece : domain::split_all(text, ',')) {
        piece = domain::trim_white_space(piece);
        if (piece.empty()) continue;
        const auto id = signed_number(piece);
        if (!id) return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

// What one argument did: nothing more to read for it, the end of the process, or not an
// option of that kind.
enum class Taken { Option, NotOption };
using Step = std::variant<Taken, CommandLineExit>;

class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const std::string> arguments) : arguments_(arguments) {}

    bool done() const { return index_ >= arguments_.size(); }
    const std::string& next() { return arguments_[index_++]; }
    // The value of the option just read; none when no argument follows.
    const std::string* value() { return done() ? nullptr : &arguments_[index_++]; }

private:
    std::span<const std::string> arguments_;
    std::size_t index_ = 0;
};

Step read_generate_option(const std::string& name, ArgumentReader& reader, GenerateArgs& args) {
    static constexpr std::string_view kWithValue[] = {"--from",    "--to",     "--template", "--clock",
                                                      "--hours",   "--filters", "--selection", "--retry",
                                                      "--other-template"};
    if (name == "--overwrite") return args.overwrite = true, Taken::Option;
    if (name == "--confirm") return args.confirm = true, Taken::Option;
    if (name == "--export") return args.do_export = true, Taken::Option;
    bool known = false;
    for (std::string_view option : kWithValue) known = known || name == option;
    if (!known) return Taken::NotOption;
    const std::string* value = reader.value();
    if (value == nullptr) return usage();

    if (name == "--from" || name == "--to") {
        const auto date = parse_date(*value);
        if (!date) return value_error("data non valida: " + *value);
        (name == "--from" ? args.from : args.to) = *date;
    } else if (name == "--template") {
        args.template_name = *value;
    } else if (name == "--clock") {
        const auto clock = parse_hour_minute(*value);
        if (!clock) return value_error("ora del Clock non valida: " + *value);
        args.clock = *clock;
    } else if (name == "--hours") {
        const auto hours = parse_hours(*value);
        if (!hours) return value_error("ore non valide (da-a, fino a 48): " + *value);
        args.hours = *hours;
    } else if (name == "--filters") {
        auto filters = parse_filters(*value);
        if (!filters) return value_error("filtri non validi: " + *value);
        args.filters = std::move(*filters);
    } else if (name == "--selection") {
        args.selection = *value;
    } else if (name == "--retry") {
        const std::string word = domain::to_lower_unicode(*value);
        if (word == "ask") args.retry = RetryMode::Ask;
        else if (word == "automatic") args.retry = RetryMode::Automatic;
        else if (word == "disabled") args.retry = RetryMode::Disabled;
        else return value_error("--retry ask|automatic|disabled, non " + word);
    } else {
        const std::string word = domain::to_lower_unicode(*value);
        if (word == "yes" || word == "si" || word == "sì") args.other_template = true;
        else if (word == "no") args.other_template = false;
        else return value_error("--other-template yes|no, non " + word);
    }
    return Taken::Option;
}

Step read_server_option(const std::string& name, ArgumentReader& reader, CommandLine& line) {
    if (name == "-h" || name == "--help") return usage();
    if (name == "-V" || name == "--version") return CommandLineExit{0, version_line(), {}};
    std::optional<std::string> CommandLine::*text_option = nullptr;
    static constexpr std::pair<std::string_view, std::optional<std::string> CommandLine::*> kTexts[] = {
        {"--web", &CommandLine::web},         {"--token", &CommandLine::token},
        {"--root", &CommandLine::root},       {"--shared", &CommandLine::shared},
        {"--channel", &CommandLine::channel}, {"--computer", &CommandLine::computer},
        {"--vb", &CommandLine::vb},           {"--ffmpeg", &CommandLine::ffmpeg},
        {"--db-server", &CommandLine::db_server}, {"--catalog", &CommandLine::catalog},
        {"--views", &CommandLine::views},     {"--corvessa", &CommandLine::corvessa}};
    for (const auto& [option, member] : kTexts)
        if (name == option) text_option = member;
    const bool other = name == "--demo" || name == "--kind" || name == "--frames" || name == "--import-folder";
    if (text_option == nullptr && !other) return Taken::NotOption;

    const std::string* value = reader.value();
    if (value == nullptr) return usage();
    if (text_option != nullptr) {
        line.*text_option = *value;
    } else if (name == "--import-folder") {
        line.import_folders.push_back(*value);
    } else if (name == "--demo") {
        const auto rows = row_count(*value);
        if (!rows || *rows > kMaxDemoRows) return usage();
        line.demo = *rows;
    } else if (name == "--kind") {
        const std::string word = domain::to_lower_unicode(*value);
        if (word == "radio") line.kind = config::ChannelKind::Radio;
        else if (word == "tv") line.kind = config::ChannelKind::Tv;
        else if (word == "tvmusic") line.kind = config::ChannelKind::TvMusic;
        else return usage();
    } else {
        const std::string word = domain::to_lower_unicode(*value);
        if (word == "pal") line.frames = domain::LengthFormat::FramePal;
        else if (word == "ntsc") line.frames = domain::LengthFormat::FrameNtsc;
        else return usage();
    }
    return Taken::Option;
}

}  // namespace

std::string version_line() {
    return "nuv-server " + std::string(kProgramVersion) + " (" + std::string(kProgramVersionDate) + ")\n";
}

CommandLineReading read_command_line(std::span<const std::string> arguments) {
    CommandLine line;
    if (!arguments.empty() && arguments.front() == "generate") {
        line.generate.emplace();
        arguments = arguments.subspan(1);
    }
    ArgumentReader reader(arguments);
    while (!reader.done()) {
        const std::string& name = reader.next();
        if (line.generate) {
            Step step = read_generate_option(name, reader, *line.generate);
            if (auto* exit = std::get_if<CommandLineExit>(&step)) return std::move(*exit);
            if (std::get<Taken>(step) == Taken::Option) continue;
        }
        Step step = read_server_option(name, reader, line);
        if (auto* exit = std::get_if<CommandLineExit>(&step)) return std::move(*exit);
        if (std::get<Taken>(step) == Taken::NotOption) return usage("argomento sconosciuto: " + name + "\n");
    }
    return line;
}

std::optional<std::int64_t> parse_hour_minute(std::string_view text) {
    text = domain::trim_white_space(text);
    const std::size_t colon = text.find(':');
    const std::string_view hours_text = text.substr(0, colon);
    const std::string_view minutes_text = colon == std::string_view::npos ? "0" : text.substr(colon + 1);
    const auto hours = signed_number(hours_text);
    const auto minutes = signed_number(minutes_text);
    if (!hours || !minutes || *hours < 0 || *hours > 48 || *minutes < 0 || *minutes > 59) return std::nullopt;
    return *hours * kHourMs + *minutes * 60'000;
}

}  // namespace nuv::server
