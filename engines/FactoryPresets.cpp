/*
 * Returns the factory preset list of the engine in a chain slot; any slot other than 0 and 1,
 * negatives included, gets GorvelEngine's.
 */
#include "engines/FactoryPresets.h"

#include "engines/GorvelEngine.h"
#include "engines/WistrelEngine.h"
#include "engines/ZelvikEngine.h"

const FactoryPresetList& getSlotFactoryPresets (int slot)
{
    switch (slot)
    {
        case 0:  return WistrelEngine::getFactoryPresets();
        case 1:  return ZelvikEngine::getFactoryPresets();
        default: return GorvelEngine::getFactoryPresets();
    }
}
