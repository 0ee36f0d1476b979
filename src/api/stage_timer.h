// The run's stage timers (bench/run's stage breakdown), for the runner's
// own stages: loading host.json, writing the logs and host.after.json. An
// empty object outside the RTX_STAGE_TIMERS build.
#pragma once

#include "common/stage_timer.h"
