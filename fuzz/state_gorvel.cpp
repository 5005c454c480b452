/*
 * Fuzzes saved-state restores into the single-engine processor running GorvelEngine.
 */
#include "StateFuzzer.h"

#include "engines/GorvelEngine.h"
#include "single/SingleProcessor.h"

HV_STATE_FUZZER (SingleProcessor<GorvelEngine>)
