// For tools built on the emulated host (the runner's steps): its case
// model and its record of what a run read, as the API's values and back.
#pragma once

#include "api/case_data.h"
#include "case_model.h"
#include "hostsim.h"

namespace rtx::api {

HostData host_data_of(const hostsim::CaseModel& model);
CaseInputs case_inputs_of(const hostsim::InputRecord& record);
hostsim::InputRecord input_record_of(const CaseInputs& inputs);

}  // namespace rtx::api
