#pragma once
// Media metadata documents (".velmomd"): small XML files that describe one media file, its
// table and some of its fields. The media import reads them as files of the import list or
// as the companion of a media file it imports, converts each field's text into a value and
// writes the fields into the catalog's records of that file (Catalog::write_media_metadata).
//
// The document: an optional byte-order mark; the root Metadata, whose attribute type
// "Songs" (exactly so) chooses the songs, anything else the clips; one child per field, its
// text the value; the child Filename names the media file; children "channel" and "id" are
// ignored. Names compare by local name (after a prefix), in any ASCII case.

#include "catalog/elements/element_records.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::import {

struct MetadataDocument {
    TableRef table = "clips";     // songs or clips
    std::string file_name;        // the text of Filename; empty without one
    // Every other field with a non-empty text, in document order, names as written; a name
    // may come more than once.
    std::vector<std::pair<std::string, std::string>> fields;

    friend bool operator==(const MetadataDocument&, const MetadataDocument&) = default;
};

// Reads a document. The error is one text: "manca <Metadata>", "radice {}: serve <Metadata>"
// or the XML reader's own description; never a partial document.
Result<MetadataDocument, std::string> read_metadata_xml(std::string_view bytes);

// A field's text as the value written: a date and time in one of the three forms the
// desktop program writes ("%d/%m/%Y %H:%M:%S", "%m/%d/%Y %I:%M:%S %p", "%d/%m/%Y %H:%M")
// as DateTime (the import time for the field "importdate"), "true"/"false" as Bool,
// anything else as the untrimmed text.
domain::Value parse_metadata_date(std::string_view name, std::string_view text, const domain::DateTime& import_time);

// Whether a file is the metadata document of a media file: its name, lower-cased, is the
// media file's whole name, ".", at least one more character and ".velmomd".
bool is_metadata_companion(std::string_view media_name, std::string_view candidate);

// The write of one document into the records of its media file.
struct MetadataWriteRequest {
    explicit MetadataWriteRequest(TableRef table) : table(table) {}

    TableRef table;
    std::string file_name;  // the media file as the records store it, or its name alone
    std::string channel;    // "" for the common channel
    std::vector<FieldValue> fields;  // column names and values, in document order
    std::string computer;   // the author of the change stamps
    // Find the records by the file's last component, stored alone or after any subfolder.
    bool match_by_name = false;
};

struct MetadataWriteResult {
    std::vector<std::int64_t> ids;  // the records written, ascending
    std::vector<LogEntry> log;      // none, or the statement written (kind 4)

    friend bool operator==(const MetadataWriteResult&, const MetadataWriteResult&) = default;
};

}  // namespace nuv::catalog::import
