/*
 * Watches the script errors of web pages and records each one as a JavaScript exception. Both
 * injected scripts share kCommonScript, which swaps the page's window.onerror and window.onload
 * for its own handlers. In the load-request form, a report is the load of an "ember:" URL, which
 * EMBWebViewHandleLoadRequest picks out and parses. In the message form, a report is a post to the
 * "ember" message handler, which EMBWebViewHandleScriptMessage reads. Both paths end in
 * EMBWebViewRecordException, which runs the record on the user logging queue when there is one.
 */
#include "kit/crash/EMBWebViewMonitor.h"

#include "kit/crash/EMBUserLogging.h"
#include "kit/crash/capture/EMBException.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PercentDecoding.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kit {

namespace {

// Keeps the page's handlers as the originals and puts emberOnError and emberOnLoad in their place. From then
// on a handler the page assigns to window.onerror (in a script of its own or in its onload) becomes the
// original, which emberOnError calls after each report; where the property cannot be taken over, emberOnLoad
// takes over a handler the page set by the time its onload has run.
constexpr const char* kCommonScript = R"js(
var emberOriginalOnLoad = window.onload;
var emberOriginalOnError = window.onerror;
function emberOnLoad() {
  var result;
  if (typeof emberOriginalOnLoad === 'function') result = emberOriginalOnLoad.apply(this, arguments);
  if (window.onerror !== emberOnError && window.onerror !== emberOriginalOnError) {
    emberOriginalOnError = window.onerror;
    window.onerror = emberOnError;
  }
  return result;
}
window.onerror = emberOnError;
window.onload = emberOnLoad;
(function () {
  var property = Object.getOwnPropertyDescriptor(window, 'onerror');
  if (!property || !property.configurable || !property.set) return;
  Object.defineProperty(window, 'onerror', {
    configurable: true,
    enumerable: property.enumerable,
    get: function () { return emberOriginalOnError; },
    set: function (handler) { emberOriginalOnError = handler; }
  });
})();
function emberCallOriginalOnError(self, args) {
  if (typeof emberOriginalOnError === 'function') return emberOriginalOnError.apply(self, args);
}
)js";

// The report goes out as an iframe that is added and removed at once, so the host sees a load
// request it can cancel. A column of 0 is falsy and is left out of the URL. The closing "loaded"
// is the script's value, which EMBWebViewMonitorView checks.
constexpr const char* kLoadRequestScript = R"js(
function emberExecute(url) {
  var frame = document.createElement('IFRAME');
  frame.setAttribute('src', url);
  frame.style.display = 'none';
  document.documentElement.appendChild(frame);
  frame.parentNode.removeChild(frame);
}
function emberOnError(msg, url, line, column, error) {
  var report = 'ember://exception/uiwebkit?msg=' + encodeURIComponent(msg) + '&url=' + encodeURIComponent(url)
    + '&line=' + encodeURIComponent(line);
  if (column) report += '&column=' + encodeURIComponent(column);
  emberExecute(report);
  return emberCallOriginalOnError(this, arguments);
}
"loaded";
)js";

// The try lets a page where the "ember" handler is missing still reach the page's own handler.
constexpr const char* kMessageScript = R"js(
function emberOnError(msg, url, line, column, error) {
  try {
    window.webkit.messageHandlers.ember.postMessage({ msg: msg, url: url, line: line, column: column });
  } catch (e) {
  }
  return emberCallOriginalOnError(this, arguments);
}
)js";

// The pairs of a URL's query that split at "=" into exactly two pieces, values still encoded.
std::map<std::string, std::string> queryPairs(const std::string& url)
{
    std::map<std::string, std::string> pairs;
    auto start = url.find('?');
    if (start == std::string::npos)
        return pairs;
    // With no '#', npos minus start wraps to a huge length and substr stops at the end. For
    // "a?x=1#f", start is 1 and '#' is at 5, so the length is 5-1-1=3 and the query is "x=1".
    std::string query = url.substr(start + 1, url.find('#', start) - start - 1);
    std::size_t from = 0;
    // The test is <= so that the piece after the last '&' is visited. An empty query gives one
    // empty piece, which has no '=' and is skipped.
    while (from <= query.size()) {
        auto end = std::min(query.find('&', from), query.size());
        std::string part = query.substr(from, end - from);
        auto equals = part.find('=');
        // Pieces like "flag" or "a=b=c" are dropped. Because emplace keeps an existing key, the
        // first of any duplicate keys wins.
        if (equals != std::string::npos && part.find('=', equals + 1) == std::string::npos)
            pairs.emplace(part.substr(0, equals), part.substr(equals + 1));
        from = end + 1;
    }
    return pairs;
}

}

const std::string& EMBWebViewLoadRequestMonitorScript()
{
    // Built once on first call; the static's initialization is thread-safe.
    static const std::string script = std::string(kCommonScript) + kLoadRequestScript;
    return script;
}

const std::string& EMBWebViewMessageMonitorScript()
{
    static const std::string script = std::string(kCommonScript) + kMessageScript;
    return script;
}

bool EMBWebViewMonitorView(platform::ui::WebView& webView)
{
    // A page that already defines emberOnError counts as watched and is not injected a second
    // time.
    if (webView.stringByEvaluatingJavaScript("typeof emberOnError") != "undefined")
        return false;
    // "loaded" is the last statement's value, so any other answer means the script did not run to
    // its end.
    return webView.stringByEvaluatingJavaScript(EMBWebViewLoadRequestMonitorScript()) == "loaded";
}

bool EMBWebViewHandleLoadRequest(
    platform::ui::WebView&, const std::string& url, platform::ui::WebViewNavigationType)
{
    auto colon = url.find(':');
    // A URL without a colon gets an empty scheme, which fails the check below. The scheme is
    // lowercased, so "EMBER:" also matches.
    std::string scheme = url.substr(0, colon == std::string::npos ? 0 : colon);
    std::transform(
        scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (scheme != "ember")
        return false;
    auto pairs = queryPairs(url);
    auto message = pairs.find("msg");
    EMBWebViewRecordException(
        message == pairs.end() ? std::nullopt : std::optional<std::string>(platform::foundation::percentDecodedLeniently(message->second)));
    return true;
}

bool EMBWebViewSetupConfigurationForMonitoring(platform::ui::WebViewConfiguration& configuration)
{
    configuration.userContentController()->addUserScript(
        { EMBWebViewMessageMonitorScript(), platform::ui::UserScript::InjectionTime::AtDocumentStart, true });
    return true;
}

bool EMBWebViewHandleScriptMessage(const platform::ui::ScriptMessage& message)
{
    auto body = message.body.dictionary();
    // A body that is not a dictionary is left unrecorded; the caller logs it.
    if (!body)
        return false;
    auto reason = body->get("msg");
    EMBWebViewRecordException(
        reason.isNull() ? std::nullopt : std::optional<std::string>(reason.stringValue()));
    return true;
}

void EMBWebViewRecordException(const std::optional<std::string>& message)
{
    // The message is captured by value because the record may run later on the queue.
    auto record = [message] {
        EMBExceptionRecord(
            EMBExceptionType::Javascript, "exception", message ? message->c_str() : nullptr, {}, false);
    };
    if (auto* queue = EMBUserLoggingQueue())
        queue->async(record);
    else
        record();
}

}
