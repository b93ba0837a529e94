#include "platform/foundation/StringComparison.h"

#include "platform/foundation/DeviceEnvironment.h"
#include "platform/foundation/IcuText.h"

#include <unicode/coll.h>

#include <memory>
#include <string>

namespace platform::foundation {

namespace {

// A secondary-strength collator of `localeIdentifier`, or null when ICU has none. Making one loads the
// locale's tailoring from ICU's resources, which costs far more than a comparison, and a sort compares
// many times: each thread keeps the collator it made last while the locale stays the same.
icu::Collator* caseInsensitiveCollator(const std::string& localeIdentifier)
{
    struct Made {
        std::string localeIdentifier;
        std::unique_ptr<icu::Collator> collator;
        bool made { false };
    };
    thread_local Made last;
    if (!last.made || last.localeIdentifier != localeIdentifier) {
        UErrorCode status = U_ZERO_ERROR;
        last.collator.reset(icu::Collator::createInstance(icutext::locale(localeIdentifier), status));
        if (U_FAILURE(status))
            last.collator.reset();
        if (last.collator)
            last.collator->setStrength(icu::Collator::SECONDARY);
        last.localeIdentifier = localeIdentifier;
        last.made = true;
    }
    return last.collator.get();
}

}

int localizedCaseInsensitiveCompare(std::string_view left, std::string_view right)
{
    icu::Collator* collator = caseInsensitiveCollator(DeviceEnvironment::localeIdentifier());
    if (!collator) {
        auto order = icutext::fromUtf8(left).caseCompare(icutext::fromUtf8(right), U_FOLD_CASE_DEFAULT);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    // Both texts are case-folded first: some locales' orders (en_US_POSIX's is the code points') tell the
    // cases apart as letters of their own, which no strength setting undoes.
    UErrorCode status = U_ZERO_ERROR;
    auto order
        = collator->compare(icutext::fromUtf8(left).foldCase(), icutext::fromUtf8(right).foldCase(), status);
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
}

}
