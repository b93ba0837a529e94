/*
 * Runs one editable row of a line-item table. The cell edits a shared line-item record. Its
 * description and amount fields write into that record and tell the delegate. Its VAT switch sets
 * the record's tax rate and shows the new gross total. The cell also observes the record's price,
 * quantity and amount keys, so a change made anywhere refreshes the total and the VAT view.
 * awakeFromNib must run before any other method, because it wires the fields, tab order and
 * delegate and binds a first record.
 */
#include "Zorvik/Views/LineItemsView/LineItemTableViewCell.h"

#include "Zorvik/Controllers/TabOrderController/TabOrderObjc.h"
#include "Zorvik/Views/Categories/ViewConstraints.h"
#include "Zorvik/Views/CurrencyControls/CurrencyLabel/CurrencyLabel.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/CurrencyControls/LineItemAmountView/LineItemsAmountView.h"
#include "Zorvik/Views/DoneKeyboardAccessoryView/DismissKeyboardAccesoryView.h"
#include "Zorvik/Views/LineItemsView/LineItemDescriptionTextField.h"
#include "ZorvikAPI/models/LineItem.h"
#include "ZorvikAPI/models/ProportionalTax.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraint.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

namespace zorvik {

using platform::ui::ControlEvent;

namespace {

// These are the record keys the cell observes. A change to any one of them calls observeValue,
// which rereads both the net and the gross amounts.
constexpr const char* kCellObservedKeys[] = { "unitPrice", "quantity", "netAmount", "grossAmount" };

}

LineItemTableViewCell::LineItemTableViewCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier)
{
    // Each outlet name ties a nib element to a member, so the members are only filled once the nib
    // has been loaded into this cell.
    declareOutlet("itemDescriptionText", m_itemDescriptionText);
    declareOutlet("itemAmountText", m_itemAmountText);
    declareOutlet("itemVATView", m_itemVATView);
    declareOutlet("itemTotalText", m_itemTotalText);
    declareOutlet("itemLabel", m_itemLabel);
    declareOutlet("deleteLineItemButton", m_deleteLineItemButton);
    declareAction("deletePressed", [this](platform::ui::View&) { deletePressed(); });
}

LineItemTableViewCell::~LineItemTableViewCell()
{
    // Removal matches on this pointer alone, so it needs no shared_from_this while the cell is
    // being destroyed. It does nothing if no record was ever set.
    observe(false);
}

void LineItemTableViewCell::awakeFromNib()
{
    setLayoutMargins({ 0, 0, 0, 0 });
    setPreservesSuperviewLayoutMargins(false);
    // This is an aliasing pointer: the delegate shares ownership with the cell itself rather than
    // owning a separate object. That requires the cell to already be held by a shared_ptr.
    m_itemVATView->setDelegate(std::shared_ptr<SmallVATViewDelegate>(shared_from_this(), this));
    std::weak_ptr<const void> target = lifetime();
    for (const std::shared_ptr<platform::ui::Control>& field :
        { std::shared_ptr<platform::ui::Control>(m_itemDescriptionText),
            std::shared_ptr<platform::ui::Control>(m_itemAmountText) }) {
        // The description field and the amount field feed the same two handlers, so editing either
        // of them reads as editing the whole item.
        field->addTarget(target, ControlEvent::EditingDidBegin, [this](auto&) { beganEditing(); });
        field->addTarget(target, ControlEvent::EditingChanged, [this](auto&) { editingChanged(); });
    }
    m_tabOrder = TabOrderObjc::make({ m_itemDescriptionText, m_itemAmountText }, false);
    m_itemAmountText->setInputAccessoryView(DismissKeyboardAccesoryView::makeWithSender(m_itemAmountText));
    // Binding a record here means observe and the field setters have something to work on before
    // the owner supplies the real item.
    setLineItem(api::LineItem::lineItem().record());
}

void LineItemTableViewCell::setLineItem(platform::foundation::DictionaryRef record)
{
    // The observers leave the old record before the new one is stored, so the old record stops
    // notifying this cell. They are then added to the new record.
    observe(false);
    m_lineItem = std::move(record);
    observe(true);
    api::LineItem item(m_lineItem);
    setNetAmount(item.netAmount());
    setGrossAmount(item.grossAmount());
    m_itemDescriptionText->setDescriptionText(item.descriptionOfWork().value_or(""));
    m_itemAmountText->setLineItem(m_lineItem);
    // The switch state is derived from the stored tax: any rate other than 0 shows VAT as on.
    m_itemVATView->setIsVATEnabled(item.tax() != 0);
}

