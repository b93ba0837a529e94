/*
 * Tests the invoice preview at three levels. The page builder fills an HTML template with style,
 * script and a JSON literal of the invoice. The preview screen is pushed on a navigation stack and
 * shows a busy state and error pages. The screen's HTML is then run by Chromium at phone widths to
 * check text, totals and London dates, that injected markup never runs, that nothing scrolls
 * sideways, and that words and labels do not wrap badly. Each screen test creates a
 * PreviewDocuments fixture first, and removing one of its files leads to the error page.
 */
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewPage.h"
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewView.h"
#include "Zorvik/ViewControllers/InvoicePreviewViewController/InvoicePreviewViewController.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/Nibs/Nibs.h"
#include "Zorvik/tests/FrameFixture.h"
#include "Zorvik/tests/PreviewDocuments.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/ChromiumPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using platform::foundation::DictionaryRef;
using platform::foundation::parseJson;
using platform::foundation::Value;

// Any parse failure is recorded as a test failure with the parser's error; callers always pass a
// JSON object.
DictionaryRef record(const std::string& json)
{
    auto parsed = parseJson(json);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.value.dictionary();
}

// An invoice as the create-invoice form builds it for a preview.
DictionaryRef vatInvoice(const std::string& recipientName = "Bloggs & Sons")
{
    // Net 1234 and gross 1480 pence should show as £12.34, £2.46 VAT and £14.80. The sent instant
    // is late evening UTC for the London-date check.
    auto invoice = record(R"({
        "description": "Website design", "reference": "ACME007",
        "reference_components": {"prefix": "ACME", "counter": "007"},
        "net_amount": 1234, "gross_amount": 1480, "payment_term": 30,
        "sent": "2026-06-14T23:30:00.000+0000",
        "from": {"contact": "jo@acme.example", "business": {"name": "Acme Design Ltd",
            "address_line_1": "1 High Street", "town": "Leeds", "post_code": "LS1 1AA",
            "bank-account": {"account_number": "12345678", "sort_code": "12-34-56"},
            "vat-registration": {"is_registered": true, "registration_number": "GB123456789"}}},
        "to": {"contact": "accounts@bloggs.example", "business": {"address_line_1": "9 Low Road",
            "town": "York"}}
    })");
    // The recipient name is set after parsing, so any text, markup included, can be tested without
    // escaping it as JSON.
    invoice->get("to").dictionary()->get("business").dictionary()->set("name", recipientName);
    return invoice;
}

