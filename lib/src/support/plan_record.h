// The record behind every one-dimensional plan handle, complex or real.
// It starts with the public four ints; a kind tag and a printer follow, so
// that vrek_print_plan can describe a real plan as well as a complex one.
#pragma once

#include <vrek/vrek.h>

namespace vrk {

enum class PlanKind : int { complex1d = 0x43315644, real1d = 0x52315644 };

struct PlanRecordBase {
    vrek_plan_struct pub;  // n, refcount, dir, flags (exactly as the caller gave them)
    PlanKind kind;
    void (*print)(const PlanRecordBase*);  // writes the plan's description on stdout
    int threads;  // the count in force at creation: threads a call may run on
};

inline PlanRecordBase* record_of(vrek_plan p) { return reinterpret_cast<PlanRecordBase*>(p); }

}  // namespace vrk