void LineItemTableViewCell::setIndex(std::size_t index)
{
    m_index = index;
    m_itemDescriptionText->setItemNumber(index);
    // The index is zero-based but the labels count from one. For example, index 0 gives "item 1
    // price" and "item 1 delete".
    std::string number = std::to_string(index + 1);
    m_itemLabel->setText("total item " + number);
    m_itemVATView->vatSwitch()->setAccessibilityLabel("item " + number + " VAT");
    m_itemAmountText->amountField()->setAccessibilityLabel("item " + number + " price");
    m_itemAmountText->incrementButton()->setAccessibilityLabel("item " + number + " more");
    m_itemAmountText->decrementButton()->setAccessibilityLabel("item " + number + " fewer");
    m_deleteLineItemButton->setAccessibilityLabel("item " + number + " delete");
}

void LineItemTableViewCell::setNetAmount(std::int64_t pence)
{
    m_netAmount = pence;
    m_itemVATView->setNetAmount(pence);
}

void LineItemTableViewCell::setGrossAmount(std::int64_t pence)
{
    m_grossAmount = pence;
    m_itemTotalText->setAmount(pence);
}

void LineItemTableViewCell::beganEditing()
{
    // This holds a strong reference, so a delegate that removes the row during these calls cannot
    // free the cell mid-method.
    auto self = shared_from_this();
    if (auto listener = delegate()) {
        listener->lineItemTableViewCellBeganEditing(*this);
        // Beginning an edit also reports a change, so the delegate refreshes without waiting for
        // the first keystroke.
        listener->lineItemTableViewCellEditingChanged(*this);
    }
}

void LineItemTableViewCell::editingChanged()
{
    auto self = shared_from_this();
    api::LineItem item(m_lineItem);
    // The wrapper is built over m_lineItem, so the field's text and price go into the cell's
    // record before the delegate is told.
    item.setDescriptionOfWork(m_itemDescriptionText->descriptionText());
    item.setUnitPrice(m_itemAmountText->amount());
    if (auto listener = delegate())
        listener->lineItemTableViewCellEditingChanged(*this);
}

void LineItemTableViewCell::deletePressed()
{
    auto self = shared_from_this();
    if (auto listener = delegate())
        listener->deletePressedOnLineItemCell(*this);
}

void LineItemTableViewCell::vatSwitchToggled(bool on)
{
    api::LineItem item(m_lineItem);
    // A zero-rate tax on the item's net amount is the off case. A switch turned on replaces its
    // rate with SmallVATView::vatRate before the rate is stored on the item.
    auto tax = api::ProportionalTax::proportionalTaxWithTaxRate(0, item.netAmount());
    if (on)
        tax.setTaxRate(SmallVATView::vatRate);
    item.setTax(tax.taxRate());
    // The gross is taken as whole pence from the tax object, so the total label updates right
    // away.
    setGrossAmount(tax.grossAmount().wholePence());
    // The toggle is reported as an edit start, which also sends the editing-changed call.
    beganEditing();
}

platform::ui::Size LineItemTableViewCell::sizeThatFits(platform::ui::Size size) const
{
    double amountHeight = m_itemAmountText->frame().height();
    // A height constraint on the amount view takes precedence over its current frame, so the size
    // follows the constrained height even before layout runs.
    if (auto constraint = ViewConstraints::heightConstraint(*m_itemAmountText))
        amountHeight = constraint->constant();
    // A proposed width of zero or less falls back to the cell's own width.
    double width = size.width > 0 ? size.width : bounds().width();
    return { width, 2 * margin + 3 * partHeight + 3 * gap + amountHeight };
}

void LineItemTableViewCell::observeValue(
    platform::foundation::Dictionary&, const std::string&, const platform::foundation::Change&)
{
    // The arguments are ignored. Whichever key changed, both displayed amounts are reread from the
    // record.
    api::LineItem item(m_lineItem);
    m_itemTotalText->setAmount(item.grossAmount());
    m_itemVATView->setNetAmount(item.netAmount());
}

void LineItemTableViewCell::observe(bool start)
{
    // Without a record there is nothing to observe, so both starting and stopping are no-ops.
    if (!m_lineItem)
        return;
    for (const char* key : kCellObservedKeys) {
        if (start)
            m_lineItem->addObserver(std::shared_ptr<Observer>(shared_from_this(), this), key);
        else
            m_lineItem->removeObserver(this, key);
    }
}

}
