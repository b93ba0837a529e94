// The events and purchase validations of launches that could not read the install's identifier: kept, then
// sent by the next launch that can.
#include "attribution/WayfinderTracker.h"

#include "attribution/WayfinderHeldRequests.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Log.h"

#include <optional>
#include <string>
#include <vector>

namespace attribution {

using platform::foundation::DictionaryRef;

bool WayfinderTracker::hold(const DictionaryRef& record, const std::string& what)
{
    auto failure = WayfinderHeldRequests::instance().keep(record);
    platform::foundation::Log log;
    if (failure) {
        log.write("Wayfinder WARNING: the install's identifier cannot be read or kept in this launch, and "
            + what + " cannot be kept for a later one (" + *failure + "): it is not sent");
        return false;
    }
    log.write("Wayfinder: the install's identifier cannot be read or kept in this launch: " + what
        + " is kept for the next launch that can read it");
    return true;
}

void WayfinderTracker::sendHeldRequests()
{
    if (m_sendingHeld.exchange(true))
        return;
    m_dispatchQueue.async([this] {
        // Without the developer key nothing can be sent: they wait for a launch that has it.
        auto kept = configuration().devKey.empty() ? std::vector<WayfinderHeldRequests::Held>()
                                                   : WayfinderHeldRequests::instance().held();
        for (const auto& held : kept) {
            {
                // Its file stays while its request is under way: sent once by this process.
                std::lock_guard lock(m_mutex);
                if (!m_heldSent.insert(held.name).second)
                    continue;
            }
            // A request neither answered nor in the retry cache stays kept for the next launch.
            auto settled = [held](bool accountedFor) {
                if (accountedFor)
                    WayfinderHeldRequests::instance().remove(held);
            };
            if (auto validation = held.record->get("validation").dictionary()) {
                validateAndTrack(validation->get("product").stringValue(),
                    validation->get("price").stringValue(), validation->get("currency").stringValue(),
                    validation->get("transaction").stringValue(), validation->get("parameters"), nullptr,
                    nullptr, settled);
            } else {
                auto value = held.record->get("value");
                sendEvent(*held.record->get("event").string(),
                    value.string() ? std::optional(*value.string()) : std::nullopt,
                    held.record->get("purchase").dictionary(), held.record->get("newAPI").boolValue(),
                    settled);
            }
        }
        m_sendingHeld = false;
    });
}

}
