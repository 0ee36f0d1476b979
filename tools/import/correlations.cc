#include "correlations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace hostsim::assayimport {
namespace {

// The unit with blanks, dots and a degree sign dropped, in lower case:
// "mPa.s", "mPa s" and "MPA.S" all read "mpas".
std::string folded(std::string_view unit) {
  std::string out;
  for (std::size_t i = 0; i < unit.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(unit[i]);
    if (c == 0xC2 && i + 1 < unit.size() && static_cast<unsigned char>(unit[i + 1]) == 0xB0) {
      ++i;  // the degree sign in UTF-8
      continue;
    }
    if (c == ' ' || c == '.' || c == '_' || c == '*') continue;
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

bool is_one_of(const std::string& u, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), u) != names.end();
}

}  // namespace

std::optional<double> kelvin(double value, std::string_view unit) {
  const std::string u = folded(unit);
  if (is_one_of(u, {"k", "kelvin"})) return value;
  if (is_one_of(u, {"c", "degc", "celsius"})) return value + 273.15;
  if (is_one_of(u, {"f", "degf", "fahrenheit"})) return (value - 32.0) / 1.8 + 273.15;
  return std::nullopt;
}

std::optional<double> kg_per_m3(double value, std::string_view unit) {
  const std::string u = folded(unit);
  if (is_one_of(u, {"g/cm^3", "g/cm3", "g/ml", "g/cc", "kg/l"})) return value * 1000.0;
  if (is_one_of(u, {"kg/m^3", "kg/m3"})) return value;
  if (is_one_of(u, {"api", "degapi"})) return sg_of_api(value) * kWaterAt60F;
  return std::nullopt;
}

std::optional<double> centistokes(double value, std::string_view unit) {
  const std::string u = folded(unit);
  if (is_one_of(u, {"cst", "mm^2/s", "mm2/s"})) return value;
  if (is_one_of(u, {"m^2/s", "m2/s"})) return value * 1e6;
  if (is_one_of(u, {"st", "stokes"})) return value * 100.0;
  return std::nullopt;
}

std::optional<double> millipascal_seconds(double value, std::string_view unit) {
  const std::string u = folded(unit);
  if (is_one_of(u, {"mpas", "cp"})) return value;
  if (is_one_of(u, {"pas", "kg/(ms)", "kg/m/s", "kg/(m-s)"})) return value * 1000.0;
  if (is_one_of(u, {"p", "poise"})) return value * 100.0;
  return std::nullopt;
}

std::optional<double> weight_percent(double value, std::string_view unit) {
  const std::string u = folded(unit);
  if (is_one_of(u, {"%", "wt%", "mass%", "%wt", "%mass"})) return value;
  if (is_one_of(u, {"fraction", "1"})) return value * 100.0;
  if (is_one_of(u, {"ppm", "mg/kg", "wtppm", "ppmw"})) return value * 1e-4;
  if (is_one_of(u, {"ppb", "ug/kg"})) return value * 1e-7;
  return std::nullopt;
}

std::optional<double> fraction(double value, std::string_view unit) {
  const std::string u = folded(unit);
  if (is_one_of(u, {"%", "vol%", "wt%", "mass%", "lv%", "%vol", "%wt"})) return value / 100.0;
  if (is_one_of(u, {"fraction", "1"})) return value;
  return std::nullopt;
}

double density_at(double rho, double from_k, double to_k) {
  constexpr double kK0 = 613.9723, k15 = 288.15;
  const auto vcf = [](double rho15, double dt) {
    const double alpha = kK0 / (rho15 * rho15);
    return std::exp(-alpha * dt * (1.0 + 0.8 * alpha * dt));
  };
  double rho15 = rho;
  for (int i = 0; i < 50; ++i) rho15 = rho / vcf(rho15, from_k - k15);
  return rho15 * vcf(rho15, to_k - k15);
}

double sg_of_density(double rho, double at_k) {
  return density_at(rho, at_k, kKelvinAt60F) / kWaterAt60F;
}

double watson_k(double tb_k, double sg) {
  return std::cbrt(1.8 * tb_k) / sg;
}

double sg_of_watson(double tb_k, double k) {
  return std::cbrt(1.8 * tb_k) / k;
}

double riazi_daubert_mw(double tb, double sg) {
  return 42.965 * std::exp(2.097e-4 * tb - 7.78712 * sg + 2.08476e-3 * tb * sg) *
         std::pow(tb, 1.26007) * std::pow(sg, 4.98308);
}

bool riazi_daubert_in_range(double tb, double sg) {
  return tb >= 300.0 && tb <= 850.0 && sg >= sg_of_api(93.0) && sg <= sg_of_api(14.4);
}

double walther_variable(double nu) {
  return std::log10(std::log10(nu + 0.7));
}

double viscosity_of_walther(double w) {
  return std::pow(10.0, std::pow(10.0, w)) - 0.7;
}

double walther(double t1, double nu1, double t2, double nu2, double t) {
  const double w1 = walther_variable(nu1), w2 = walther_variable(nu2);
  const double slope = (w2 - w1) / (std::log10(t2) - std::log10(t1));
  return viscosity_of_walther(w1 + slope * (std::log10(t) - std::log10(t1)));
}

double riazi_daubert_flash_k(double tb_k) {
  const double tb_f = (tb_k - 273.15) * 1.8 + 32.0;
  const double tf_f = 0.69 * tb_f - 118.2;
  return (tf_f - 32.0) / 1.8 + 273.15;
}

}  // namespace hostsim::assayimport
