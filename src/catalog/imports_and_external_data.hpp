#pragma once
// What the imports ask of the catalog: the media import (conversion profiles, elements by
// file, codes present, the metadata written into records: catalog/import/), the channel's
// folders of commercial lists and data files, and the external data imported and exported
// (catalog/extdata/).

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "catalog/import/code_check.hpp"
#include "catalog/import/media_fields.hpp"
#include "catalog/import/metadata_document.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class ImportsAndExternalData {
public:
    // The media import. The conversion profiles by Name; empty without the table.
    virtual CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions() = 0;
    // The first record (by ID) of the table holding the file with that source and channel.
    virtual CatalogResult<std::optional<std::int64_t>> find_by_file(std::string_view table, std::string_view file_name,
                                                                    std::string_view source,
                                                                    std::string_view channel) = 0;
    // The channel whose rows of the table the channel uses: its RefChannel setting as
    // stored, else its own acronym; "" for the common channel, all channels, or when it
    // cannot be told. Never fails.
    virtual std::string table_channel(std::string_view table, std::string_view channel) = 0;
    // The codes of the list that the table holds for the channel (and the common channel;
    // with "" the common channel alone), asked in chunks of 500, as the database returns them.
    virtual CatalogResult<std::vector<std::string>> existing_codes(std::string_view table,
                                                                   std::span<const std::string> codes,
                                                                   std::string_view channel) = 0;
    // The channel's folder of commercial lists (PathImportAdv), trimmed; "" when it has none
    // or cannot be read.
    virtual std::string adv_import_path(std::string_view channel) = 0;
    // A checker of the codes of the table's elements for a worker thread, with a connection
    // of its own (import::CodeChecker); the table is checked here. A catalog that cannot give
    // one refuses, and its saves check their codes alone.
    virtual CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(std::string_view table) = 0;
    // Writes a metadata document's fields into the records of its media file in one
    // transaction with the change stamps; nothing when no field is a column or no record
    // holds the file.
    virtual CatalogResult<import::MetadataWriteResult> write_media_metadata(
        const import::MetadataWriteRequest& request) = 0;
    // The external-data import and export. The channel's folder of data files
    // (PathImportData), trimmed; "" when it has none or cannot be read.
    virtual std::string data_import_path(std::string_view channel) = 0;
    // Every column of the table with the kind its declared type gives, in the server's order.
    virtual CatalogResult<std::vector<extdata::TableColumn>> date_columns(std::string_view table) = 0;
    // The distinct (code, track) pairs of the channel's rows whose code is among the keys'.
    virtual CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(
        std::string_view table, std::span<const extdata::CodeTrack> keys, std::string_view channel) = 0;
    // A reader of the rows with the keys' codes in the channel's view of the table, for a
    // worker thread (extdata::KeyReader); the table and the channel are checked here.
    virtual CatalogResult<extdata::KeyReader> key_reader(std::string_view table, std::string_view channel) = 0;
    // Inserts one element, or updates every row with its key, with its artists and change
    // stamps in one transaction.
    virtual CatalogResult<extdata::ExternalRowWritten> write_external_rows(
        const extdata::ExternalRowWrite& request) = 0;
    // The channel's rows created or changed since the time (and after their import) that the
    // filters let through, in ID order.
    virtual CatalogResult<std::vector<ColumnValues>> rows_changed_since(
        std::string_view table, std::string_view channel, const domain::DateTime& since,
        std::span<const extdata::ExportFilter> filters) = 0;
    // The same rows a page at a time, at most `limit` with an ID above `after_id`, so that a
    // reader on the engine thread can take them in short turns.
    virtual CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(
        std::string_view table, std::string_view channel, const domain::DateTime& since,
        std::span<const extdata::ExportFilter> filters, std::int64_t after_id, std::size_t limit) = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~ImportsAndExternalData() = default;
};

// The area on a catalog with no database behind it.
class ReadOnlyImports : public ImportsAndExternalData {
public:
    // The media import needs the database: no profiles, no folders, and the lookups that
    // decide what an import writes answer that this catalog changes nothing.
    CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions() override {
        return std::vector<import::MediaConversionRecord>();
    }
    CatalogResult<std::optional<std::int64_t>> find_by_file(std::string_view, std::string_view, std::string_view,
                                                            std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    std::string table_channel(std::string_view, std::string_view) override { return {}; }
    CatalogResult<std::vector<std::string>> existing_codes(std::string_view, std::span<const std::string>,
                                                           std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    std::string adv_import_path(std::string_view) override { return {}; }
    CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<import::MetadataWriteResult> write_media_metadata(const import::MetadataWriteRequest&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    // The external data lives in the database: no folder, and every operation answers that
    // this catalog changes nothing.
    std::string data_import_path(std::string_view) override { return {}; }
    CatalogResult<std::vector<extdata::TableColumn>> date_columns(std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(std::string_view,
                                                                        std::span<const extdata::CodeTrack>,
                                                                        std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<extdata::KeyReader> key_reader(std::string_view, std::string_view) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<extdata::ExternalRowWritten> write_external_rows(const extdata::ExternalRowWrite&) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<ColumnValues>> rows_changed_since(std::string_view, std::string_view,
                                                                const domain::DateTime&,
                                                                std::span<const extdata::ExportFilter>) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
    CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(std::string_view, std::string_view,
                                                                     const domain::DateTime&,
                                                                     std::span<const extdata::ExportFilter>,
                                                                     std::int64_t, std::size_t) override {
        return fail(CatalogError::database(std::string(kReadOnly)));
    }
};

}  // namespace nuv::catalog
