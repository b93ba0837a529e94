/*
 * Two paths set the amount. showAmountsOf() restores it from a stored invoice. setLineItems()
 * derives it from the line items: it drops the empty ones, updates the VAT view, then the amount
 * field, then the add-items button, and only then replaces m_lineItems. The user otherwise types
 * the amount, and setVATAmount() passes it to the VAT view as the net amount.
 * setAreAmountOptionsShown() decides what is visible from the focus and whether items exist.
 */
#include "Zorvik/Views/Colours/ColoursObjc.h"
#include "Zorvik/Views/CreateInvoiceView/CreateInvoiceView.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "ZorvikAPI/models/Invoice.h"
#include "ZorvikAPI/models/LineItem.h"
#include "ZorvikAPI/models/LineItems.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/Button.h"

// The form's amount: its VAT line, the line items that can make it up, and the add-items button.
namespace zorvik {

using platform::foundation::ArrayRef;
using platform::foundation::DictionaryRef;
using platform::ui::Color;

namespace {

// A line item the user added and never filled in.
bool isEmptyItem(const DictionaryRef& record)
{
    // An item counts as empty only when it has no description (missing or ""), a net amount of 0
    // and a quantity of 1. An item with quantity 2 and nothing else is kept.
    api::LineItem item(record);
    return item.descriptionOfWork().value_or("") == "" && item.netAmount() == 0 && item.quantity() == 1;
}

ArrayRef withoutEmptyItems(const ArrayRef& items)
{
    auto kept = platform::foundation::Array::make();
    // A null list gives an empty array, so the update steps can call size() without a null check.
    if (!items)
        return kept;
    for (const auto& value : items->values())
        if (auto record = value.dictionary(); record && !isEmptyItem(record))
            kept->append(value);
    return kept;
}

}

void CreateInvoiceView::showAmountsOf(const api::Invoice& invoice)
{
    auto items = invoice.lineItems();
    m_vatView->setNetAmount(invoice.netAmount());
    api::LineItems stored(items);
    auto itemsNet = stored.totalNetAmount();
    auto itemsGross = stored.totalGrossAmount();
    // Items net 100 and gross 120 show the invoice's gross amount with a VAT margin of 20. Items
    // that carry no VAT fall through to the comparison of the invoice's own amounts.
    if (items && items->size() > 0 && itemsGross != itemsNet) {
        m_amountTextField->setAmount(invoice.grossAmount());
        m_vatView->setMarginAmount(itemsGross - itemsNet);
    } else if (invoice.netAmount() == invoice.grossAmount()) {
        m_amountTextField->setAmount(invoice.netAmount());
    } else {
        // Net and gross differ without VAT-bearing items, so the net amount shows and the VAT view
        // adds VAT on top.
        m_amountTextField->setAmount(invoice.netAmount());
        m_vatView->setAddVat(true);
    }
}

void CreateInvoiceView::setAreAmountOptionsShown()
{
    bool editing = m_amountTextField->isFirstResponder();
    m_vatView->setUserInteractionEnabled(editing);
    bool hasItems = m_lineItems && m_lineItems->size() > 0;
    m_addLineItemsButton->setHidden(!(hasItems || editing));
}

void CreateInvoiceView::setVATAmount()
{
    m_vatView->setNetAmount(m_amountTextField->amount());
}

void CreateInvoiceView::setLineItems(const ArrayRef& items)
{
    auto kept = withoutEmptyItems(items);
    // This is read before m_lineItems is replaced below. It decides what an empty list does to the
    // amount field.
    bool hadItems = m_lineItems && m_lineItems->size() > 0;
    updateVATViewForLineItems(kept);
    updateAmountForLineItems(kept, hadItems);
    updateAddItemsButton(kept);
    m_lineItems = kept;
}

void CreateInvoiceView::updateVATViewForLineItems(const ArrayRef& items)
{
    if (items->size() == 0) {
        m_vatView->setAddVat(false);
        return;
    }
    api::LineItems totals(items);
    auto margin = totals.totalGrossAmount() - totals.totalNetAmount();
    m_vatView->setMarginAmount(margin);
    m_vatView->setFormatString("(including %@ VAT)");
    m_vatView->setAddVat(totals.totalNetAmount() != totals.totalGrossAmount());
    m_vatView->setMarginAmount(margin);
}

void CreateInvoiceView::updateAmountForLineItems(const ArrayRef& items, bool hadItems)
{
    if (items->size() > 0) {
        m_amountTextField->setAmount(api::LineItems(items).totalGrossAmount());
        m_amountTextField->setUserInteractionEnabled(false);
        m_amountTextField->setTextColor(Color::black());
        return;
    }
    m_amountTextField->setUserInteractionEnabled(true);
    m_amountTextField->setTextColor(ColoursObjc::teal());
    // If there were already no items, the field takes the focus. If the last item was just
    // removed, the old total is zeroed instead of left in place.
    if (!hadItems)
        m_amountTextField->becomeFirstResponder();
    else
        m_amountTextField->setAmount(0);
}

void CreateInvoiceView::updateAddItemsButton(const ArrayRef& items)
{
    if (items->size() == 0) {
        m_addLineItemsButton->setTitle(std::string("+ add items"));
        return;
    }
    m_addLineItemsButton->setHidden(false);
    // One item gives "1 item" and three give "3 items". With no items only the title resets, and
    // visibility is left to setAreAmountOptionsShown().
    m_addLineItemsButton->setTitle(std::to_string(items->size()) + (items->size() < 2 ? " item" : " items"));
}

}
