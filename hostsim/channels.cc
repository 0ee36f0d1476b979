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
  std::string failure;               // why streaming could not start
};

Sink* sinks() {
  static Sink s[kChannels];
  return s;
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

void channel_line(Channel ch, std::string_view line) {
  Sink& s = sink(ch);
  if (s.file) {
    s.file->write_line(line);
  } else {
    s.memory.append(line);
    s.memory.push_back('\n');
  }
}

void reset_channels() {
  for (int i = 0; i < kChannels; ++i) sinks()[i] = Sink{};
}

}  // namespace hostsim::detail

namespace hostsim {

using detail::sinks;

void stream_logs_to(const std::string& folder) {
  for (int i = 0; i < detail::kChannels; ++i) {
    detail::Sink& s = sinks()[i];
    s = detail::Sink{};
    std::string path = folder.empty() ? detail::kLogNames[i] : folder + "/" + detail::kLogNames[i];
    auto w = std::make_unique<detail::FileWriter>();
    int err = w->open(path);
    if (err != 0) {
      s.failure = path + ": " + std::strerror(err);
    } else {
      s.file = std::move(w);
    }
  }
}

bool finish_logs(std::string* error) {
  bool ok = true;
  std::string why;
  for (int i = 0; i < detail::kChannels; ++i) {
    detail::Sink& s = sinks()[i];
    if (!s.failure.empty()) {
      ok = false;
      if (why.empty()) why = s.failure;
      s.failure.clear();
    }
    if (!s.file) continue;
    std::string path = s.file->path();
    int err = s.file->commit();
    s.file.reset();
    if (err != 0) {
      ok = false;
      if (why.empty()) why = path + ": " + std::strerror(err);
    }
  }
  if (!ok && error != nullptr) *error = why;
  return ok;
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
