#pragma once
// ADD.xml: the split clips of a channel as the playout system reads them from the channel's
// "ADVBanner" folder. One section per label, named by the label; in it the label's clips are
// numbered from 1 ("code1", "area1", ... "code2", ...). The document is built here from the
// clips the catalog reads; the engine writes it and shows the user the labels left out.

#include "catalog/elements/element_lists.hpp"
#include "config/settings_doc.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::split {

// Whether clip a comes before clip b in ADD.xml: by the text after the last ":" of Artist,
// then by Artist after its first seven bytes ("#SPLIT:"), both compared byte by byte. For a
// split clip whose label holds no ":" that is the label, then the area as text (area 10
// before area 2), so that the clips of one label follow each other.
bool split_clip_before(const SplitClip& a, const SplitClip& b);

// Whether a label can name its section: it begins with a letter (Unicode Alphabetic) or "_",
// goes on with letters, numbers (any Unicode numeric type), "-", "." and "_", and does not
// begin with "xml" in any ASCII letter case. A letter or number that cannot stand in an XML
// name (a superscript, a fraction, a circled digit, the micro sign...) is refused as well:
// one such element name would make the whole document unreadable for the playout system.
// Bytes that are not UTF-8 are refused.
bool is_valid_add_label(std::string_view label);

// The document and the labels that could not name a section.
struct AddXmlExport {
    config::SettingsDoc document;             // root "Settings"
    std::vector<std::string> invalid_labels;  // distinct (byte by byte), in the order first met
};

// ADD.xml of the given clips. Clips whose Artist is no split Artist are left out; the others
// are taken in the order of `split_clip_before` (equal ones in the order given). A clip whose
// label is invalid is left out and its label listed once; the others go into the section of
// their label (labels that differ only in ASCII case share the section the first one named)
// as clip n, one more than the clips already there, with "code{n}", "area{n}" (the digits as
// written in Artist), "file{n}" (only when there is a file), "title{n}", "markin{n}",
// "markout{n}", "IgnoreMark{n}", "forcefield{n}", "volume{n}", "audiochannel{n}" (only when
// set), and "cropl{n}", "cropr{n}", "cropb{n}", "cropt{n}" (each only when not 0).
// No split clip gives the root alone.
AddXmlExport export_add_xml(const std::vector<SplitClip>& clips);

}  // namespace nuv::catalog::split
