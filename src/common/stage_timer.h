// Wall-clock timers of a run's stages, for the whole-run benchmark.
//
// They exist only in a build configured with RTX_STAGE_TIMERS=ON (the
// release-stages preset that bench/run uses for its stage breakdown). In
// every other build a StageTimer is an empty object that the compiler drops:
// the timed builds pay nothing for it.
//
// With the timers on, each binary (the module and the runner) keeps its own
// totals and writes them to stderr when it is unloaded, one line a stage it
// saw: "rtx-stage: NAME SECONDS".
#pragma once

#ifdef RTX_STAGE_TIMERS
#include <array>
#include <chrono>
#include <cstdio>
#endif

namespace rtx {

enum class Stage {
  host_json_load,
  configuration,
  readers,
  blend,
  blend_tables,
  update_report,
  script,
  host_json_save,
  logs,
};

#ifdef RTX_STAGE_TIMERS

namespace stage_detail {

constexpr std::array<const char*, 9> kStageNames = {
    "host_json_load", "configuration", "readers",        "blend", "blend_tables",
    "update_report",  "script",        "host_json_save", "logs"};

struct Totals {
  std::array<double, kStageNames.size()> seconds{};
  std::array<bool, kStageNames.size()> seen{};
  ~Totals() {
    for (std::size_t i = 0; i < seconds.size(); ++i)
      if (seen[i]) std::fprintf(stderr, "rtx-stage: %s %.6f\n", kStageNames[i], seconds[i]);
  }
};

// Mutable state of the process, and meant to be: the stage totals of the
// whole process, printed when it ends. Only a build with RTX_STAGE_TIMERS
// (bench/run's breakdown) has it; its timers are not for two threads.
inline Totals totals;

}  // namespace stage_detail

// Adds the time from its construction to its end to its stage's total.
class StageTimer {
 public:
  explicit StageTimer(Stage stage) : stage_(stage), start_(std::chrono::steady_clock::now()) {}
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;
  ~StageTimer() {
    const auto i = static_cast<std::size_t>(stage_);
    stage_detail::totals.seconds[i] +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    stage_detail::totals.seen[i] = true;
  }

 private:
  Stage stage_;
  std::chrono::steady_clock::time_point start_;
};

#else

class StageTimer {
 public:
  explicit constexpr StageTimer(Stage) noexcept {}
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;
  // Empty but user-provided, so that a timer is not an unused variable to
  // the compilers; it inlines to nothing.
  ~StageTimer() {}  // NOLINT(modernize-use-equals-default)
};

#endif

}  // namespace rtx
