#pragma once

#include "Zorvik/Controllers/CompanySummaryControllers/CompanySummaryControllerProtocol.h"

#include <memory>

namespace platform::ui {
class NavigationController;
}

namespace zorvik {

class SelectInvoiceRecipientSummaryControllerDelegate;

/// A company-summary controller for the invoice-recipient picker, which shows its recipients on its own
/// details form instead: it keeps its navigation controller and delegate (both weakly) and answers every
/// operation with nothing.
class SelectInvoiceRecipientSummaryControllerObjc : public CompanySummaryControllerProtocol {
public:
    SelectInvoiceRecipientSummaryControllerObjc(std::weak_ptr<platform::ui::NavigationController> navigation,
        std::weak_ptr<SelectInvoiceRecipientSummaryControllerDelegate> delegate);

    void companyConfirmed(const platform::foundation::DictionaryRef&) override { }
    void navigateBack() override { }
    void infoViewDismissed(int) override { }

    std::shared_ptr<platform::ui::NavigationController> navigationController() const
    {
        return m_navigationController.lock();
    }
    std::shared_ptr<SelectInvoiceRecipientSummaryControllerDelegate> delegate() const
    {
        return m_delegate.lock();
    }

private:
    std::weak_ptr<platform::ui::NavigationController> m_navigationController;
    std::weak_ptr<SelectInvoiceRecipientSummaryControllerDelegate> m_delegate;
};

}
