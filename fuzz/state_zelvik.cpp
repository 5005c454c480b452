/*
 * Fuzzes saved-state restores into the single-engine processor running ZelvikEngine.
 */
#include "StateFuzzer.h"

#include "engines/ZelvikEngine.h"
#include "single/SingleProcessor.h"

HV_STATE_FUZZER (SingleProcessor<ZelvikEngine>)
