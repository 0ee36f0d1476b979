// Message blocks of the petroleum property update in the host's run
// history. Every line is handed over as one text: a line feed, then the
// message; a line feed alone ends a block.
#pragma once

#include <string_view>

namespace rtx::update_history {

// Block 1: the pseudocomponents' SG, VLSTD and MW were written.
void write_properties_written();
// Block 2: the named blend block (or stream) was not found.
void write_block_not_found(std::string_view block);
void write_stream_not_found(std::string_view stream);
// Block 3: the target stream's curves were written. block and stream are
// the configured names (without trailing blanks); a name line is written
// only for a name longer than one character.
void write_curves_written(std::string_view block, std::string_view stream);
// Block 4: no target stream, or one without a curve set.
void write_curves_not_written(std::string_view block, std::string_view stream);

}  // namespace rtx::update_history
