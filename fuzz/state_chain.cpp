/*
 * Fuzzes saved-state restores into the chain processor through the shared harness.
 */
#include "StateFuzzer.h"

#include "chain/ChainProcessor.h"

HV_STATE_FUZZER (ChainProcessor)
