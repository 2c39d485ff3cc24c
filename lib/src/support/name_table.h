// A fixed table from short names to functions, filled by registration from
// static initializers.  It is zero-initialised plain data, so a registration
// from another file's initializer never meets an unconstructed table, and it
// needs no allocation.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include <vrek/vrek.h>

namespace vrk {

template <class Fn, int kSlots, std::size_t kNameCapacity>
struct NameTable {
    struct Slot {
        char name[kNameCapacity];
        Fn fn;
    };
    Slot slots[kSlots];

    // Adds or replaces; the caller has checked the name.  Ends the program
    // when the table is full (a build with more kinds than slots).
    void put(const char* name, Fn fn, const char* full_message) {
        Slot* free_slot = nullptr;
        for (Slot& s : slots) {
            if (s.name[0] != '\0' && std::strcmp(s.name, name) == 0) {
                s.fn = fn;
                return;
            }
            if (s.name[0] == '\0' && !free_slot) free_slot = &s;
        }
        if (!free_slot) vrek_die(full_message);
        std::memcpy(free_slot->name, name, std::strlen(name) + 1);
        free_slot->fn = fn;
    }

    Fn find(std::string_view name) const {
        for (const Slot& s : slots)
            if (s.name[0] != '\0' && name == s.name) return s.fn;
        return nullptr;
    }
};

}  // namespace vrk
