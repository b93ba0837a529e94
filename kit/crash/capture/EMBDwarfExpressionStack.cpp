/*
 * Gives the expression machine's value stack its checked operations. A failed push, peek or pop
 * does not trap: it clears the valid flag and returns 0, so a caller can run a whole expression
 * and test validity once at the end. Only Init makes the stack valid again.
 */
#include "kit/crash/capture/EMBDwarfExpressionStack.h"

namespace kit {

void EMBDwarfExpressionStackInit(EMBDwarfExpressionStack* stack)
{
    stack->count = 0;
    stack->valid = true;
}

bool EMBDwarfExpressionStackIsValid(const EMBDwarfExpressionStack* stack)
{
    return stack->valid && stack->count >= 0 && stack->count <= EMBDwarfExpressionStack::kCapacity;
}

void EMBDwarfExpressionStackPush(EMBDwarfExpressionStack* stack, std::uint64_t value)
{
    if (!EMBDwarfExpressionStackIsValid(stack) || stack->count == EMBDwarfExpressionStack::kCapacity) {
        stack->valid = false;
        return;
    }
    stack->values[stack->count++] = value;
}

std::uint64_t EMBDwarfExpressionStackPeek(EMBDwarfExpressionStack* stack, int depth)
{
    if (!EMBDwarfExpressionStackIsValid(stack) || depth < 0 || depth >= stack->count) {
        stack->valid = false;
        return 0;
    }
    // Depth counts down from the top: with count 3, depth 0 reads values[2] and depth 2 reads
    // values[0].
    return stack->values[stack->count - 1 - depth];
}

std::uint64_t EMBDwarfExpressionStackPop(EMBDwarfExpressionStack* stack)
{
    // Pop is a peek at depth 0, and count drops only if that peek kept the stack valid, so popping
    // an empty stack leaves count at 0.
    std::uint64_t value = EMBDwarfExpressionStackPeek(stack);
    if (stack->valid)
        --stack->count;
    return value;
}

}
