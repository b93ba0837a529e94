#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <string>
#include <vector>

namespace zorvik::api::test {

/// The "description" of each invoice in `invoices`, in order: what a filter's result reads as in a test.
inline std::vector<std::string> descriptions(const platform::foundation::ArrayRef& invoices)
{
    std::vector<std::string> list;
    for (auto& invoice : *invoices)
        list.push_back(invoice.dictionary()->get("description").stringValue());
    return list;
}

}
