// The imports and external data area (catalog.imports()) on the MySQL backend: each operation
// runs over the backend context with the statements of the module folders. The class is seen
// only here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/imports_and_external_data.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/extdata_db/extdata_ops.hpp"
#include "catalog/mysql/import_db/code_checker.hpp"
#include "catalog/mysql/import_db/media_import_ops.hpp"

namespace nuv::catalog::mysql {

namespace {

class ImportsDb final : public ImportsAndExternalData {
public:
    explicit ImportsDb(Backend& backend) : backend_(backend) {}

    CatalogResult<std::vector<import::MediaConversionRecord>> media_conversions() override {
        return import_db::media_conversions(backend_);
    }

    CatalogResult<std::optional<std::int64_t>> find_by_file(std::string_view table,
                                                            std::string_view file_name,
                                                            std::string_view source,
                                                            std::string_view channel) override {
        return import_db::find_by_file(backend_, table, file_name, source, channel);
    }

    std::string table_channel(std::string_view table, std::string_view channel) override {
        return import_db::table_channel(backend_, table, channel);
    }

    CatalogResult<std::vector<std::string>> existing_codes(std::string_view table,
                                                           std::span<const std::string> codes,
                                                           std::string_view channel) override {
        return import_db::existing_codes(backend_, table, codes, channel);
    }

    std::string adv_import_path(std::string_view channel) override {
        return import_db::adv_import_path(backend_, channel);
    }

    CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(std::string_view table) override {
        return import_db::code_checker(backend_, table);
    }

    CatalogResult<import::MetadataWriteResult> write_media_metadata(
        const import::MetadataWriteRequest& request) override {
        return import_db::write_media_metadata(backend_, request);
    }

    std::string data_import_path(std::string_view channel) override {
        return extdata_db::data_import_path(backend_, channel);
    }

    CatalogResult<std::vector<extdata::TableColumn>> date_columns(std::string_view table) override {
        return extdata_db::date_columns(backend_, table);
    }

    CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(
        std::string_view table, std::span<const extdata::CodeTrack> keys, std::string_view channel) override {
        return extdata_db::existing_code_tracks(backend_, table, keys, channel);
    }

    CatalogResult<extdata::KeyReader> key_reader(std::string_view table, std::string_view channel) override {
        return extdata_db::key_reader(backend_, table, channel);
    }

    CatalogResult<extdata::ExternalRowWritten> write_external_rows(const extdata::ExternalRowWrite& request) override {
        return extdata_db::write_external_rows(backend_, request);
    }

    CatalogResult<std::vector<ColumnValues>> rows_changed_since(
        std::string_view table, std::string_view channel, const domain::DateTime& since,
        std::span<const extdata::ExportFilter> filters) override {
        return extdata_db::rows_changed_since(backend_, table, channel, since, filters);
    }

    CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(
        std::string_view table, std::string_view channel, const domain::DateTime& since,
        std::span<const extdata::ExportFilter> filters, std::int64_t after_id, std::size_t limit) override {
        return extdata_db::rows_changed_since_page(backend_, table, channel, since, filters, after_id, limit);
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<ImportsAndExternalData> make_imports_db(Backend& backend) {
    return std::make_unique<ImportsDb>(backend);
}

}  // namespace nuv::catalog::mysql
