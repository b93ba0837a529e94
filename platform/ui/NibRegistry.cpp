/*
 * Keeps one registry per process of nib builders keyed by name and of view classes keyed by the
 * part of their name after the last dot, and builds views from both. load resolves a name, adding
 * "4" on a short screen when asked. It refuses a nib whose builder is already running further up
 * the call stack, then runs the builder against a fresh NibBuilder and returns its top-level
 * views. instantiate makes one view of a registered class from a NibCoder. verifyClasses makes
 * each class's sample view on two screen sizes and turns failures and unconnected outlets into
 * messages.
 */
#include "platform/ui/NibRegistry.h"

#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibOwner.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <map>

namespace platform::ui {

namespace {

// The map key is the plain name, but registeredName keeps the name as given, dots included, so
// that classNames and verifyClasses report it that way. decode may be empty; registerClass makes
// sure sample is not.
struct ClassEntry {
    std::string registeredName;
    NibRegistry::Decoder decode;
    NibRegistry::Sample sample;
};

struct Registry {
    std::map<std::string, NibRegistry::Builder> nibs;
    std::map<std::string, ClassEntry> classes;
    // Names of the nibs whose builders are running, innermost last; load checks it to catch a nib
    // that loads itself through a custom view.
    std::vector<std::string> loading;
};

Registry& registry()
{
    // Built on first use and shared by every NibRegistry call in the process.
    static Registry instance;
    return instance;
}

std::string screenSizeName()
{
    Size size = Screen::main().bounds().size;
    return formatNumber(size.width) + "x" + formatNumber(size.height);
}

}

void NibRegistry::registerNib(const std::string& name, Builder builder)
{
    if (!builder)
        throw NibError("Nib '" + name + "' is registered without a builder");
    // emplace does not replace an existing entry, so on a duplicate name the first builder stays
    // and the second is refused.
    if (!registry().nibs.emplace(name, std::move(builder)).second)
        throw NibError("Nib '" + name + "' is registered twice");
}

void NibRegistry::removeNib(const std::string& name)
{
    registry().nibs.erase(name);
}

bool NibRegistry::hasNib(const std::string& name)
{
    return registry().nibs.contains(name);
}

std::vector<std::string> NibRegistry::nibNames()
{
    std::vector<std::string> names;
    // std::map iterates in key order, so the names come out sorted.
    for (const auto& [name, builder] : registry().nibs)
        names.push_back(name);
    return names;
}

std::string NibRegistry::variantName(const std::string& name, bool shortScreenVariant)
{
    // For example, "Login" with shortScreenVariant true on a short screen resolves to "Login4".
    // load then needs "Login4" itself to be registered and does not fall back to "Login".
    return shortScreenVariant && Screen::main().isShort() ? name + "4" : name;
}

std::vector<std::shared_ptr<View>> NibRegistry::load(
    const std::string& name, NibOwner* owner, bool shortScreenVariant)
{
    auto& r = registry();
    std::string resolved = variantName(name, shortScreenVariant);
    auto found = r.nibs.find(resolved);
    if (found == r.nibs.end()) {
        std::string who = owner ? " (loaded by " + owner->nibOwnerName() + ")" : "";
        throw NibError("No nib named '" + resolved + "' is registered" + who);
    }
    if (std::find(r.loading.begin(), r.loading.end(), resolved) != r.loading.end())
        throw NibError("Nib '" + resolved + "' contains itself (through a custom view that loads it)");
    // Copied so that the function being called stays alive even if the builder removes or replaces
    // its own entry in the map.
    auto builder = found->second;
    NibBuilder nib(resolved, owner);
    r.loading.push_back(resolved);
    // The name is popped on failure too; otherwise a nib that failed once would be reported as
    // containing itself on every later load.
    try {
        builder(nib);
    } catch (...) {
        r.loading.pop_back();
        throw;
    }
    r.loading.pop_back();
    // A nib whose builder added no top-level view is reported through nib.fail rather than
    // returned empty.
    if (nib.topLevelViews().empty())
        nib.fail("has no top-level view");
    return nib.topLevelViews();
}

void NibRegistry::registerClass(const std::string& name, Decoder decode, Sample sample)
{
    if (!decode && !sample)
        throw NibError("Class '" + name + "' is registered without a way to make it");
    // Without a sample, one is made by decoding an empty NibCoder; decode is captured by value
    // because it is moved into the entry below.
    if (!sample)
        sample = [decode] { return decode(NibCoder {}); };
    // Because the key is the plain name, "App.Cell" and "Cell" collide, and the second
    // registration throws.
    auto plain = plainClassName(name);
    if (!registry().classes.emplace(plain, ClassEntry { name, std::move(decode), std::move(sample) }).second)
        throw NibError("Class '" + name + "' is registered twice");
}

void NibRegistry::removeClass(const std::string& name)
{
    registry().classes.erase(plainClassName(name));
}

bool NibRegistry::hasClass(const std::string& name)
{
    return registry().classes.contains(plainClassName(name));
}

std::vector<std::string> NibRegistry::classNames()
{
    std::vector<std::string> names;
    for (const auto& [plain, entry] : registry().classes)
        names.push_back(entry.registeredName);
    // Sorted again because the map orders by plain name, not by the registered name that is
    // returned.
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<View> NibRegistry::instantiate(const std::string& className, const NibCoder& coder)
{
    auto found = registry().classes.find(plainClassName(className));
    if (found == registry().classes.end())
        throw NibError("No class named '" + className + "' is registered");
    if (!found->second.decode)
        throw NibError("Class '" + className + "' is made only in code and cannot come from a nib");
    // Copied before the call for the same reason as in load: the decoder may change the registry
    // while it runs.
    auto decode = found->second.decode;
    auto view = decode(coder);
    if (!view)
        throw NibError("Class '" + className + "' made no view");
    return view;
}

std::string NibRegistry::plainClassName(const std::string& name)
{
    // "App.Views.Cell" gives "Cell"; a name with no dot is kept whole; "App." gives an empty name.
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::vector<std::string> NibRegistry::verifyClasses()
{
    // The samples are snapshotted first so that a sample which registers or removes classes does
    // not disturb the loop over the map.
    std::vector<std::pair<std::string, Sample>> samples;
    for (const auto& [plain, entry] : registry().classes)
        samples.emplace_back(entry.registeredName, entry.sample);
    std::vector<std::string> problems;
    // Each sample is made twice, once per size, with the main screen replaced for the body of each
    // pass while keeping the current scale.
    for (Size size : { Screen::size320x480, Screen::size320x568 }) {
        ScopedMainScreen screen(size, Screen::main().scale());
        for (const auto& [name, sample] : samples) {
            std::string where = name + " on a " + screenSizeName() + " screen: ";
            try {
                auto view = sample();
                if (!view) {
                    problems.push_back(where + "made no view");
                    continue;
                }
                // Only views that are also NibOwners are checked for unconnected outlets.
                if (auto* owner = dynamic_cast<NibOwner*>(view.get())) {
                    for (const auto& outlet : owner->unconnectedOutlets())
                        problems.push_back(where + "outlet '" + outlet + "' is not connected");
                }
            } catch (const std::exception& error) {
                // Only std::exception is turned into a message; anything else thrown by a sample
                // propagates out of verifyClasses.
                problems.push_back(where + error.what());
            }
        }
    }
    return problems;
}

}
