// API gravity and specific gravity (60 °F / 60 °F): API = 141.5 / SG - 131.5.
#pragma once

namespace rtx {

constexpr double api_of_sg(double sg) {
  return 141.5 / sg - 131.5;
}
constexpr double sg_of_api(double api) {
  return 141.5 / (api + 131.5);
}
// The slope of sg_of_api at api: d SG / d API.
constexpr double sg_per_api(double api) {
  return -141.5 / ((api + 131.5) * (api + 131.5));
}

}  // namespace rtx
