#pragma once

#include <cstdint>

namespace kit {

/// The expression machine's value stack: 100 entries, no heap. Its operations are inline: the machine runs
/// them once or more for every operation it reads.
struct EMBDwarfExpressionStack {
    static constexpr int kCapacity { 100 };

    std::uint64_t values[kCapacity] {};
    int count { 0 };
    bool valid { true };
};

/// Empties the stack and makes it valid again.
inline void EMBDwarfExpressionStackInit(EMBDwarfExpressionStack* stack)
{
    stack->count = 0;
    stack->valid = true;
}

/// Whether no operation has failed on the stack and its count is within its capacity.
inline bool EMBDwarfExpressionStackIsValid(const EMBDwarfExpressionStack* stack)
{
    return stack->valid && stack->count >= 0 && stack->count <= EMBDwarfExpressionStack::kCapacity;
}

/// Pushes `value`; on a full stack the stack becomes invalid.
inline void EMBDwarfExpressionStackPush(EMBDwarfExpressionStack* stack, std::uint64_t value)
{
    if (!EMBDwarfExpressionStackIsValid(stack) || stack->count == EMBDwarfExpressionStack::kCapacity) {
        stack->valid = false;
        return;
    }
    stack->values[stack->count++] = value;
}

/// The value `depth` entries below the top (0: the top); on too shallow a stack it becomes invalid.
inline std::uint64_t EMBDwarfExpressionStackPeek(EMBDwarfExpressionStack* stack, int depth = 0)
{
    if (!EMBDwarfExpressionStackIsValid(stack) || depth < 0 || depth >= stack->count) {
        stack->valid = false;
        return 0;
    }
    return stack->values[stack->count - 1 - depth];
}

/// Takes the top value; on an empty stack the stack becomes invalid.
inline std::uint64_t EMBDwarfExpressionStackPop(EMBDwarfExpressionStack* stack)
{
    std::uint64_t value = EMBDwarfExpressionStackPeek(stack);
    if (stack->valid)
        --stack->count;
    return value;
}

}
