#include "channels.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "file_writer.h"
#include "host/host_api.h"
#include "text_util.h"

namespace hostsim::detail {
namespace {

constexpr int kChannels = 5;
const char* const kLogNames[kChannels] = {"unit6.log", "listing.log", "history.log", "stdout.log",
                                          "unit95.log"};

struct Sink {
  std::string memory;
  std::unique_ptr<FileWriter> file;  // set while streaming to a log
  LineWatch watch;                   // hears every line, when set
};

// Per thread, as all of the emulated host's state (hostsim.h); a plain
// thread-local array, so that a line written finds its sink with no call
// (one test of whether the thread has made its table yet).
thread_local Sink sink_table[kChannels];

Sink* sinks() {
  return sink_table;
}

Sink& sink(Channel ch) {
  return sinks()[static_cast<int>(ch)];
}

}  // namespace

void channel_bytes(Channel ch, std::string_view bytes) {
  Sink& s = sink(ch);
  if (s.file) {
    s.file->write(bytes);
  } else {
    s.memory.append(bytes);
  }
}

namespace {
[[gnu::noinline]] void capture_line(Sink& s, std::string_view line) {
  s.memory.append(line);
  s.memory.push_back('\n');
}
}  // namespace

void channel_line(Channel ch, std::string_view line) {
  Sink& s = sink(ch);
  if (s.watch) s.watch.hear(s.watch.context, line);
  if (s.file) return s.file->write_line(line);
  capture_line(s, line);
}

void reset_channels() {
  for (int i = 0; i < kChannels; ++i) {
    const LineWatch keep = sinks()[i].watch;
    sinks()[i] = Sink{};
    sinks()[i].watch = keep;
  }
}

}  // namespace hostsim::detail

namespace hostsim {

using detail::sinks;

void watch_channel(Channel ch, LineWatch watch) {
  detail::sink(ch).watch = watch;
}

void stream_logs_to(const std::string& folder) {
  for (int i = 0; i < detail::kChannels; ++i) {
    detail::Sink& s = sinks()[i];
    s.memory.clear();
    s.file.reset();
    std::string path = folder.empty() ? detail::kLogNames[i] : folder + "/" + detail::kLogNames[i];
    auto w = std::make_unique<detail::FileWriter>();
    int err = w->open(path);
    if (err != 0) {
      detail::record_output_failure(path, detail::FileStep::open, err);
    } else {
      s.file = std::move(w);
    }
  }
}

bool finish_logs(std::string* error) {
  for (int i = 0; i < detail::kChannels; ++i) {
    detail::Sink& s = sinks()[i];
    if (!s.file) continue;
    int err = s.file->commit();
    if (err != 0) detail::record_output_failure(s.file->path(), s.file->failed_step(), err);
    s.file.reset();
  }
  // The logs' failures are the ones recorded with a log's name.
  for (const OutputFailure& f : output_failures()) {
    const std::string_view name = std::string_view(f.path).substr(f.path.rfind('/') + 1);
    for (const char* log : detail::kLogNames) {
      if (name != log) continue;
      if (error != nullptr) *error = failure_text(f);
      return false;
    }
  }
  return true;
}

const std::string& captured(Channel ch) {
  return detail::sink(ch).memory;
}

void clear_captured() {
  for (int i = 0; i < detail::kChannels; ++i) sinks()[i].memory.clear();
}

}  // namespace hostsim

extern "C" void HISTORY_WRITE(const char* text, const int64_t* length) {
  std::int64_t n = length == nullptr ? 0 : *length;
  hostsim::detail::channel_bytes(hostsim::Channel::history, hostsim::detail::text_arg(text, n));
}
