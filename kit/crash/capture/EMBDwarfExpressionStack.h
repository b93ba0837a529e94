#pragma once

#include <cstdint>

namespace kit {

/// The expression machine's value stack: 100 entries, no heap.
struct EMBDwarfExpressionStack {
    static constexpr int kCapacity { 100 };

    std::uint64_t values[kCapacity] {};
    int count { 0 };
    bool valid { true };
};

/// Empties the stack and makes it valid again.
void EMBDwarfExpressionStackInit(EMBDwarfExpressionStack* stack);
/// Whether no operation has failed on the stack and its count is within its capacity.
bool EMBDwarfExpressionStackIsValid(const EMBDwarfExpressionStack* stack);
/// Pushes `value`; on a full stack the stack becomes invalid.
void EMBDwarfExpressionStackPush(EMBDwarfExpressionStack* stack, std::uint64_t value);
/// The value `depth` entries below the top (0: the top); on too shallow a stack it becomes invalid.
std::uint64_t EMBDwarfExpressionStackPeek(EMBDwarfExpressionStack* stack, int depth = 0);
/// Takes the top value; on an empty stack the stack becomes invalid.
std::uint64_t EMBDwarfExpressionStackPop(EMBDwarfExpressionStack* stack);

}