TEST(InvoicePreviewPageTest, FillsEachPlaceholderOnceSoInsertedTextStaysAsTyped)
{
    struct Case {
        const char* templateText;
        const char* invoice;
        const char* expected;
    };
    // Placeholders are filled in one left-to-right pass. Text inserted for {invoice} that itself
    // contains {style} is not filled again, and a repeated {invoice} is filled each time. A brace
    // that is not an exact placeholder, such as "{invoice " or a trailing "{", stays as written.
    const Case cases[] {
        { "<s>{style}</s><m>{moment}</m><i>{invoice}</i>", "{}", "<s>CSS</s><m>JS</m><i>{}</i>" },
        { "{invoice}", R"({"description":"{style} and {moment}"})",
            R"({"description":"{style} and {moment}"})" },
        { "{invoice}{invoice}", "1", "11" },
        { "{ {invoice {style}} {}", "X", "{ {invoice CSS} {}" },
        { "ends with a brace {", "X", "ends with a brace {" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(InvoicePreviewPage::fill(c.templateText, c.invoice, "CSS", "JS"), c.expected)
            << c.templateText;
}

TEST(InvoicePreviewPageTest, TheInvoiceLiteralCannotEndTheScriptOrStartMarkup)
{
    auto invoice = record(R"({"description": "</script><b>&amp;", "note": "a\u2028b\u2029c"})");

    std::string literal = InvoicePreviewPage::scriptLiteral(Value(invoice));

    EXPECT_EQ(literal.find('<'), std::string::npos);
    EXPECT_EQ(literal.find('>'), std::string::npos);
    EXPECT_EQ(literal.find('&'), std::string::npos);
    EXPECT_EQ(literal.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_THAT(literal, testing::HasSubstr(R"(\u003c/script\u003e\u003cb\u003e\u0026amp;)"));
    EXPECT_THAT(literal, testing::HasSubstr(R"(a\u2028b\u2029c)"));
    // Escaping must not change the data: parsing the literal back gives a record equal to the
    // original.
    auto back = parseJson(literal);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value.dictionary()->equals(*invoice)) << "the literal is the same record";
}

TEST(InvoicePreviewPageTest, AMissingFileGivesTheErrorPageNamingIt)
{
    PreviewDocuments files;
    // Removing the stylesheet makes make() return not ok, with an error page that names the
    // missing file.
    std::filesystem::remove(files.documents() / "style.css");

    auto page = InvoicePreviewPage::make(Value(vatInvoice()), files.documents());

    EXPECT_FALSE(page.ok);
    EXPECT_THAT(page.html, testing::HasSubstr("cannot be shown"));
    EXPECT_THAT(page.html, testing::HasSubstr("style.css"));
}

class InvoicePreviewScreenTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        registerNibs();
    }

    // Pushes a preview of `invoice` over a plain screen, as the editor does, and lets the push end.
    std::shared_ptr<InvoicePreviewViewController> open(const DictionaryRef& invoice)
    {
        // The preview is pushed animated over `below`, and the half-second wait lets the push
        // finish before anything is checked.
        auto preview = std::make_shared<InvoicePreviewViewController>(invoice);
        navigation = showStack({ below });
        navigation->pushViewController(preview, true);
        driver.wait(0.5);
        return preview;
    }

    bool busy(const InvoicePreviewViewController& preview) const
    {
        // The screen counts as busy while either the loading view or the spinner container is
        // visible; tests expect both hidden once a page or error page is shown.
        return !preview.invoicePreviewView()->loadingView()->isHidden()
            || !preview.invoicePreviewView()->spinnerContainer()->isHidden();
    }

    // Tests that open several previews assign a new `below` before each open.
    std::shared_ptr<platform::ui::ViewController> below = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(InvoicePreviewScreenTest, ShowsTheWholeRecordInTheTemplateAndClosesWithTheChevron)
{
    PreviewDocuments files;
    auto preview = open(vatInvoice());

    const auto& html = preview->invoicePreviewView()->webView()->html();
    EXPECT_THAT(html, testing::HasSubstr(R"("sent":"2026-06-14T23:30:00.000+0000")"));
    EXPECT_THAT(html, testing::HasSubstr("Bloggs \\u0026 Sons"));
    EXPECT_THAT(html, testing::HasSubstr("moment"));
    EXPECT_THAT(html, testing::Not(testing::HasSubstr("{invoice}")));
    EXPECT_TRUE(preview->invoicePreviewView()->webView()->baseURL().empty());
    EXPECT_FALSE(busy(*preview));
    EXPECT_EQ(preview->invoicePreviewView()->navigationBar()->text(), "Invoice preview");
    EXPECT_EQ(preview->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);

    // Tapping the down-chevron icon pops the preview; after the animation the plain screen is on
    // top again.
    tap("IconDownChevron");
    driver.wait(0.5);

    EXPECT_EQ(navigation->topViewController(), below);
}

TEST_F(InvoicePreviewScreenTest, AnUnreadableTemplateEndsTheBusyStateOnAnErrorPage)
{
    PreviewDocuments files;
    std::filesystem::remove(files.documents() / "template.html");

    auto preview = open(vatInvoice());

    EXPECT_THAT(preview->invoicePreviewView()->webView()->html(), testing::HasSubstr("cannot be shown"));
    EXPECT_FALSE(busy(*preview));
}

TEST_F(InvoicePreviewScreenTest, AFailedLoadEndsTheBusyStateOnAnErrorPage)
{
    PreviewDocuments files;
    auto preview = open(vatInvoice());
    auto view = preview->invoicePreviewView();
    // Entering the busy state first proves that a load failure clears it. The failure also
    // replaces the page with one showing the error's description.
    view->showBusyView();

    view->didFailLoad(*view->webView(), { "about:blank", "The page went away." });
    settle();

    EXPECT_THAT(view->webView()->html(), testing::HasSubstr("The page went away."));
    EXPECT_FALSE(busy(*preview));
}

/// The preview page as a person sees it: the screen's HTML run by a real browser.
class InvoicePreviewInChromiumTest : public InvoicePreviewScreenTest {
protected:
    // Loads the preview of `invoice` into Chromium and keeps a picture of it named after the test (and
    // `variant`, when given).
    std::string render(const DictionaryRef& invoice, const std::string& variant = "")
    {
        auto preview = open(invoice);
        page.load(preview->invoicePreviewView()->webView()->html());
        auto name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (!variant.empty())
            name += "-" + variant;
        // The screenshot path is absolute and printed, so the picture can be found after the run.
        // The text returned is what the browser shows, not the HTML.
        auto png = std::filesystem::absolute("screenshots") / (name + ".png");
        page.screenshot(png);
        std::cout << "screenshot: " << png.string() << std::endl;
        return page.text();
    }

    // The documents fixture lives as long as the test, so every render in a loop finds the
    // template files.
    PreviewDocuments files;
    ::testing::ChromiumPage page;
};

TEST_F(InvoicePreviewInChromiumTest, ShowsBothPartiesTotalsBankDetailsAndDatesInLondonTime)
{
    std::string text = render(vatInvoice());

    // Net £12.34 and gross £14.80 give £2.46 VAT. The bank details appear because the sender
    // record includes a bank account.
    for (const char* shown : { "Acme Design Ltd", "1 High Street", "jo@acme.example",
             "VAT number GB123456789", "Bloggs & Sons", "9 Low Road", "accounts@bloggs.example", "ACME007",
             "Website design", "£12.34", "£2.46", "£14.80", "12345678", "12-34-56" })
        EXPECT_THAT(text, testing::HasSubstr(shown));
    // 23:30 UTC on 14 June is 00:30 on 15 June in British Summer Time.
    EXPECT_THAT(text, testing::HasSubstr("15 June 2026"));
    // The due date is the 30-day payment term counted from the London date, not from the UTC one.
    EXPECT_THAT(text, testing::HasSubstr("15 July 2026"));
    EXPECT_THAT(page.dialogs(), testing::IsEmpty());
}

TEST_F(InvoicePreviewInChromiumTest, ARecipientNamedLikeAScriptIsShownNeverRun)
{
    // The name must reach the page as text. The dialogs list stays empty only if the script in it
    // never ran.
    std::string text = render(vatInvoice("<script>alert(1)</script>"));

    EXPECT_THAT(text, testing::HasSubstr("<script>alert(1)</script>"));
    EXPECT_THAT(text, testing::HasSubstr("£14.80")) << "the page's own script still ran";
    EXPECT_THAT(page.dialogs(), testing::IsEmpty());
}

TEST_F(InvoicePreviewInChromiumTest, LineItemsCarryTheAmountsOfAnInvoiceSentWithZeroTotals)
{
    // Header totals of zero must not be shown. The items give net 2468 + 500 = 2968 (£29.68) and
    // gross 2961 + 500 = 3461 (£34.61), so VAT is 3461 - 2968 = 493 (£4.93).
    auto invoice = vatInvoice();
    invoice->set("net_amount", 0);
    invoice->set("gross_amount", 0);
    invoice->set("line-items",
        parseJson(R"([
        {"description": "Logo", "quantity": 2, "unit_price": 1234, "tax": 20, "net_amount": 2468,
         "gross_amount": 2961},
        {"description": "Hosting", "quantity": 1, "unit_price": 500, "tax": 0, "net_amount": 500,
         "gross_amount": 500}])")
            .value);
    invoice->get("from").dictionary()->get("business").dictionary()->remove("bank-account");

    std::string text = render(invoice);

    // Without a bank account the account number label must not appear at all.
    for (const char* shown : { "Logo", "Hosting", "£24.68", "£5.00", "£29.68", "£4.93", "£34.61" })
        EXPECT_THAT(text, testing::HasSubstr(shown));
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("£0.00")));
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("Account number")));
}

