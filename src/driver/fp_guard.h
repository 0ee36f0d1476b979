// Runs the module with floating-point exceptions masked and gives the host
// back its own floating-point environment afterwards.
//
// A blend may divide by zero (an entry without volume gives a specific
// gravity of 0 and an infinite API gravity); those values are written as
// they are, so no trap may fire, whatever traps the host has enabled. The
// flags raised during the run are discarded with the rest of the run's
// environment.
#pragma once

#include <cfenv>

namespace rtx::driver {

class FpGuard {
 public:
  FpGuard() { std::feholdexcept(&saved_); }
  ~FpGuard() { std::fesetenv(&saved_); }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace rtx::driver
