// slots.h - a table read or written at an int slot.
//
// The program's tables (settings, font slots, sprite budgets, key states, the
// board) are numbered by int slots, as the design numbers them; At keeps the
// one conversion to the table's own index type in one place, so a reader sees
// the table and the slot. Every part of the program may include it. A slot
// outside the table is a programming error, not an input: the slots that come
// from files or input are checked where they are read. Debug builds stop on
// one here.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>

template <class Table, std::integral Slot>
constexpr decltype(auto) At(Table& table, Slot slot)
{
    assert(slot >= 0 && static_cast<size_t>(slot) < table.size());
    return table[static_cast<typename Table::size_type>(slot)];
}