// The words of the page that a line break cuts in two, "|" between them (skipping the page's scripts).
constexpr const char* kBrokenWordsScript = R"((function () {
  var broken = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.parentElement.closest("script"))
      continue;
    var word = /\S+/g, found;
    while ((found = word.exec(node.data))) {
      var range = document.createRange();
      range.setStart(node, found.index);
      range.setEnd(node, found.index + found[0].length);
      var tops = new Set(Array.from(range.getClientRects(), function (box) { return Math.round(box.top); }));
      if (tops.size > 1)
        broken.push(found[0]);
    }
  }
  return broken.join("|");
})())";

// The fixed labels and dates that take more than one line, "|" between them.
constexpr const char* kWrappedLabelsScript = R"((function () {
  return Array.from(document.querySelectorAll("h2, h3, dt, th, .date")).filter(function (element) {
    var range = document.createRange();
    range.selectNodeContents(element);
    var tops = new Set(Array.from(range.getClientRects(), function (box) { return Math.round(box.top); }));
    return tops.size > 1;
  }).map(function (element) { return element.textContent; }).join("|");
})())";

TEST_F(InvoicePreviewInChromiumTest, OrdinaryWordsLabelsAndDatesStayWholeOnEveryPhone)
{
    // A word wider than any phone: the one word that may break.
    const std::string longWord(270, 'W');
    // Items at the most the line-item row takes, 99 of £9,999,999.99 with VAT, beside ordinary words.
    std::string largest;
    // Each row is the largest line item: 99 × 999999999 = 98999999901 pence net (£989,999,999.01)
    // and 118799999881 gross at 20% VAT. Four such rows total 395999999604 pence net,
    // £3,959,999,996.04.
    const std::vector<std::string> descriptions { "Refurbishment of the kitchen", "Consultation",
        "Architectural drawings and planning", longWord };
    for (const auto& description : descriptions) {
        largest += std::string(largest.empty() ? "[" : ",") + R"({"description": ")" + description
            + R"(", "quantity": 99, "unit_price": 999999999, "tax": 20, "net_amount": 98999999901,
            "gross_amount": 118799999881})";
    }
    // The items are built as JSON text because each description is spliced in, including the
    // 270-letter word.
    largest += "]";
    struct Case {
        const char* name;
        const char* sent;
        std::string lineItems;
        std::vector<std::string> shown;
        std::string broken;
    };
    // Ordinary text must have no broken words, and the largest case only the 270-W word. The due
    // dates are the sent date plus the 30-day term.
    const Case cases[] {
        { "february", "2026-02-14T10:00:00.000+0000", "", { "14 February 2026", "16 March 2026" }, "" },
        { "september-items", "2026-08-30T10:00:00.000+0000",
            R"([{"description": "Logo design and artwork", "quantity": 2, "unit_price": 123456, "tax": 20,
                "net_amount": 246912, "gross_amount": 296294}])",
            { "30 August 2026", "29 September 2026", "Unit price" }, "" },
        { "largest-amounts", "2026-08-30T10:00:00.000+0000", largest,
            { "Refurbishment of the kitchen", "£9,999,999.99", "£989,999,999.01", "£3,959,999,996.04",
                longWord },
            longWord },
    };
    // Every case is rendered at widths 320, 375 and 414. A longer sender name, email and street
    // than the default record are set to test crowding.
    for (int width : { 320, 375, 414 }) {
        page.setViewport(width, 568);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            auto invoice = vatInvoice();
            invoice->set("sent", std::string(c.sent));
            auto sender = invoice->get("from").dictionary();
            sender->set("contact", "accounts@copperfinchdesign.example");
            sender->get("business").dictionary()->set("name", "Copperfinch Design Studio Ltd");
            sender->get("business").dictionary()->set("address_line_1", "14 Wellington Street");
            if (!c.lineItems.empty())
                invoice->set("line-items", parseJson(c.lineItems).value);
            // A new screen under each preview gives every render its own stack.
            below = std::make_shared<platform::ui::ViewController>();

            std::string text = render(invoice, "plain-" + std::string(c.name) + "-" + std::to_string(width));

            for (const auto& shown : c.shown)
                EXPECT_THAT(text, testing::HasSubstr(shown));
            EXPECT_THAT(text, testing::HasSubstr("INVOICE"));
            EXPECT_THAT(text, testing::HasSubstr("Total due"));
            // The page may be no wider than the viewport, so nothing can scroll sideways.
            EXPECT_EQ(page.evaluate(kBrokenWordsScript), c.broken) << "words cut in two";
            EXPECT_EQ(page.evaluate(kWrappedLabelsScript), "") << "labels and dates on more than one line";
            EXPECT_LE(std::stoi(page.evaluate("String(document.documentElement.scrollWidth)")), width);
        }
    }
}

