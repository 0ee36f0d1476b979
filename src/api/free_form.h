// The module's reading of a free-form item (a number or a text, as the
// configuration files and the assays hold them), for a tool that reads a
// value as the module would: the same number form, the same range.
//
//   read_number(part)  the first item of the part as a number: a value, or
//                      ItemError no_item / not_a_number / out_of_range
//   read_text(part)    the first item as a text (quotes removed)
//   first_item(part)   the first item as written, for messages
#pragma once

#include "common/free_form_reader.h"

namespace rtx::api {

using rtx::first_item;
using rtx::ItemError;
using rtx::NumberRead;
using rtx::read_number;
using rtx::read_text;
using rtx::TextRead;

}  // namespace rtx::api
