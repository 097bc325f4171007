#pragma once
// The commands of filter and rule sheets and of the filter tree of a grid.

#include "catalog/filters/filter_records.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/requests/rule_records.hpp"
#include "protocol/wire/wire_types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

namespace command {

struct FilterTree {
    std::uint64_t grid = 0;
};

// An empty list removes the grid's tree filter.
struct SetTreeFilter {
    std::uint64_t grid = 0;
    std::vector<TreePick> picks;
};

struct FilterArchive {
    std::uint64_t sheet = 0;
    std::string archive;
};

// The distinct values of a field, narrowed to those that contain `text`.
struct FieldValues {
    std::uint64_t sheet = 0;
    std::string field;
    std::optional<std::string> archive;
    std::string text;
};

// Counts the elements that pass the conditions and lists the first `preview` of them
// (kept as sent: the engine bounds it).
struct FilterCount {
    std::uint64_t sheet = 0;
    std::string archive;
    std::vector<catalog::FilterDetail> details;
    Count preview;
};

struct SaveFilter {
    std::uint64_t sheet = 0;
    catalog::Filter filter;
};

struct SaveRule {
    std::uint64_t sheet = 0;
    catalog::Rule rule;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, FilterTree, required("grid", &Form::grid))
NUV_DESCRIBE_FORM(command, SetTreeFilter, required("grid", &Form::grid), required("picks", &Form::picks))
NUV_DESCRIBE_FORM(command, FilterArchive, required("sheet", &Form::sheet), required("archive", &Form::archive))
NUV_DESCRIBE_FORM(command, FieldValues,
    required("sheet", &Form::sheet),
    required("field", &Form::field),
    defaulted("archive", &Form::archive),
    defaulted("text", &Form::text))
NUV_DESCRIBE_FORM(command, FilterCount,
    required("sheet", &Form::sheet),
    required("archive", &Form::archive),
    required("details", &Form::details),
    defaulted("preview", &Form::preview))
NUV_DESCRIBE_FORM(command, SaveFilter, required("sheet", &Form::sheet), required("filter", &Form::filter))
NUV_DESCRIBE_FORM(command, SaveRule, required("sheet", &Form::sheet), required("rule", &Form::rule))

}  // namespace nuv::protocol