TEST_F(InvoicePreviewInChromiumTest, AReferenceIsNeverSplitAcrossLinesAndCopiesAsTyped)
{
    // The text a person copies from the payment line.
    const std::string copyPayment = R"((function () {
      var selection = window.getSelection();
      selection.selectAllChildren(document.getElementById("payment"));
      var copied = selection.toString();
      selection.removeAllRanges();
      return copied;
    })())";
    // Selecting the payment paragraph and reading the selection must give the sentence exactly. So
    // the reference copies with its hyphens and nothing extra inserted.
    for (const char* reference : { "INV-0001", "Q-2026-0042" }) {
        SCOPED_TRACE(reference);
        auto invoice = vatInvoice();
        invoice->set("reference", std::string(reference));
        below = std::make_shared<platform::ui::ViewController>();
        // The text and copy checks run at 414 by 736 before the sweep below over every width.
        page.setViewport(414, 736);

        std::string text = render(invoice, reference);

        auto payment = "Payment is due within 30 days of the invoice date. Please quote "
            + std::string(reference) + " with your payment.";
        EXPECT_THAT(text, testing::HasSubstr(payment));
        // The copied text must equal the visible sentence, including the reference as typed.
        EXPECT_EQ(page.evaluate(copyPayment), payment);
        // Every width from the narrowest phone to the widest: the payment line's break moves along it, past
        // the reference's hyphens near the widest.
        for (int width = 320; width <= 414; ++width) {
            page.setViewport(width, 568);
            EXPECT_EQ(page.evaluate(kBrokenWordsScript), "") << "words cut in two at " << width;
        }
    }
}

