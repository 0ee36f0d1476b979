// Unit conversions and the published correlations assay import rests on.
// Temperatures inside the import are kelvin, densities kg/m3, kinematic
// viscosities cSt (mm2/s), mass fractions wt %. Each function names its
// source; the README's "Assay import" section lists them with their ranges.
#pragma once

#include <optional>
#include <string_view>

#include "api/blend.h"

namespace hostsim::assayimport {

// ---- units ----------------------------------------------------------------

// A temperature in the unit named (C, F, K; case ignored, a leading degree
// sign allowed) in kelvin; nothing for an unknown unit.
std::optional<double> kelvin(double value, std::string_view unit);
// A density in kg/m3 (g/cm^3, g/mL, g/cc, kg/m^3, kg/L, and API, which is
// converted at 60 °F); nothing for an unknown unit.
std::optional<double> kg_per_m3(double value, std::string_view unit);
// A kinematic viscosity in cSt (cSt, mm^2/s, m^2/s, St).
std::optional<double> centistokes(double value, std::string_view unit);
// A dynamic viscosity in mPa.s (mPa.s, mPa s, cP, Pa.s, kg/(m s), P).
std::optional<double> millipascal_seconds(double value, std::string_view unit);
// A mass fraction in wt % (%, wt%, fraction, ppm, ppb, mg/kg).
std::optional<double> weight_percent(double value, std::string_view unit);
// A volume or mass fraction of the crude as a fraction 0..1 (%, vol%,
// wt%, fraction).
std::optional<double> fraction(double value, std::string_view unit);

// ---- gravity --------------------------------------------------------------

// Water at 60 °F, kg/m3 (API MPMS 11.1): the reference of specific gravity 60/60 °F.
inline constexpr double kWaterAt60F = 999.016;
inline constexpr double kKelvinAt60F = 288.7055556;  // 60 °F
// The densities the readers take as an oil's, kg/m3 (butanes to the
// heaviest residues, with room on both sides).
inline constexpr double kLightestOil = 300.0, kDensestOil = 2000.0;

using rtx::api_of_sg;  // 141.5/SG − 131.5, the project's one
using rtx::sg_of_api;

// The density of a crude at `to_k` from its density at `from_k`, by the
// volume correction of API MPMS 11.1 (1980) for crude oils (Table 54A):
// alpha15 = 613.9723/rho15^2, VCF = exp(−alpha15 dT (1 + 0.8 alpha15 dT)),
// dT from 15 °C. The density at 15 °C is found by fixed-point iteration.
double density_at(double rho_kg_m3, double from_k, double to_k);

// Specific gravity 60/60 °F of a density measured at `at_k`.
double sg_of_density(double rho_kg_m3, double at_k);

// ---- characterization -----------------------------------------------------

// Watson (UOP) characterization factor K = (1.8 Tb)^(1/3) / SG, Tb in K.
double watson_k(double tb_k, double sg);
double sg_of_watson(double tb_k, double k);

// Molecular weight of a petroleum fraction from its boiling point (K) and
// SG: Riazi and Daubert (1987), API Technical Data Book procedure 2B2.1,
// M = 42.965 exp(2.097e-4 Tb − 7.78712 SG + 2.08476e-3 Tb SG) Tb^1.26007 SG^4.98308.
// Stated range: M 70 to 700, Tb 300 to 850 K, API 14.4 to 93.
double riazi_daubert_mw(double tb_k, double sg);
bool riazi_daubert_in_range(double tb_k, double sg);

// Kinematic viscosity against temperature by ASTM D341 (Walther):
// log10 log10(nu + 0.7) = A − B log10 T, T in K. Through two points, the
// value at `t_k`.
double walther(double t1_k, double nu1, double t2_k, double nu2, double t_k);
double walther_variable(double nu_cst);  // log10 log10(nu + 0.7)
double viscosity_of_walther(double w);   // its inverse

// Flash point of a narrow fraction from its boiling point, Riazi and
// Daubert (API Technical Data Book 2B7.1): TF = 0.69 T10 − 118.2, both
// in °F, with the fraction's boiling point for T10. Returned in K.
double riazi_daubert_flash_k(double tb_k);

}  // namespace hostsim::assayimport
