/*
 * Reads memory with checks, one page at a time. A small ring of remembered page numbers lets a
 * later read of the same page skip the checked read and use EMBCopyReadableMemory. Each page that
 * is read is added to the base class's runs of known readable memory. When remember evicts a page,
 * it clears the run holding that page, so a run never depends on a forgotten page. Page 0 marks an
 * empty slot and is never remembered.
 */
#include "kit/crash/capture/EMBMemoryReader.h"

#include "kit/crash/capture/EMBSafeRead.h"

#include <iterator>

namespace kit {

bool EMBSafeMemoryReader::readUnknown(std::uint64_t address, void* buffer, std::size_t length) const
{
    // A zero length succeeds at once; a range whose end wraps past 2^64 fails.
    if (length == 0 || address + length < address)
        return length == 0;
    // Page by page: a page is readable whole or not at all, so one checked read of it vouches for the rest.
    auto* target = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        std::uint64_t page = address / kEMBReadPageSize;
        // Bytes from the address to the end of its page, cut to what is left. With a page size of
        // 4096 for the example, address 0x1f00 and length 0x300 give 0x100 bytes from page 1, then
        // 0x200 from page 2.
        std::size_t piece = std::size_t((page + 1) * kEMBReadPageSize - address);
        piece = piece < length ? piece : length;
        if (isRemembered(page)) {
            EMBCopyReadableMemory(target, address, piece);
        } else {
            if (!EMBReadMemory(reinterpret_cast<const void*>(address), target, piece))
                return false;
            // A page is remembered only after a checked read of it succeeds; on failure, pieces
            // already copied stay in the buffer.
            remember(page);
        }
        // The whole page is recorded as readable even when only part of it was read.
        addKnownReadable(page * kEMBReadPageSize, (page + 1) * kEMBReadPageSize);
        address += piece;
        target += piece;
        length -= piece;
    }
    return true;
}

bool EMBSafeMemoryReader::isRemembered(std::uint64_t page) const
{
    // Page 0 never matches, since it marks an empty slot; m_lastPage answers a repeated page
    // without scanning.
    if (page == m_lastPage && page != 0)
        return true;
    for (std::uint64_t remembered : m_pages) {
        if (remembered == page && page != 0) {
            m_lastPage = page;
            return true;
        }
    }
    return false;
}

void EMBSafeMemoryReader::remember(std::uint64_t page) const
{
    if (page == 0)
        return;
    std::uint64_t forgotten = m_pages[m_next];
    // The evicted page must not stay as the fast-path answer.
    if (forgotten == m_lastPage)
        m_lastPage = 0;
    // What is read directly never holds a page no longer remembered.
    if (forgotten != 0)
        forgetKnownReadable(forgotten * kEMBReadPageSize);
    m_pages[m_next] = page;
    // Slots are reused round-robin, so the oldest page goes first.
    m_next = (m_next + 1) % kRememberedPages;
}

void EMBMemoryReader::addKnownReadable(std::uint64_t start, std::uint64_t end) const
{
    for (std::size_t i = 0; i < std::size(m_runs); ++i) {
        Run& run = m_runs[i];
        // Touching includes ranges that only meet, as when start equals run.end, so consecutive
        // pages merge into one run; empty runs are skipped.
        bool touches = run.start < run.end && start <= run.end && end >= run.start;
        if (touches) {
            run.start = start < run.start ? start : run.start;
            run.end = end > run.end ? end : run.end;
            m_latest = i;
            return;
        }
    }
    // When no run touches the range, it takes the next slot in turn, replacing whatever run was
    // there.
    m_latest = (m_latest + 1) % std::size(m_runs);
    m_runs[m_latest] = { start, end };
}

void EMBMemoryReader::forgetKnownReadable(std::uint64_t address) const
{
    for (Run& run : m_runs) {
        // The whole run holding the address is cleared, including any other pages merged into it.
        if (run.holds(address, 1))
            run = {};
    }
}

}