TEST_F(InvoicePreviewInChromiumTest, ATableOfLongUnbrokenTextsAtTheLargestAmountsFitsTheScreen)
{
    const std::string word(270, 'W');
    // Every free-text field, both parties' business fields and contacts, and the bank and VAT
    // numbers are 270 unbroken letters.
    auto invoice = record(R"({"net_amount": 0, "gross_amount": 0, "payment_term": 30,
        "sent": "2026-08-30T10:00:00.000+0000", "line-items": []})");
    for (const char* key : { "description", "reference", "signature" })
        invoice->set(key, word);
    for (const char* side : { "from", "to" }) {
        auto business = record("{}");
        for (const char* key : { "name", "address_line_1", "address_line_2", "town", "county", "post_code",
                 "country", "registration_number" })
            business->set(key, word);
        auto party = record("{}");
        party->set("contact", word + "@" + word + ".example");
        party->set("business", business);
        invoice->set(side, party);
    }
    auto sender = invoice->get("from").dictionary()->get("business").dictionary();
    auto bank = record("{}");
    bank->set("account_number", word);
    bank->set("sort_code", word);
    sender->set("bank-account", bank);
    auto vat = record(R"({"is_registered": true})");
    vat->set("registration_number", word);
    sender->set("vat-registration", vat);
    // Forty items at the most the line-item row takes: 99 of £9,999,999.99 with VAT.
    auto items = invoice->get("line-items").array();
    // Forty items at the largest row give a gross total of 40 × 118799999881 = 4751999995240
    // pence, shown as £47,519,999,952.40.
    for (int index = 0; index < 40; ++index) {
        auto item = record(R"({"quantity": 99, "unit_price": 999999999, "tax": 20,
            "net_amount": 98999999901, "gross_amount": 118799999881})");
        item->set("description", word);
        items->append(Value(item));
    }

    // Only the narrowest and widest widths are rendered, each with a new screen under the preview.
    for (int width : { 320, 414 }) {
        SCOPED_TRACE("at " + std::to_string(width));
        page.setViewport(width, 568);
        below = std::make_shared<platform::ui::ViewController>();

        std::string text = render(invoice, std::to_string(width));

        // Even with every text at its longest, nothing may overflow sideways and no label or date
        // may wrap.
        EXPECT_LE(std::stoi(page.evaluate("String(document.documentElement.scrollWidth)")), width);
        EXPECT_THAT(text, testing::HasSubstr("£989,999,999.01"));
        EXPECT_THAT(text, testing::HasSubstr("£47,519,999,952.40"));
        EXPECT_EQ(page.evaluate(kWrappedLabelsScript), "") << "labels and dates on more than one line";
    }
}

