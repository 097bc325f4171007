#pragma once
// An element lookup over tables held in memory, for the playlist readers' tests: it answers
// as the catalog does (keys and categories compared upper-cased, rows in the order given),
// remembers every call, and can be made to fail as a database that does not answer.

#include "catalog/catalog_error.hpp"
#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "schedule/plimport/import_text.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace nuv::schedule::plimport::lookup_fixture {

struct MemoryLookup {
    std::map<std::string, std::vector<catalog::RowMap>> tables;  // by table name
    bool failing = false;
    struct KeyCall {
        std::string table;
        catalog::ElementKeys keys;
    };
    struct CategoryCall {
        std::string table;
        std::string category;
    };
    std::vector<KeyCall> key_calls;
    std::vector<CategoryCall> category_calls;

    static bool holds(const std::vector<std::string>& keys, const std::string& value) {
        return std::find(keys.begin(), keys.end(), domain::to_upper_unicode(value)) != keys.end();
    }

    PlaylistElementLookup lookup() {
        PlaylistElementLookup result;
        result.find_by_keys = [this](std::string_view table, const ElementKeyLists& keys,
                                     bool) -> catalog::CatalogResult<std::vector<catalog::RowMap>> {
            key_calls.push_back({std::string(table), keys});
            if (failing) return Failure{catalog::CatalogError::database("Lost connection to server")};
            std::vector<catalog::RowMap> rows;
            for (const auto& row : tables[std::string(table)]) {
                const std::string code = catalog::row_text(row, "code");
                const std::string code_track = code + "-" + catalog::row_text(row, "track");
                if (holds(keys.codes, code) || holds(keys.code_tracks, code_track) ||
                    holds(keys.titles, catalog::row_text(row, "title")))
                    rows.push_back(row);
            }
            return rows;
        };
        result.rows_in_category = [this](std::string_view table, std::string_view category)
            -> catalog::CatalogResult<std::vector<catalog::RowMap>> {
            category_calls.push_back({std::string(table), std::string(category)});
            if (failing) return Failure{catalog::CatalogError::database("Lost connection to server")};
            std::vector<catalog::RowMap> rows;
            for (const auto& row : tables[std::string(table)])
                if (domain::to_upper_unicode(catalog::row_text(row, "category")) == category) rows.push_back(row);
            return rows;
        };
        return result;
    }
};

}  // namespace nuv::schedule::plimport::lookup_fixture
