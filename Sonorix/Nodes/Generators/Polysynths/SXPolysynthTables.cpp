/*
 * Creates, fills and frees the waveform tables that voices read. Both classes build through
 * createTable, record the result in made_ and only then make it visible through an atomic;
 * setValue goes through writePoint's bounds check. A failed set-up leaves the earlier table in
 * place.
 */
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthTables.hpp"

#include "Sonorix/DSP/FunctionTable.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <string>

namespace {

void destroyAll(std::vector<sp_ftbl *> &tables)
{
    // The destroy call gets the address of the loop's copy, so the vector's own entries dangle
    // until clear() drops them.
    for (sp_ftbl *table : tables) {
        sp_ftbl_destroy(&table);
    }
    tables.clear();
}

sp_ftbl *createTable(sp_data *sp, int32_t size)
{
    if (!sp || size < 1) {
        SXLog({"Waveform table of " + std::to_string(size) + " points refused"});
        return nullptr;
    }
    sp_ftbl *table = nullptr;
    if (sp_ftbl_create(sp, &table, uint64_t(size)) != SP_OK) {
        SXLog({"Waveform table of " + std::to_string(size) + " points could not be made"});
        return nullptr;
    }
    return table;
}

bool writePoint(sp_ftbl *table, float value, uint32_t index)
{
    // A null table, as before any set-up, is refused here too and logged as having 0 points.
    if (!table || index >= table->size) {
        SXLog({"Waveform point " + std::to_string(index) + " refused: outside the table of " +
               std::to_string(table ? table->size : 0) + " points"});
        return false;
    }
    table->table[index] = value;
    return true;
}

} // namespace

SXWaveformTable::~SXWaveformTable()
{
    destroyAll(made_);
}

void SXWaveformTable::setup(sp_data *sp, int32_t size)
{
    sp_ftbl *table = createTable(sp, size);
    if (!table) {
        return;
    }
    made_.push_back(table);
    size_ = uint32_t(size);
    // Stored last with release, pairing with the acquire in current(): whoever sees the pointer
    // also sees the finished table.
    table_.store(table, std::memory_order_release);
}

void SXWaveformTable::setValue(float value, uint32_t index)
{
    writePoint(current(), value, index);
}

SXMorphTables::~SXMorphTables()
{
    destroyAll(made_);
}

void SXMorphTables::setup(sp_data *sp, uint32_t slot, int32_t size)
{
    if (slot >= slotCount) {
        SXLog({"Morph table slot " + std::to_string(slot) + " refused: there are four"});
        return;
    }
    sp_ftbl *table = createTable(sp, size);
    if (!table) {
        return;
    }
    made_.push_back(table);
    size_ = uint32_t(size);
    // Lowered before the slot changes, so that ready() does not vouch for a set in transition.
    ready_.store(false, std::memory_order_release);
    slots_[slot] = table;
    bool complete = true;
    bool equal = true;
    for (const sp_ftbl *t : slots_) {
        complete = complete && t;
        // Empty slots count as equal, so a half-filled set logs no mismatch. With three tables of
        // 4096 points and a new one of 2048, equal turns false and ready_ stays down.
        equal = equal && (!t || t->size == table->size);
    }
    if (!equal) {
        SXLog({"Morph tables of unequal size: the voices stay silent until they agree"});
    }
    ready_.store(complete && equal, std::memory_order_release);
}

void SXMorphTables::setValue(uint32_t slot, float value, uint32_t index)
{
    if (slot >= slotCount) {
        SXLog({"Morph table slot " + std::to_string(slot) + " refused: there are four"});
        return;
    }
    writePoint(slots_[slot], value, index);
}
