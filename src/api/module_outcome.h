/* The module's exported outcome query: how the last call of rtx_assay
 * ended, as a code. It is an extension of this module for the runner and
 * the tools; a host that knows only rtx_assay never calls it, and nothing
 * the module writes depends on whether anyone does.
 *
 * C linkage, no arguments, a 64-bit integer result, like rtx_assay. */
#ifndef RTX_MODULE_OUTCOME_H
#define RTX_MODULE_OUTCOME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum rtx_outcome_code {
  RTX_OUTCOME_NONE = 0,                  /* rtx_assay has not been called */
  RTX_OUTCOME_COMPLETED = 1,             /* the blend is in the host, the script written */
  RTX_OUTCOME_CONFIGURATION_FAILURE = 2, /* the configuration failure box ended the call */
  RTX_OUTCOME_BLEND_FAILURE = 3,         /* the blend failure box ended the call */
  RTX_OUTCOME_NO_CONFIGURATION = 4,      /* neither configuration file: only the listing */
  RTX_OUTCOME_UNEXPECTED_FAILURE = 5,    /* the unexpected-failure box ended the call */
  RTX_OUTCOME_BEYOND_LIMITS = 6          /* refused: more components or properties than it takes */
};

/* The symbol's name, for dlsym. */
#define RTX_OUTCOME_SYMBOL "rtx_assay_outcome"

/* The code of the last call's outcome (RTX_OUTCOME_NONE before the first). */
int64_t rtx_assay_outcome(void);

#ifdef __cplusplus
}
#endif

#endif /* RTX_MODULE_OUTCOME_H */
