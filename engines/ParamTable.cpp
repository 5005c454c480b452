/*
 * Finds a parameter row by exact ID match; returns the first match, or -1 if none.
 */
#include "engines/ParamTable.h"

#include <cstring>

int findParamRow (const ParamSpecTable& table, const char* id)
{
    for (size_t r = 0; r < table.size(); ++r)
        if (std::strcmp (table[r].id, id) == 0)
            return (int) r;
    return -1;
}
