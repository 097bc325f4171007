#pragma once
// The default layouts of the grids. For every table the grids show, the library knows its
// columns in display order with caption, kind, width, alignment and default visibility, the
// fixed choices of coded columns and the lookup table behind description columns. The
// layouts live in library.json, a document compiled into the program (see
// library/library.json) and read once, on first use; from then on every thread reads them
// without locking.

#include "domain/result.hpp"
#include "grid/grid_model.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::catalog::library {

// How a layout column is shown and edited.
enum class SpecKind : std::uint8_t { Normal, Time, Date, Check, Image };
enum class SpecAlign : std::uint8_t { Left, Center, Right };
// The code tables whose descriptions a column shows instead of its stored id: origin,
// nationality and programdetails.
enum class SpecLookup : std::uint8_t { Origin, Nationality, ProgramDetails };

// The stored value of a fixed choice as the document writes it: a text, a whole number
// within the signed 64-bit range, or anything else (which gives the choice a Null code).
using SpecCode = std::variant<std::monostate, std::int64_t, std::string>;

struct SpecItem {
    SpecCode code;
    std::string caption;  // a caption template

    friend bool operator==(const SpecItem&, const SpecItem&) = default;
};

struct SpecColumn {
    std::string name;     // a stored column, or a computed column of the table reader
    std::string caption;  // translation words in braces: "{Last play} 1"
    SpecKind kind = SpecKind::Normal;
    std::uint32_t width = 0;
    bool visible = false;
    SpecAlign align = SpecAlign::Left;
    bool in_layout = false;
    bool without_ms = false;  // time columns: lengths without the part after the seconds
    std::vector<SpecItem> items;
    std::optional<SpecLookup> lookup;

    friend bool operator==(const SpecColumn&, const SpecColumn&) = default;
};

struct TableSpec {
    std::vector<SpecColumn> columns;    // the grid's columns, in display order
    std::vector<SpecColumn> invisible;  // further columns the default layout keeps hidden
};

// Table names (lower case, without the installation's prefix) to their layouts.
using LayoutMap = std::map<std::string, TableSpec, std::less<>>;

// A word to the user's language.
using Translator = std::function<std::string(std::string_view)>;

// library.json as compiled into the program.
extern const std::string_view kLibraryDocument;

// Why a layout document was refused: where in the document and what is wrong there,
// shown as "library.json: {}".
class LayoutError {
public:
    explicit LayoutError(std::string problem) : problem_(std::move(problem)) {}

    std::string message() const { return "library.json: " + problem_; }

    friend bool operator==(const LayoutError&, const LayoutError&) = default;

private:
    std::string problem_;
};

// Reads a layout document: one JSON object of table names to layouts. Unknown members are
// skipped; a missing or repeated member, an unknown kind, alignment or lookup, a width
// beyond 32 bits or a value of the wrong type refuse the whole document.
Result<LayoutMap, LayoutError> parse_layouts(std::string_view document);

// The compiled-in layouts, read on the first call (callers arriving meanwhile wait). A
// defective document can only come from a defective build: the program stops with the
// message.
const LayoutMap& load_layouts();

// The layout of a table by its own name, in lower case (the names the layouts are stored
// under); none for a table without one.
const TableSpec* table_spec(std::string_view table);

// The caption with every "{word}" replaced by the word's translation; an unmatched '{'
// and everything after it stay as written.
std::string expand_caption(std::string_view caption, const Translator& translate);

// The fixed choices of a column as grid items: captions expanded; a text code starting with
// '@' names a catalog table and becomes "{prefix}_{rest}" (the rest alone without prefix).
std::vector<grid::ValueItem> column_items(const SpecColumn& column, std::string_view prefix,
                                          const Translator& translate);

}  // namespace nuv::catalog::library
