#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/KeyLookup.h"
#include "platform/foundation/Value.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace zorvik::api {

/// Calls `visit(const Value& element, const Dictionary& record)` for each element of `records` that is a
/// record, in order, where `visit` reads the records through `reads` only. The records are read in place: a
/// folder of thousands of invoices is walked at every refresh, and taking a share of each record would make
/// every read a write to shared memory; `visit` shares the element itself when it keeps it.
///
/// A long list no longer fits in the processor's cache, and each record would then wait for memory several
/// times over: for its header, for the entry of each key read, and for what the entry's value points to. So
/// the walk asks for each ahead of its turn, one link of that chain at a time: the record (its object, beside
/// which its share count lies, and its header) 3 × kStride records ahead, the entries where `reads` expect
/// their keys 2 × kStride ahead, and the values kStride ahead, so that the waits of many records overlap
/// instead of following one another.
template<class Visit>
void walkRecords(const platform::foundation::Array& records,
    std::initializer_list<platform::foundation::KeyLookup*> reads, Visit visit)
{
    constexpr std::size_t kStride = 8;
    const auto& values = records.values();
    // The records from the current one to 3 × kStride ahead (null past the end and for elements that are not
    // records), each read from the list once, into a ring.
    std::array<const platform::foundation::Dictionary*, 4 * kStride> ring {};
    auto load = [&](std::size_t index) {
        ring[index % ring.size()] = index < values.size() ? values[index].dictionaryPointer() : nullptr;
    };
    auto record = [&](std::size_t index) { return ring[index % ring.size()]; };
    for (std::size_t index = 0; index < 3 * kStride; ++index)
        load(index);
    for (std::size_t index = 0; index < values.size(); ++index) {
        load(index + 3 * kStride);
        if (auto* ahead = record(index + 3 * kStride)) {
            __builtin_prefetch(ahead);
            platform::foundation::KeyLookup::prefetchHeader(*ahead);
        }
        if (auto* ahead = record(index + 2 * kStride)) {
            for (auto* read : reads)
                read->prefetchEntry(*ahead);
        }
        if (auto* ahead = record(index + kStride)) {
            for (auto* read : reads)
                read->prefetchValue(*ahead);
        }
        if (auto* current = record(index))
            visit(values[index], *current);
    }
}

}
