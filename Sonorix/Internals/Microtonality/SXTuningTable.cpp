#include "Sonorix/Internals/Microtonality/SXTuningTable.hpp"

#include <cmath>

SXTuningTable::SXTuningTable()
{
    tableData.resize(128);
    for (int note = 0; note < 128; ++note) {
        tableData[note] = middleCFrequency * std::exp2((note - 60) / 12.0);
    }
}
