#include "Zorvik/Program/StoredUserCheck.h"

#include "Zorvik/DeviceStorage/SignedInUser.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

#include <curl/curl.h>

#include <memory>

namespace zorvik {

namespace {

using platform::foundation::Files;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The local back-end's answer to whether `email` signed up there: nullopt when it gives none.
std::optional<bool> knownThere(const std::string& root, const std::string& email)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return std::nullopt;
    char* escaped = curl_easy_escape(curl.get(), email.c_str(), static_cast<int>(email.size()));
    if (!escaped)
        return std::nullopt;
    std::string url = root + "/local/accounts?email=" + escaped;
    curl_free(escaped);
    std::string body;
    long status = 0;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 3000L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl.get()) != CURLE_OK
        || curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return std::nullopt;
    auto answer = platform::foundation::parseJson(body).value.dictionary();
    return answer ? answer->get("known").boolean() : std::nullopt;
}

}

std::optional<std::string> unknownStoredUser(const std::string& apiBaseUrl)
{
    auto documents = Files::documentsDirectory();
    auto email = documents ? Files::readText(*documents / SignedInUser::kUserFileName) : std::nullopt;
    if (!email || email->empty())
        return std::nullopt;
    std::string root = apiBaseUrl;
    while (root.ends_with("/"))
        root.pop_back();
    auto known = knownThere(root, *email);
    if (!known || *known)
        return std::nullopt;
    return "zorvik: the back-end at " + root + " does not know " + *email + ", signed in on the device in "
        + Files::homeDirectory().string()
        + ", so its PIN log-in will fail (use a fresh --home, or keep the back-end's accounts with "
          "zorvik-backend --state FILE)";
}

}
