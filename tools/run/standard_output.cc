#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostsim {
namespace {

// Where standard output goes and why its first failed write failed.
struct Sink {
  int fd = STDOUT_FILENO;
  int first_error = 0;
  bool guarded = false;
};

Sink& standard_sink() {
  static Sink sink;
  return sink;
}

ssize_t write_sink(void* cookie, const char* data, std::size_t size) {
  Sink& sink = *static_cast<Sink*>(cookie);
  // Once a write has failed the text is incomplete anyway: nothing more
  // goes out, so that no later write leaves a file with a hole in it.
  if (sink.first_error != 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(sink.fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink.first_error = n < 0 && errno != 0 ? errno : EIO;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

void guard_standard_output() {
  Sink& sink = standard_sink();
  if (sink.guarded) return;
  cookie_io_functions_t io{};
  io.write = write_sink;
  std::FILE* stream = ::fopencookie(&sink, "w", io);
  if (stream == nullptr) return;  // stdout stays; its flag still tells a failure
  if (::isatty(sink.fd) == 1) std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  std::fflush(stdout);
  stdout = stream;
  sink.guarded = true;
}

int finish_standard_output(int status, std::FILE* err) {
  const bool flushed = std::fflush(stdout) == 0;
  int reason = standard_sink().first_error;
  if (reason == 0 && (!flushed || std::ferror(stdout) != 0)) reason = EIO;
  if (reason == 0 && ::close(STDOUT_FILENO) != 0 && errno != EINTR && errno != EBADF)
    reason = errno;
  if (reason == 0) return status;
  std::fprintf(err, "assay-host: standard output: %s\n", std::strerror(reason));
  return status == 0 ? 1 : status;
}

}  // namespace hostsim
