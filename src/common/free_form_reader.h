// Reading the first free-form item of a part of a line.
//
// Leading blanks (and tabs) are skipped. An item is quoted (from an
// apostrophe or quotation mark to the next same mark, or to the end of the
// part) or runs to the first blank, tab, comma or slash. Parsing never
// throws; it allocates only for a number item over 127 characters long.
#pragma once

#include <string_view>

namespace rtx {

enum class ItemError {
  ok,
  // The part holds no item: it is empty or blank, or its first non-blank
  // character ends an item (a comma or a slash).
  no_item,
  // The item is not of the number form: optional sign, digits with an
  // optional point (at least one digit), optional exponent of E or D (either
  // case) with an optional sign and at least one digit. A quoted item is
  // never a number.
  not_a_number,
  // The item has the number form but lies outside the range of a double
  // (1e400, 1e-400).
  out_of_range,
};

struct NumberRead {
  double value = 0.0;  // set only when err is ok
  ItemError err = ItemError::no_item;
};

struct TextRead {
  std::string_view text;  // the item without its quotes
  ItemError err = ItemError::no_item;
};

// The first item of the part, as a number.
NumberRead read_number(std::string_view part);
// read_number for a part of a line just read, followed in memory by a
// blank: the short path finds the item's end by that blank instead of
// testing the part's end at every byte, and loads one byte at a time. The
// same result as read_number.
NumberRead read_number_padded(std::string_view part);
// The first item of the part, as a text.
TextRead read_text(std::string_view part);
// The first item of the part, unquoted and as written (for messages).
std::string_view first_item(std::string_view part);

}  // namespace rtx
