// Parsing a layout text at run time (the parser is in layout_parser.h).
#include <string>

#include "common/field_format.h"

namespace rtx::fmt {

// Parses into the layout's own nodes, then works out what Layout::write needs for reversion; ok_
// turns true last, so a failed parse writes nothing.
Layout Layout::parse_text(std::string_view text) {
  Layout layout;
  LayoutParser parser{text, 0, layout.nodes_};
  if (!parser.all()) {
    layout.nodes_.clear();
    layout.error_ = "layout \"" + std::string(text) + "\", column " +
                    std::to_string(parser.error_at + 1) + ": " + parser.error;
    return layout;
  }
  for (const Node& n : layout.nodes_) layout.has_data_ = layout.has_data_ || n.is_data();
  // Jumping to a group's partner skips the groups nested in it, so the last top-level one wins:
  // "I5 (A4 (F8.2))" reverts to the group starting at A4.
  for (std::size_t i = 0; i < layout.nodes_.size(); ++i) {
    const Node& n = layout.nodes_[i];
    if (n.op == Node::Op::open) {
      layout.reversion_ = i;
      i = static_cast<std::size_t>(n.partner);
    }
  }
  layout.ok_ = true;
  return layout;
}

}  // namespace rtx::fmt
