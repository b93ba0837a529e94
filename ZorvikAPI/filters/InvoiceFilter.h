#pragma once

#include "ZorvikAPI/filters/RecordWalk.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/KeyLookup.h"
#include "platform/foundation/Value.h"

#include <initializer_list>
#include <vector>

namespace zorvik::api {

/// Picks invoices out of a list.
class InvoiceFilter {
public:
    virtual ~InvoiceFilter() = default;

    /// A new list of the invoices of `invoices` that match, in their order; the input is not changed and a
    /// null input gives an empty list.
    virtual platform::foundation::ArrayRef filterInvoices(
        const platform::foundation::ArrayRef& invoices) const = 0;

protected:
    /// The records of `invoices` for which `matches(const Dictionary&)` holds, in their order, where
    /// `matches` reads the records through `reads` only (see walkRecords()); only the matching ones are
    /// shared, as they are found.
    template<class Predicate>
    static platform::foundation::ArrayRef select(const platform::foundation::ArrayRef& invoices,
        std::initializer_list<platform::foundation::KeyLookup*> reads, Predicate matches)
    {
        std::vector<platform::foundation::Value> matching;
        if (!invoices)
            return platform::foundation::Array::make(std::move(matching));
        // Room for every record at once: growing the list on the way would copy the matches again and write
        // to twice their memory. Room left mostly empty is given back at the end.
        matching.reserve(invoices->size());
        walkRecords(*invoices, reads,
            [&](const platform::foundation::Value& element, const platform::foundation::Dictionary& record) {
                if (matches(record))
                    matching.push_back(element);
            });
        if (matching.size() < matching.capacity() / 2)
            matching.shrink_to_fit();
        return platform::foundation::Array::make(std::move(matching));
    }
};

}