TEST_F(InvoicePreviewInChromiumTest, LongUnbrokenTextWrapsWithinTheScreen)
{
    // A 120-letter description, a long email and a hyphenated company name must each show in full,
    // wrapping inside the viewport rather than widening the page.
    const std::string longLine(120, 'x');
    struct Case {
        const char* name;
        std::function<void(const DictionaryRef&)> change;
        std::string shown;
    };
    const Case cases[] {
        { "email",
            [](const DictionaryRef& invoice) {
                invoice->get("to").dictionary()->set(
                    "contact", "accounts.receivable@copperfinchsoftware.example");
            },
            "accounts.receivable@copperfinchsoftware.example" },
        { "description", [&](const DictionaryRef& invoice) { invoice->set("description", longLine); },
            longLine },
        { "recipient",
            [](const DictionaryRef& invoice) {
                invoice->get("to")
                    .dictionary()
                    ->get("business")
                    .dictionary()
                    ->set("name", "Copperfinch-Software-Consultancy-and-Bookkeeping-Services-Limited");
            },
            "Copperfinch-Software-Consultancy-and-Bookkeeping-Services-Limited" },
    };
    for (int width : { 320, 414 }) {
        page.setViewport(width, 568);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            auto invoice = vatInvoice();
            c.change(invoice);
            below = std::make_shared<platform::ui::ViewController>();

            std::string text = render(invoice, std::string(c.name) + "-" + std::to_string(width));

            // Checking innerWidth confirms the viewport change took effect before scrollWidth is
            // compared with it.
            EXPECT_EQ(page.evaluate("String(window.innerWidth)"), std::to_string(width));
            EXPECT_LE(std::stoi(page.evaluate("String(document.documentElement.scrollWidth)")), width);
            EXPECT_THAT(text, testing::HasSubstr("ACME007")) << "the reference shows";
            EXPECT_THAT(text, testing::HasSubstr(c.shown)) << "all of it, wrapped";
        }
    }
}

}
}
