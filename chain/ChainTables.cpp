/*
 * Maps a slot number to its engine's parameter spec table, folding slots exactly as engineForSlot
 * does.
 */
#include "chain/ChainTables.h"

#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

const ParamSpecTable& getSlotParamSpecs (int slot)
{
    switch (slot)
    {
        case 0:  return WistrelEngine::getParamSpecs();
        case 1:  return ZelvikEngine::getParamSpecs();
        default: return GorvelEngine::getParamSpecs();
    }
}
