/*
 * Builds the message blocks of the property update and sends them to the host's run history line
 * by line. The public functions choose the wording; line() puts the line feed in front, and
 * end_block() sends a lone one after it. Both not-found messages go through write_not_found(),
 * which sends no closing feed. No state is kept between calls.
 */
#include "update/update_history.h"

#include <string>

#include "host/host.h"

namespace rtx::update_history {
namespace {

constexpr std::string_view kRule = "  ================================";

void line(std::string_view message) {
  std::string text = "\n";
  text.append(message);
  host::history(text);
}

void line(std::string_view before, std::string_view name, std::string_view after = {}) {
  std::string message(before);
  message.append(name);
  message.append(after);
  line(message);
}

void end_block() {
  host::history("\n");
}

void write_not_found(std::string_view name_line, std::string_view name) {
  line(kRule);
  line("         UPDATE BLEND ERROR       ");
  line("  Could not find specified Assay  ");
  line(name_line, name);
  line(kRule);
}

// Counts characters, blanks included, so names must arrive trimmed: "" and "X" give no name line,
// "S1" does.
bool names_a_line(std::string_view name) {
  return name.size() > 1;
}

}  // namespace

void write_properties_written() {
  line(kRule);
  line("    SPGR, VLSTD and MOLW Updated  ");
  line(kRule);
  end_block();
}

void write_block_not_found(std::string_view block) {
  write_not_found("  Blend Block = ", block);
}

void write_stream_not_found(std::string_view stream) {
  write_not_found("  Blend Stream = ", stream);
}

void write_curves_written(std::string_view block, std::string_view stream) {
  line(kRule);
  line("    Petroleum Properties Updated ");
  if (names_a_line(block)) line("    Block: ", block);
  if (names_a_line(stream)) line("    Stream: ", stream);
  line(kRule);
  end_block();
}

void write_curves_not_written(std::string_view block, std::string_view stream) {
  line(kRule);
  line("  Petroleum Properties NOT Updated");
  // Leaves an empty line under the headline, since the next line() brings a feed of its own.
  end_block();
  if (names_a_line(block)) line("    Block ", block, " which is ");
  if (names_a_line(stream)) line("    Stream ", stream, " which is ");
  line("    designated in the ASSAYCFG.INI");
  line("    was not found in the current  ");
  line("    PDF file.                     ");
  line(kRule);
  end_block();
}

}  // namespace rtx::update_history
