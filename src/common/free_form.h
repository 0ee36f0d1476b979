// Free-form lines: one blank, then the items in order. A text item is
// written unchanged (adjacent texts are not separated); an integer item is
// one blank and its digits; a real item is one blank and the shortest text
// that reads back to the same double. A line without items is empty.
#pragma once

#include <string>
#include <string_view>

#include "common/limits.h"

namespace rtx {

class FreeLine {
 public:
  FreeLine& text(std::string_view s) {
    start();
    line_.append(s);
    return *this;
  }
  FreeLine& num(Int v);
  FreeLine& real(Real v);

  const std::string& str() const { return line_; }

 private:
  void start() {
    if (!started_) {
      line_.push_back(' ');
      started_ = true;
    }
  }
  std::string line_;
  bool started_ = false;
};

// Appends the free-form text of a real: shortest round-trip digits, ".0"
// added when the text has no point, exponent or letter; inf, -inf, nan.
void append_real(std::string& out, Real v);

}  // namespace rtx
