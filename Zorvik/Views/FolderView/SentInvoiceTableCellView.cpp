/*
 * Fills an invoice table cell for the sent folder. The base class stores the invoice, then the
 * title, description, recipient and amount are written. The state computed from the invoice
 * chooses the icon, the colours, and which of the two overlapping date labels is shown. Late and
 * due invoices show the day label in red or yellow, and every other state shows the teal sent
 * date.
 */
#include "Zorvik/Views/FolderView/SentInvoiceTableCellView.h"

#include "Zorvik/Models/InvoiceState.h"
#include "Zorvik/Views/Colours/ColoursObjc.h"
#include "Zorvik/Views/FriendlyDateLabel/FriendlyDateLabel.h"
#include "Zorvik/Views/FriendlyDayLabel/FriendlyDayLabel.h"
#include "ZorvikAPI/models/Invoice.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace zorvik {

void SentInvoiceTableCellView::setInvoice(const platform::foundation::DictionaryRef& invoice)
{
    InvoiceTableCellViewObjc::setInvoice(invoice);
    titleLabel()->setText(std::string("outstanding"));
    showDescriptionRecipientAndAmount();
    // Must come after the base setInvoice(), because prepareTableCellForState() reads the invoice
    // back through invoice().
    prepareTableCellForState(InvoiceState::statusForInvoice(api::Invoice(invoice)));
}

void SentInvoiceTableCellView::prepareTableCellForState(int state)
{
    auto sent = api::Invoice(invoice()).sent();
    if (state == InvoiceState::Late || state == InvoiceState::Due) {
        bool late = state == InvoiceState::Late;
        auto colour = late ? ColoursObjc::lateRed() : ColoursObjc::dueYellow();
        statusIcon()->setImage(
            platform::ui::Image::named(late ? "InvoiceTableCellImageLate" : "InvoiceTableCellImageDue"));
        titleLabel()->setTextColor(colour);
        dayLabel()->setTextColor(colour);
        // The day and date labels share one frame, so exactly one of them is left visible.
        dateLabel()->setHidden(true);
        dayLabel()->setHidden(false);
        dayLabel()->setText(InvoiceState::dayLabelForInvoice(api::Invoice(invoice())));
        return;
    }
    statusIcon()->setImage(platform::ui::Image::named("InvoiceTableCellImageSent"));
    titleLabel()->setTextColor(ColoursObjc::teal());
    dateLabel()->setTextColor(ColoursObjc::teal());
    dateLabel()->setHidden(false);
    dayLabel()->setHidden(true);
    dateLabel()->setPrefix("sent ");
    // An invoice without a sent date shows the current time instead.
    dateLabel()->setDate(sent.value_or(platform::foundation::now()));
}

}
