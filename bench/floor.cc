// The floor a whole run is measured against: read every input byte once,
// write as many bytes as the run wrote, and fill the 26,520,000-byte value
// block the module takes from the host heap. It reads through a buffer of
// the size the emulated host reads with (64 KB: the line service and the
// host.json load), writes through one of the size its file writer uses
// (1 MB), and writes a new file, as the run writes each output under a new
// name.
//
//   bench_floor OUT_FILE BYTES_TO_WRITE INPUT...
//
// Prints the seconds it took.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_floor OUT_FILE BYTES_TO_WRITE INPUT...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  constexpr std::size_t kReadBytes = 1 << 16;
  constexpr std::size_t kWriteBytes = 1 << 20;
  std::vector<char> in(kReadBytes);
  unsigned long long sum = 0;
  for (int i = 3; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      std::fprintf(stderr, "bench_floor: cannot read %s\n", argv[i]);
      return 1;
    }
    ssize_t n;
    while ((n = read(fd, in.data(), in.size())) > 0) {
      for (ssize_t k = 0; k < n; k += 64) sum += static_cast<unsigned char>(in[k]);
    }
    close(fd);
  }
  long long to_write = std::atoll(argv[2]);
  unlink(argv[1]);
  int out = open(argv[1], O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) {
    std::fprintf(stderr, "bench_floor: cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<char> buf(kWriteBytes);
  std::memset(buf.data(), 'x', buf.size());
  while (to_write > 0) {
    ssize_t chunk = to_write < static_cast<long long>(buf.size()) ? to_write : buf.size();
    if (write(out, buf.data(), chunk) != chunk) {
      std::fprintf(stderr, "bench_floor: cannot write %s\n", argv[1]);
      return 1;
    }
    to_write -= chunk;
  }
  close(out);
  std::vector<double> block(3315000);
  for (double& v : block) v = -9999.0;
  sum += static_cast<unsigned long long>(block[sum % block.size()]);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %llu\n", secs, sum & 1);
  return 0;
}
