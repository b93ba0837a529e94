#pragma once

#include <cstdint>

namespace zorvik {

/// Anything that holds and shows a sum of money in whole pence: an amount field, a currency label, a line
/// item's amount view.
class CurrencyField {
public:
    /// An amount is never cut: one too wide for its label or field is drawn smaller, down to this fraction
    /// of the font's size.
    static constexpr double minimumFontScale = 0.5;

    virtual ~CurrencyField() = default;

    /// The amount in pence.
    virtual std::int64_t amount() const = 0;
    /// Shows `pence`.
    virtual void setAmount(std::int64_t pence) = 0;
};

}
