// A file written under a temporary name in its own folder and renamed into
// place only when it is committed, so that a run that dies half way leaves
// the old file (or none) instead of a half-written one.
//
// How the old file gives way: an old regular file is exchanged with the
// new one in one step and then removed (see put_in_place in
// file_writer.cc), else the new file is renamed over what is there. On
// ext4 renaming a file over another forces the new file's write-back
// (auto_da_alloc) before the rename returns, some 20 ms for a 50 MB log;
// the exchange, and a rename where there is no old file, leave the
// write-back lazy. A large old file's pages are given back by a thread of
// its own once its name is gone (settle_removed_files waits for it).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "output_faults.h"
#include "text_util.h"

namespace hostsim::detail {

// Waits until every old file this thread's writers removed has given its
// pages back (at the latest, the thread's end waits).
void settle_removed_files();

class FileWriter {
 public:
  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  // Abandons an uncommitted file: the temporary is removed, the target kept.
  ~FileWriter();

  // Creates the temporary file for `path`; 0 or the system's error number.
  int open(const std::string& path);
  void write(std::string_view bytes);
  // A line and its LF. A line that fits the buffer's room goes in inline;
  // a file not open takes nothing.
  void write_line(std::string_view line) {
    const std::size_t n = line.size();
    if (n < room_) {
      copy_line(buffer_.get() + used_, line.data(), n);
      buffer_[used_ + n] = '\n';
      used_ += n + 1;
      room_ -= n + 1;
      return;
    }
    write_line_through(line);
  }
  // Flushes, closes and renames the temporary onto the target; 0 or the
  // error number (then the target is left as it was). A target that is a
  // symbolic link is replaced by the file; the link's target is untouched.
  int commit();
  const std::string& path() const { return path_; }
  // The step that failed, when open or commit gave an error.
  FileStep failed_step() const { return failed_step_; }

 private:
  void abandon();
  void write_line_through(std::string_view line);
  // Drops the buffer (after commit or abandon).
  void release_buffer();
  // Writes the buffer to the file and empties it; the first error is kept.
  void flush();
  // Writes p[0..n) to the file unless an error came before; keeps the first.
  void write_through(const char* p, std::size_t n);

  std::string path_, temp_;
  int fd_ = -1;
  // The bytes not yet written: buffer_[0..used_), room_ bytes free after
  // them (0 while no file is open, so that write_line takes its slow path).
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0, room_ = 0;
  int error_ = 0;
  FileStep failed_step_ = FileStep::write;
};

}  // namespace hostsim::detail
