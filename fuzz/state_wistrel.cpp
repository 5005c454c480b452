/*
 * Fuzzes saved-state restores into the single-engine processor running WistrelEngine.
 */
#include "StateFuzzer.h"

#include "engines/WistrelEngine.h"
#include "single/SingleProcessor.h"

HV_STATE_FUZZER (SingleProcessor<WistrelEngine>)
