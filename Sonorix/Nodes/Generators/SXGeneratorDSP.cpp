/*
 * Holds a kernel's waveform table from creation on the DSP context to destruction.
 */
#include "Sonorix/Nodes/Generators/SXGeneratorDSP.hpp"

#include "Sonorix/DSP/FunctionTable.hpp"

#include <new>

SXKernelTable::~SXKernelTable()
{
    if (table_ != nullptr) {
        sp_ftbl_destroy(&table_);
    }
}

void SXKernelTable::setup(sp_data *sp, uint32_t size)
{
    sp_ftbl *table = nullptr;
    if (sp == nullptr || sp_ftbl_create(sp, &table, size) != SP_OK || table == nullptr) {
        throw std::bad_alloc();
    }
    // The old table goes only after its replacement exists, so a failed setup throws with the old
    // one intact.
    if (table_ != nullptr) {
        sp_ftbl_destroy(&table_);
    }
    table_ = table;
}

void SXKernelTable::set(uint32_t index, float value) noexcept
{
    if (table_ != nullptr && index < table_->size) {
        table_->table[index] = value;
    }
}
