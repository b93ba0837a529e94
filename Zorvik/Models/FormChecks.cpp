/*
 * Checks the fields of the business forms, each check answering nullopt when the entry is
 * acceptable or else the message to show. digitsOf() keeps only the ASCII digits of a text. The
 * account number and sort code are checked as a pair, and an empty pair passes. A VAT number is
 * checked only while registration is on, after its spaces are dropped. A business name fails when
 * it holds nothing but whitespace.
 */
#include "Zorvik/Models/FormChecks.h"

#include "platform/foundation/AsciiDigit.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace zorvik {

namespace {

bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), platform::foundation::isAsciiDigit);
}

// Only `text` is upper-cased before the comparison and `prefix` is compared as it stands, so
// `prefix` must be upper case: "gb123" matches "GB".
bool startsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

}

std::string FormChecks::digitsOf(std::string_view text)
{
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), platform::foundation::isAsciiDigit);
    return digits;
}

std::optional<std::string> FormChecks::bankAccountProblem(
    std::string_view accountNumber, std::string_view sortCode)
{
    // Both left empty means the bank details were skipped, which is allowed; one filled and the
    // other empty fails below.
    if (accountNumber.empty() && sortCode.empty())
        return std::nullopt;
    if (accountNumber.size() != 8 || !allDigits(accountNumber))
        return "An account number has 8 digits. Put zeros in front of a shorter one.";
    std::string withoutHyphens;
    // Hyphens are dropped, so "12-34-56" and "123456" both pass; spaces are kept, so "12 34 56"
    // fails.
    std::remove_copy(sortCode.begin(), sortCode.end(), std::back_inserter(withoutHyphens), '-');
    if (withoutHyphens.size() != 6 || !allDigits(withoutHyphens))
        return "A sort code has 6 digits, like 12-34-56.";
    return std::nullopt;
}

std::optional<std::string> FormChecks::vatRegistrationProblem(bool isRegistered, std::string_view number)
{
    if (!isRegistered)
        return std::nullopt;
    std::string compact;
    std::remove_copy(number.begin(), number.end(), std::back_inserter(compact), ' ');
    if (compact.empty())
        return "Enter your VAT number, or switch VAT registration off.";
    std::string_view rest = compact;
    // An optional GB prefix in any case: "gb123456789" leaves 9 digits.
    if (startsWith(rest, "GB"))
        rest.remove_prefix(2);
    bool standard = (rest.size() == 9 || rest.size() == 12) && allDigits(rest);
    // Five characters, GD or HA in any case, then 3 digits: "GD123" passes, and so does "GBGD123"
    // once GB has been removed.
    bool department
        = rest.size() == 5 && (startsWith(rest, "GD") || startsWith(rest, "HA")) && allDigits(rest.substr(2));
    if (standard || department)
        return std::nullopt;
    return "A VAT number has 9 digits (12 for a branch), with or without GB in front.";
}

std::optional<std::string> FormChecks::businessProblem(std::string_view name)
{
    // An empty name counts as blank too, because all_of is true over no characters.
    bool blank = std::all_of(
        name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    if (blank)
        return "Your business needs a name.";
    return std::nullopt;
}

}
