/*
 * Registers every route of the loopback back-end on m_server. addRoute wraps a handler so that its
 * BackendReply becomes a ServerResponse and passes through takeDelay. addPathRoute also reads the
 * Authorization header and the :freelancer, :business and :item parameters into a
 * BackendState::Path before calling its handler. addRoutes connects account, business,
 * child-record, invoice, company, photo and configuration routes to m_state, and the /spi and
 * /sdk-api routes to m_kit, m_crashReports and m_analyticsUploads. m_conversionPings and
 * AttributionService add their own routes through callbacks that call addRoute.
 */
#include "testing/backend/Backend.h"

#include "platform/foundation/AsciiDigit.h"
#include "platform/foundation/Dictionary.h"
#include "testing/backend/AttributionService.h"
#include "testing/backend/Text.h"

#include <algorithm>
#include <charconv>

// The back-end's routes: each method and path pattern, with the state, kit or store call that answers it.

namespace testing {

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

constexpr std::string_view kFreelancer { "/api/freelancers/:freelancer" };
constexpr std::string_view kBusiness { "/api/freelancers/:freelancer/business/:business" };
// Upper bound on a photo key's length, checked by validPhotoKey.
constexpr std::size_t kMaximumKeyLength { 128 };

// The body served by GET /upgrade, the path the default configuration gives as "redirectUrl".
constexpr std::string_view kUpgradePage { "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                          "<title>Update Zorvik</title></head>\n<body><h1>Update Zorvik</h1>"
                                          "<p>This version of Zorvik is no longer supported. Please install "
                                          "the latest version to carry on.</p></body></html>\n" };

// string_view has no operator+, so both parts are copied into a std::string.
std::string joined(std::string_view first, std::string_view second)
{
    return std::string(first) + std::string(second);
}

// A whole decimal identifier, or nullopt.
std::optional<std::int64_t> identifier(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "-3" fails the `value < 0` test, "12a" leaves `end` short, and a number too large for int64
    // sets `error`. All three give nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

bool validPhotoKey(std::string_view key)
{
    // Allows only ASCII letters, digits, '.', '_' and '-', up to 128 characters. "photo_1.jpg"
    // passes, but "a/b" fails because '/' is not in the set.
    return !key.empty() && key.size() <= kMaximumKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || platform::foundation::isAsciiDigit(c) || c == '.'
            || c == '_' || c == '-';
    });
}

}

ServerResponse Backend::answer(const ServerRequest& request, const BackendReply& reply)
{
    // An empty content type marks a JSON reply. Any other content type sends the raw bytes with
    // that type.
    auto response = reply.contentType.empty()
        ? ServerResponse::json(reply.status, reply.json)
        : ServerResponse::text(reply.status, reply.raw, reply.contentType);
    // Every route's response passes through takeDelay before it is returned.
    takeDelay(request, response);
    return response;
}

void Backend::addRoute(std::string_view method, std::string_view pattern, RouteHandler handler)
{
    // The lambda captures `this`, so each registered route calls back into this Backend.
    m_server.route(method, pattern, [this, handler = std::move(handler)](const ServerRequest& request) {
        return answer(request, handler(request));
    });
}

void Backend::addPathRoute(std::string_view method, std::string_view pattern, PathHandler handler)
{
    addRoute(method, pattern, [handler = std::move(handler)](const ServerRequest& request) {
        BackendState::Path path;
        // A missing header becomes an empty string, which checkAuthorization refuses.
        path.authorization = request.header("Authorization").value_or("");
        std::optional<std::int64_t> identifiers[3];
        const char* names[3] = { "freelancer", "business", "item" };
        // Reads only the parameters the route's pattern declares. A non-numeric one, as in
        // /api/freelancers/abc, answers 404 before the handler runs.
        for (int i = 0; i < 3; ++i) {
            if (!request.parameters.contains(names[i]))
                continue;
            identifiers[i] = identifier(request.parameter(names[i]));
            if (!identifiers[i])
                return BackendReply::error(404, "NotFoundError", "Unknown resource");
        }
        // Routes without :freelancer leave freelancerId at 0.
        path.freelancerId = identifiers[0].value_or(0);
        path.businessId = identifiers[1];
        path.resourceId = identifiers[2];
        return handler(request, path);
    });
}

