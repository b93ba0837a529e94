/*
 * Builds the invoice-recipient summary controller, whose protocol operations are all empty and
 * defined inline in the header.
 */
#include "Zorvik/Controllers/CompanySummaryControllers/SelectInvoiceRecipientSummaryControllerObjc.h"

#include "Zorvik/ViewControllers/SearchCompaniesViewControllers/SelectInvoiceRecipientViewController.h"
#include "platform/ui/NavigationController.h"

#include <utility>

namespace zorvik {

// Both are held weakly, so this controller keeps neither the navigation controller nor the
// delegate alive.
SelectInvoiceRecipientSummaryControllerObjc::SelectInvoiceRecipientSummaryControllerObjc(
    std::weak_ptr<platform::ui::NavigationController> navigation,
    std::weak_ptr<SelectInvoiceRecipientSummaryControllerDelegate> delegate)
    : m_navigationController(std::move(navigation))
    , m_delegate(std::move(delegate))
{
}

}
