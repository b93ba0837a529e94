/*
 * Builds URL query strings from a dictionary of parameters and puts one in place of any query a
 * URL already has, keeping the URL's fragment.
 */
#include "ZorvikAPI/RESTClient/URLQuery.h"

#include "platform/foundation/Dictionary.h"
#include "platform/http/Url.h"

namespace zorvik::api {

std::string queryWithParameters(const platform::foundation::Dictionary& parameters)
{
    std::string query;
    for (auto& [key, value] : parameters.entries()) {
        if (!query.empty())
            query += '&';
        // Keys and values are joined as they are, two entries giving "key=value&key=value";
        // urlWithString percent-encodes the whole joined query at once.
        query += key.str() + "=" + value.stringValue();
    }
    return query;
}

std::string urlWithString(std::string_view url, const platform::foundation::Dictionary& parameters)
{
    std::string_view fragment;
    // The fragment is cut off first so that a '?' inside it is not taken for the query: for
    // "p?x=1#f" the old query "x=1" is dropped and "#f" is put back at the end.
    if (auto hash = url.find('#'); hash != std::string_view::npos) {
        fragment = url.substr(hash);
        url = url.substr(0, hash);
    }
    if (auto question = url.find('?'); question != std::string_view::npos)
        url = url.substr(0, question);
    std::string result(url);
    // With no parameters the URL ends up with no query at all, even if it had one.
    if (!parameters.empty())
        result += "?" + platform::http::percentEncodeQuery(queryWithParameters(parameters));
    return result + std::string(fragment);
}

}
