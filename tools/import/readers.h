// The two sources of an assay: a public crude record (the JSON record
// format of the NOAA ADIOS Oil Database) and an assay sheet (CSV, as a
// spreadsheet exports it). Each reads the whole file or throws an
// ImportError naming the file and the JSON path, or the line and the
// column, of what is wrong.
#pragma once

#include <string>

#include "assay_data.h"

namespace hostsim::assayimport {

// `text` is the file's content; `file` names it in messages.
Assay read_record(const std::string& text, const std::string& file);
Assay read_sheet(const std::string& text, const std::string& file);

// Reads the file at `path` by its form: a file whose first non-blank
// character is '{' is a record, any other a sheet.
Assay read_assay_file(const std::string& path);

}  // namespace hostsim::assayimport
