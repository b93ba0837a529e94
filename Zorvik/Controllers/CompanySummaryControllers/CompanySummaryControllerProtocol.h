#pragma once

#include "platform/foundation/Value.h"

namespace zorvik {

/// What a company summary (a business as the register knows it, with a confirm button, a back button and
/// a one-button message) asks of the controller behind it.
class CompanySummaryControllerProtocol {
public:
    virtual ~CompanySummaryControllerProtocol() = default;

    /// The user confirmed `business`.
    virtual void companyConfirmed(const platform::foundation::DictionaryRef& business) = 0;
    /// The summary's back button.
    virtual void navigateBack() = 0;
    /// The user dismissed the message shown with `event`.
    virtual void infoViewDismissed(int event) = 0;
};

}
