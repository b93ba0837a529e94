/*
 * Binds an editable unit-price field, a quantity label with step buttons and a subtotal label to
 * one line-item record held as a shared dictionary. The constructor declares outlets and actions
 * by name, and construct() wires the field once the base has loaded. Each typed change is written
 * into the record's unit price and re-sent as this view's own editing-changed event. While a
 * record is set, the view observes it on three keys, and observeValue() redraws quantity and
 * subtotal through showRecord(). Most of the remaining members forward to the amount field.
 */
#include "Zorvik/Views/CurrencyControls/LineItemAmountView/LineItemsAmountView.h"

#include "Zorvik/Views/CurrencyControls/CurrencyLabel/CurrencyLabel.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "ZorvikAPI/models/LineItem.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace zorvik {

using platform::ui::ControlEvent;

namespace {

// These are the record keys whose changes redraw the view. observe() adds and removes observers on
// exactly these keys.
constexpr const char* kAmountObservedKeys[] = { "quantity", "unitPrice", "tax" };

}

LineItemsAmountView::LineItemsAmountView()
{
    // These members are only filled by loading, so construct() uses them only after
    // ExpandingXibView::construct() has run.
    declareOutlet("amountField", m_amountField);
    declareOutlet("quantityLabel", m_quantityLabel);
    declareOutlet("subTotalLabel", m_subTotalLabel);
    declareOutlet("incrementButton", m_incrementButton);
    declareOutlet("decrementButton", m_decrementButton);
    declareAction("incrementQuantity", [this](platform::ui::View&) { incrementQuantity(); });
    declareAction("decrementQuantity", [this](platform::ui::View&) { decrementQuantity(); });
}

LineItemsAmountView::~LineItemsAmountView()
{
    // Removes this view's observers from the current record, so the record keeps none pointing at
    // a destroyed view.
    observe(false);
}

void LineItemsAmountView::construct()
{
    ExpandingXibView::construct();
    // Both handlers capture this view as a raw pointer and are registered against a weak pointer
    // to its lifetime() token.
    std::weak_ptr<const void> target = lifetime();
    m_amountField->addTarget(
        target, ControlEvent::EditingDidBegin, [this](auto&) { sendActions(ControlEvent::EditingDidBegin); });
    m_amountField->addTarget(target, ControlEvent::EditingChanged, [this](auto&) {
        // Without a record, the typed amount lives only in the field. With a record, it becomes
        // the record's unit price.
        if (m_lineItem)
            api::LineItem(m_lineItem).setUnitPrice(m_amountField->amount());
        sendActions(ControlEvent::EditingChanged);
    });
    // Starts at quantity 1, which hides the second view and collapses this one until a record
    // supplies its own quantity.
    setQuantity(1);
}

void LineItemsAmountView::setLineItem(platform::foundation::DictionaryRef record)
{
    // Observation moves from the old record to the new one. observe() returns at once for a null
    // record, so passing null simply clears the record.
    observe(false);
    m_lineItem = std::move(record);
    observe(true);
    // A null record leaves the field and labels showing their previous values.
    if (!m_lineItem)
        return;
    api::LineItem item(m_lineItem);
    setAmount(item.unitPrice());
    showRecord();
}

void LineItemsAmountView::setQuantity(std::int64_t quantity)
{
    m_quantity = quantity;
    m_quantityLabel->setText("x " + std::to_string(quantity));
    // A quantity of 0 or 1 collapses the view, while 2 and above shows the second view.
    bool collapsed = quantity < 2;
    view2()->setHidden(collapsed);
    setIsCollapsed(collapsed);
}

void LineItemsAmountView::incrementQuantity()
{
    // Only the record is changed here. m_quantity and the label are refreshed by showRecord(),
    // which observeValue() calls when an observed key changes.
    if (m_quantity >= maximumQuantity || !m_lineItem)
        return;
    api::LineItem item(m_lineItem);
    item.setQuantity(item.quantity() + 1);
    sendActions(ControlEvent::EditingChanged);
}

void LineItemsAmountView::decrementQuantity()
{
    // Stops at 0: decrementing from 1 gives 0, and a further press does nothing.
    if (m_quantity <= 0 || !m_lineItem)
        return;
    api::LineItem item(m_lineItem);
    item.setQuantity(item.quantity() - 1);
    sendActions(ControlEvent::EditingChanged);
}

std::int64_t LineItemsAmountView::amount() const
{
    return m_amountField->amount();
}

void LineItemsAmountView::setAmount(std::int64_t pence)
{
    m_amountField->setAmount(pence);
}

std::optional<platform::ui::AttributedString> LineItemsAmountView::attributedPlaceHolder() const
{
    return m_amountField->attributedPlaceHolder();
}

void LineItemsAmountView::setAttributedPlaceHolder(
    const std::optional<platform::ui::AttributedString>& placeholder)
{
    m_amountField->setAttributedPlaceHolder(placeholder);
}

std::shared_ptr<platform::ui::View> LineItemsAmountView::inputAccessoryView() const
{
    return m_amountField->inputAccessoryView();
}

void LineItemsAmountView::setInputAccessoryView(const std::shared_ptr<platform::ui::View>& view)
{
    m_amountField->setInputAccessoryView(view);
}

platform::ui::ReturnKeyType LineItemsAmountView::returnKeyType() const
{
    return m_amountField->returnKeyType();
}

void LineItemsAmountView::setReturnKeyType(platform::ui::ReturnKeyType type)
{
    m_amountField->setReturnKeyType(type);
}

std::string LineItemsAmountView::text() const
{
    return m_amountField->text();
}

bool LineItemsAmountView::becomeFirstResponder()
{
    return m_amountField->becomeFirstResponder();
}

bool LineItemsAmountView::resignFirstResponder()
{
    return m_amountField->resignFirstResponder();
}

std::shared_ptr<platform::ui::TextField> LineItemsAmountView::heldTextField() const
{
    return m_amountField;
}

void LineItemsAmountView::observeValue(
    platform::foundation::Dictionary&, const std::string&, const platform::foundation::Change&)
{
    showRecord();
}

void LineItemsAmountView::observe(bool start)
{
    if (!m_lineItem)
        return;
    for (const char* key : kAmountObservedKeys) {
        if (start)
            m_lineItem->addObserver(std::shared_ptr<Observer>(shared_from_this(), this), key);
        else
            m_lineItem->removeObserver(this, key);
    }
}

// Reads the record without a null check. It is reached from setLineItem() only after that check,
// and otherwise from observations on the record.
void LineItemsAmountView::showRecord()
{
    api::LineItem item(m_lineItem);
    setQuantity(item.quantity());
    m_subTotalLabel->setAmount(item.netAmount());
}

}
