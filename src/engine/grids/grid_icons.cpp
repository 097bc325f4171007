/*
 * Turns small drawings into the items of image columns, each pairing an integer code with a
 * caption and a picture held in a data URL. The two item builders choose colours and captions; the
 * chain one draws through chain_shape, the yes/no one formats its path itself, and both end in
 * svg_data_url, which wraps the elements in a root and escapes the result.
 */
#include "engine/grids/grid_icons.hpp"

#include "domain/value.hpp"

#include <fmt/format.h>

namespace nuv::engine {

std::string svg_data_url(std::string_view content) {
    std::string document = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>";
    document.append(content);
    document.append("</svg>");

    std::string url = "data:image/svg+xml,";
    // An escaped character grows from one to three, so twice the length suffices while at most
    // half of them need escaping; beyond that the string reallocates.
    url.reserve(url.size() + document.size() * 2);
    for (const char c : document) {
        switch (c) {
            case '<': url.append("%3C"); break;
            case '>': url.append("%3E"); break;
            // A bare '#' would start the URL's fragment and cut the document at its first colour;
            // "#888" goes out as "%23888".
            case '#': url.append("%23"); break;
            case ' ': url.append("%20"); break;
            default: url.push_back(c);
        }
    }
    return url;
}

std::string chain_shape(std::string_view colour, bool left, bool right) {
    std::string content;
    // The left box spans x 1 to 8 and the right one 8 to 15, so with both flags they meet at 8 and
    // read as one link.
    if (left)
        content += fmt::format("<rect x='1' y='5' width='7' height='6' rx='3' fill='none' stroke='{}' stroke-width='2'/>",
                               colour);
    if (right)
        content += fmt::format("<rect x='8' y='5' width='7' height='6' rx='3' fill='none' stroke='{}' stroke-width='2'/>",
                               colour);
    return svg_data_url(content);
}

std::vector<grid::ValueItem> chain_icon(const Translate& translate) {
    std::vector<grid::ValueItem> items;
    items.reserve(4);
    items.push_back({domain::Value::integer(0), "", chain_shape("#888", true, true)});
    items.push_back({domain::Value::integer(1), translate("Chain"), chain_shape("#3c3", false, true)});
    items.push_back({domain::Value::integer(2), translate("Chain"), chain_shape("#3c3", true, true)});
    items.push_back({domain::Value::integer(3), translate("Chain"), chain_shape("#ec3", true, false)});
    return items;
}

// The path lands unescaped between apostrophes, so it must not contain one.
std::vector<grid::ValueItem> yes_no_icon(const Translate& translate, std::string_view path) {
    std::vector<grid::ValueItem> items;
    items.reserve(2);
    items.push_back({domain::Value::integer(0), translate("No"),
                     svg_data_url(fmt::format("<path d='{}' fill='none' stroke='#888' stroke-width='1.6'/>", path))});
    items.push_back({domain::Value::integer(1), translate("Yes"),
                     svg_data_url(fmt::format("<path d='{}' fill='none' stroke='#3c3' stroke-width='1.8'/>", path))});
    return items;
}

}  // namespace nuv::engine