void Backend::addRoutes()
{
    using Path = BackendState::Path;
    using Child = BackendState::Child;
    // Sign-up and log-in use addRoute, not addPathRoute, because they carry no path identifiers or
    // token.
    addRoute("POST", "/api/freelancers",
        [this](const ServerRequest& r) { return m_state.createFreelancer(r.json()); });
    addRoute(
        "POST", "/api/freelancers/login", [this](const ServerRequest& r) { return m_state.logIn(r.json()); });
    addPathRoute(
        "GET", kFreelancer, [this](const ServerRequest&, const Path& p) { return m_state.freelancer(p); });

    auto business = joined(kFreelancer, "/business");
    addPathRoute("POST", business,
        [this](const ServerRequest& r, const Path& p) { return m_state.createBusiness(p, r.json()); });
    // The same handlers serve .../business and .../business/:business. Without the id,
    // Path.businessId is nullopt and withBusiness uses the freelancer's own business.
    for (const auto& pattern : { business, std::string(kBusiness) }) {
        addPathRoute(
            "GET", pattern, [this](const ServerRequest&, const Path& p) { return m_state.business(p); });
        addPathRoute("PUT", pattern,
            [this](const ServerRequest& r, const Path& p) { return m_state.updateBusiness(p, r.json()); });
    }

    // Registers the same set of routes for each of the two child kinds. Only the path segment and
    // the Child value change.
    for (auto [relation, child] : { std::pair { "/vat-registration", Child::VATRegistration },
             std::pair { "/bank-account", Child::BankAccount } }) {
        auto collection = joined(kBusiness, relation);
        // The app creates both records empty at sign-up: a client may send no body at all for that.
        addPathRoute("POST", collection, [this, child](const ServerRequest& r, const Path& p) {
            return m_state.createChild(child, p, isBlank(r.body) ? Value(Dictionary::make()) : r.json());
        });
        // Each child record can be read or updated with or without its id.
        for (const auto& pattern : { collection, collection + "/:item" }) {
            addPathRoute("GET", pattern,
                [this, child](const ServerRequest&, const Path& p) { return m_state.child(child, p); });
            addPathRoute("PUT", pattern, [this, child](const ServerRequest& r, const Path& p) {
                return m_state.updateChild(child, p, r.json());
            });
        }
    }

    auto invoices = joined(kBusiness, "/invoices");
    addPathRoute("POST", invoices,
        [this](const ServerRequest& r, const Path& p) { return m_state.createInvoice(p, r.json()); });
    // The query goes through whole, because the state narrows invoices by filter parameters.
    addPathRoute("GET", invoices,
        [this](const ServerRequest& r, const Path& p) { return m_state.invoices(p, r.query); });
    auto invoice = invoices + "/:item";
    addPathRoute("GET", invoice, [this](const ServerRequest&, const Path& p) { return m_state.invoice(p); });
    addPathRoute("PUT", invoice,
        [this](const ServerRequest& r, const Path& p) { return m_state.updateInvoice(p, r.json()); });
    addPathRoute(
        "DELETE", invoice, [this](const ServerRequest&, const Path& p) { return m_state.deleteInvoice(p); });

    addRoute("GET", "/companies", [this](const ServerRequest& r) {
        // A missing search_term becomes an empty term.
        return m_state.searchCompanies(r.queryValue("search_term").value_or(""));
    });

    addRoute("POST", "/qz-image-uploads", [this](const ServerRequest& r) {
        // A nullopt key makes the state choose a random one.
        return m_state.storePhoto(std::nullopt, r.body, r.header("Content-Type").value_or(""));
    });
    addRoute("PUT", "/qz-image-uploads/:key", [this](const ServerRequest& r) {
        auto key = r.parameter("key");
        // The key is checked before anything is stored. An invalid one answers 400.
        if (!validPhotoKey(key))
            return BackendReply::error(400, "BadRequestError", "Invalid key");
        return m_state.storePhoto(key, r.body, r.header("Content-Type").value_or(""));
    });
    // The key is looked up as given, and an unknown one answers 404 from the state.
    addRoute("GET", "/qz-image-uploads/:key",
        [this](const ServerRequest& r) { return m_state.photo(r.parameter("key")); });

    addRoute("GET", "/spi/v2/platforms/:platform/apps/:app/settings",
        [this](const ServerRequest& r) { return m_kit.settings(r); });
    addRoute("POST", "/spi/v1/platforms/:platform/apps",
        [this](const ServerRequest& r) { return m_kit.createApp(r); });
    addRoute("PUT", "/spi/v1/platforms/:platform/apps/:app",
        [this](const ServerRequest& r) { return m_kit.updateApp(r); });
    addRoute("GET", "/spi/v2/platforms/:platform/apps/:app/beta_update_check",
        [this](const ServerRequest& r) { return m_kit.betaUpdateCheck(r); });
    addRoute("POST", "/sdk-api/v1/platforms/:platform/apps/:app/reports", [this](const ServerRequest& r) {
        // The report is stored only when refusedKey finds nothing to refuse. Otherwise the refusal
        // is the answer.
        auto refusal = m_kit.refusedKey(r);
        return refusal ? *refusal : m_crashReports.storeReport(r);
    });
    addRoute("POST", AnalyticsUploadStore::path(":platform", ":app"), [this](const ServerRequest& r) {
        auto refusal = m_kit.refusedKey(r);
        return refusal ? *refusal : m_analyticsUploads.storeUpload(r);
    });

    // The generic lambda forwards each route the service adds to addRoute, so those routes get the
    // same reply conversion and delay.
    m_conversionPings.addRoutes(
        [this](auto method, auto pattern, auto handler) { addRoute(method, pattern, std::move(handler)); });
    AttributionService::serve(
        *this, [this](auto method, auto pattern, auto route) { addRoute(method, pattern, route); });

    // The local back-end's own: whether an account was signed up with the e-mail address, so that the app
    // program can tell at launch that the device's user is unknown here.
    addRoute("GET", "/local/accounts", [this](const ServerRequest& r) {
        // A missing email parameter is looked up as the empty string.
        auto email = r.queryValue("email").value_or("");
        return BackendReply::ok(
            Dictionary::make({ { "email", email }, { "known", m_state.knowsEmail(email) } }));
    });

    // Answers a deep copy of whatever the configuration document currently is.
    addRoute("GET", "/", [this](const ServerRequest&) { return m_state.configuration(); });
    addRoute("GET", "/upgrade", [](const ServerRequest&) {
        return BackendReply::bytes(std::string(kUpgradePage), "text/html; charset=utf-8");
    });
}

}
