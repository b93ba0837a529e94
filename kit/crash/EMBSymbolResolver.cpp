/*
 * Maps crash-time addresses to symbols. loadBinaryImagesFromFile() replays a record of image loads
 * and unloads into a list sorted by base. updateStackFrame() finds the image holding a frame's
 * address, looks up the image with the same UUID in the current process, rebases the address into
 * it and reads the symbol there. Local images are searched for and read once per UUID and cached,
 * failed lookups included.
 */
#include "kit/crash/EMBSymbolResolver.h"

#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBFileReader.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kit {
namespace {

void resolverLog(const std::string& message)
{
    platform::foundation::Log().write("[Ember:Crash:SymbolResolver] " + message);
}

// Negative or non-integer values give no value, so an image with a negative base or size is
// dropped.
std::optional<std::uint64_t> unsignedValue(const platform::foundation::Value& value)
{
    auto number = value.integer();
    return number && *number >= 0 ? std::optional<std::uint64_t>(*number) : std::nullopt;
}

// Base and size are required; a missing path becomes empty, and a missing uuid makes the image
// unusable by updateStackFrame.
std::optional<EMBSymbolResolver::BinaryImage> loadedImage(const platform::foundation::Dictionary& load)
{
    auto base = unsignedValue(load.get("base"));
    auto size = unsignedValue(load.get("size"));
    if (!base || !size)
        return std::nullopt;
    platform::foundation::Value pathValue = load.get("path");
    platform::foundation::Value uuidValue = load.get("uuid");
    auto path = pathValue.string();
    auto uuid = uuidValue.string();
    return EMBSymbolResolver::BinaryImage { path ? *path : std::string(),
        uuid ? std::optional<std::string>(*uuid) : std::nullopt, *base, *size };
}

}

bool EMBSymbolResolver::loadBinaryImagesFromFile(const std::string& path)
{
    if (path.empty())
        return false;
    auto sections = EMBFileReadSections(path, false);
    // A failed read keeps the images already loaded, since the list is cleared only after this
    // check.
    if (!sections || sections->records.empty()) {
        resolverLog("failed to read binary image file " + path);
        return false;
    }
    if (sections->partial())
        resolverLog("binary image file " + path + " is damaged: reading its whole records");
    m_binaryImages.clear();
    for (const auto& record : sections->records) {
        if (auto load = record->get("load").dictionary()) {
            if (auto image = loadedImage(*load))
                m_binaryImages.push_back(std::move(*image));
        } else if (auto unload = record->get("unload").dictionary()) {
            // An unloaded image's range may be reused by the next one loaded: it must not name addresses.
            auto base = unsignedValue(unload->get("base"));
            // The search runs from the back, so the latest load with that base is removed; an
            // unload without a base matches nothing.
            auto loaded = std::find_if(m_binaryImages.rbegin(), m_binaryImages.rend(),
                [&](const BinaryImage& image) { return base == image.base; });
            if (loaded != m_binaryImages.rend())
                m_binaryImages.erase(std::next(loaded).base());
        }
    }
    // Stable so images sharing a base keep their load order.
    std::stable_sort(m_binaryImages.begin(), m_binaryImages.end(),
        [](const BinaryImage& a, const BinaryImage& b) { return a.base < b.base; });
    return true;
}

const EMBSymbolResolver::BinaryImage* EMBSymbolResolver::loadedBinaryImageForPC(std::uint64_t address) const
{
    for (const BinaryImage& image : m_binaryImages) {
        // Written as a difference so base + size never overflows; e.g. base 0x1000, size 0x100
        // holds 0x10ff but not 0x1100.
        if (address >= image.base && address - image.base < image.size)
            return &image;
    }
    return nullptr;
}

bool EMBSymbolResolver::updateStackFrame(EMBStackFrame& frame, AddressKind kind) const
{
    // Address 0 marks a frame without a usable address.
    if (frame.address == 0)
        return false;
    const BinaryImage* crashed = loadedBinaryImageForPC(frame.address);
    if (crashed == nullptr || !crashed->uuid)
        return false;
    const LocalImage* local = localImage(*crashed->uuid);
    if (local == nullptr)
        return false;
    // Keeps the same offset into the image, moved to the local base: crashed base 0x100000, frame
    // 0x100420 and local base 0x200000 give 0x200420.
    std::uint64_t address = local->base + (frame.address - crashed->base);
    auto symbol = local->symbols.symbolForAddress(address);
    // A return address equal to a symbol's start follows a call that ended the previous function,
    // so looking 2 bytes earlier finds the caller.
    if (symbol && kind == AddressKind::ReturnAddress && address == symbol->start) {
        address -= 2;
        symbol = local->symbols.symbolForAddress(address);
    }
    if (!symbol)
        return false;
    frame.symbol = symbol->name;
    // offset is set only for addresses past the start; at the start it keeps its prior value.
    if (address > symbol->start)
        frame.offset = address - symbol->start;
    frame.library = std::filesystem::path(crashed->path).filename().string();
    return true;
}

const EMBSymbolResolver::LocalImage* EMBSymbolResolver::localImage(const std::string& uuid) const
{
    auto known = m_localImages.find(uuid);
    if (known == m_localImages.end()) {
        std::optional<LocalImage> image;
        auto details = std::make_unique<EMBBinaryImageDetails>();
        if (EMBBinaryImageFindImageForUUID(uuid.c_str(), details.get())) {
            if (auto symbols = EMBImageSymbols::read(details->path, details->base, uuid))
                image = LocalImage { details->base, std::move(*symbols) };
        }
        // Failures are stored as empty entries, so each unknown UUID is searched for only once per
        // resolver.
        known = m_localImages.emplace(uuid, std::move(image)).first;
    }
    return known->second ? &*known->second : nullptr;
}

}
