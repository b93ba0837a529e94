/*
 * Applies batched row inserts, deletes and reloads to a table view. Calls made between
 * beginUpdates and endUpdates, which nest by a depth counter, only queue index paths in m_pending,
 * and a lone insertRows, deleteRows or reloadRows wraps itself in a batch of its own. When the
 * outermost endUpdates runs, applyUpdates checks the batch against the data source's new counts
 * and maps each old row to its new place. It then moves the visible cells and the selection along,
 * rebuilds the sections' row records and lays the rows out again.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Animation.h"

#include <algorithm>
#include <vector>

namespace platform::ui {

namespace {

std::string number(std::size_t value)
{
    return std::to_string(value);
}

// The rows of one section that an update names, each counted once: a mark per row, so that an update of
// thousands of rows (a folder's first list) is read in one pass.
class RowMarks {
public:
    // Negative row counts give an empty set. Marking the same row twice counts it once, so
    // deleting row 3 twice removes one row, not two.
    explicit RowMarks(int rows)
        : m_marked(std::size_t(std::max(0, rows)), false)
    {
    }

    /// Marks `row`, which lies within the section.
    void insert(int row)
    {
        // No bounds check here: callers pass only rows already checked against the section's size.
        if (m_marked[std::size_t(row)])
            return;
        m_marked[std::size_t(row)] = true;
        ++m_count;
    }

    bool contains(int row) const { return m_marked[std::size_t(row)]; }
    std::size_t size() const { return m_count; }

private:
    std::vector<bool> m_marked;
    std::size_t m_count { 0 };
};

}

void TableView::beginUpdates()
{
    // Only the outermost call runs ensureLoaded and starts an empty batch; nested calls just
    // deepen the count.
    if (m_updateDepth++ == 0) {
        ensureLoaded();
        m_pending = {};
    }
}

void TableView::endUpdates()
{
    if (m_updateDepth == 0)
        throw std::logic_error("endUpdates without a matching beginUpdates");
    if (--m_updateDepth > 0)
        return;
    // The batch is taken out and m_pending emptied before applying, so a throw from applyUpdates
    // leaves nothing queued for the next batch.
    auto updates = std::move(m_pending);
    m_pending = {};
    applyUpdates(std::move(updates));
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    // When no batch is open, the call opens and closes one itself so the change applies at once;
    // inside a batch it only queues.
    bool alone = m_updateDepth == 0;
    if (alone)
        beginUpdates();
    m_pending.inserts.insert(m_pending.inserts.end(), indexPaths.begin(), indexPaths.end());
    // The batch keeps one animation, and whichever call came last sets it.
    m_pending.animation = animation;
    if (alone)
        endUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    bool alone = m_updateDepth == 0;
    if (alone)
        beginUpdates();
    m_pending.deletes.insert(m_pending.deletes.end(), indexPaths.begin(), indexPaths.end());
    m_pending.animation = animation;
    if (alone)
        endUpdates();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation)
{
    bool alone = m_updateDepth == 0;
    if (alone)
        beginUpdates();
    m_pending.reloads.insert(m_pending.reloads.end(), indexPaths.begin(), indexPaths.end());
    m_pending.animation = animation;
    if (alone)
        endUpdates();
}

void TableView::applyUpdates(PendingUpdates updates)
{
    auto source = dataSource();
    std::vector<int> before;
    for (auto& section : m_sections)
        before.push_back(section.rows);
    std::size_t count = before.size();
    // No data source counts as zero sections. The section count must not change, since a batch
    // carries no section inserts or deletes.
    auto sectionsAfter = std::size_t(source ? std::max(0, source->numberOfSections(*this)) : 0);
    if (sectionsAfter != count) {
        throw TableViewInconsistency(
            "Invalid update: invalid number of sections. The number of sections contained "
            "in the table view after the update ("
            + number(sectionsAfter)
            + ") must be equal to the number of sections contained in the table view before "
              "the update ("
            + number(count)
            + "), plus or minus the number of sections inserted or deleted (0 inserted, 0 deleted).");
    }
    std::vector<int> after;
    // Row counts after the update come from the data source, with negatives clamped to 0.
    for (std::size_t index = 0; index < count; ++index)
        after.push_back(std::max(0, source->numberOfRows(*this, int(index))));

    // Deletes and reloads name rows as they were, so they are checked against before; inserts name
    // rows as they will be, so they are checked against after. Deleting row 5 of a 5-row section 0
    // throws "attempt to delete row 5 from section 0 which only contains 5 rows before the
    // update".
    auto checked = [&](const IndexPath& indexPath, bool afterUpdate, const std::string& verb) {
        const auto& rows = afterUpdate ? after : before;
        std::string row = "attempt to " + verb + " row " + std::to_string(indexPath.row)
            + (afterUpdate ? " into section " : " from section ") + std::to_string(indexPath.section);
        const char* when = afterUpdate ? " after the update" : " before the update";
        if (indexPath.section < 0 || std::size_t(indexPath.section) >= count)
            throw TableViewInconsistency(row + ", but there are only " + number(count) + " sections" + when);
        int available = rows[std::size_t(indexPath.section)];
        if (indexPath.row < 0 || indexPath.row >= available) {
            if (afterUpdate) {
                throw TableViewInconsistency(row + ", but there are only " + std::to_string(available)
                    + " rows in section " + std::to_string(indexPath.section) + when);
            }
            throw TableViewInconsistency(
                row + " which only contains " + std::to_string(available) + " rows" + when);
        }
    };
    std::vector<RowMarks> deletes;
    std::vector<RowMarks> inserts;
    std::vector<RowMarks> reloads;
    for (std::size_t index = 0; index < count; ++index) {
        deletes.emplace_back(before[index]);
        reloads.emplace_back(before[index]);
        inserts.emplace_back(after[index]);
    }
    for (auto& indexPath : updates.deletes) {
        checked(indexPath, false, "delete");
        deletes[std::size_t(indexPath.section)].insert(indexPath.row);
    }
    // Deletes are marked first so that a reload of a row that is also being deleted is caught
    // here.
    for (auto& indexPath : updates.reloads) {
        checked(indexPath, false, "reload");
        if (deletes[std::size_t(indexPath.section)].contains(indexPath.row))
            throw TableViewInconsistency(
                "attempt to delete and reload the same index path " + toString(indexPath));
        reloads[std::size_t(indexPath.section)].insert(indexPath.row);
    }
    for (auto& indexPath : updates.inserts) {
        checked(indexPath, true, "insert");
        inserts[std::size_t(indexPath.section)].insert(indexPath.row);
    }
    for (std::size_t index = 0; index < count; ++index) {
        // Counts distinct rows: a section of 10 with 2 inserts and 3 deletes must report 9. The
        // subtraction cannot underflow, as the deleted rows are distinct rows below before.
        auto expected = std::size_t(before[index]) + inserts[index].size() - deletes[index].size();
        if (std::size_t(after[index]) != expected) {
            throw TableViewInconsistency("Invalid update: invalid number of rows in section " + number(index)
                + ". The number of rows contained in an existing section after the update ("
                + std::to_string(after[index])
                + ") must be equal to the number of rows contained in that section before the update ("
                + std::to_string(before[index])
                + "), plus or minus the number of rows inserted or deleted from that section ("
                + number(inserts[index].size()) + " inserted, " + number(deletes[index].size())
                + " deleted) and plus or minus the number of rows moved into or out of that section (0 moved "
                  "in, "
                  "0 moved out).");
        }
    }

    // sources maps each new row to the old row whose data it keeps, or -1 for an inserted or
    // reloaded row; destinations maps each old row to its new one, or -1 when deleted. With 4
    // rows, row 1 deleted and a row inserted at 0, the survivors are 0, 2, 3, sources becomes -1,
    // 0, 2, 3 and destinations becomes 1, -1, 2, 3.
    std::vector<std::vector<int>> sources(count);
    std::vector<std::vector<int>> destinations(count);
    for (std::size_t index = 0; index < count; ++index) {
        std::vector<int> survivors;
        for (int row = 0; row < before[index]; ++row) {
            if (!deletes[index].contains(row))
                survivors.push_back(row);
        }
        destinations[index].assign(std::size_t(before[index]), -1);
        std::size_t next = 0;
        for (int row = 0; row < after[index]; ++row) {
            if (inserts[index].contains(row)) {
                sources[index].push_back(-1);
                continue;
            }
            // Surviving rows fill the non-inserted slots in their old order, and the count check
            // above guarantees exactly enough survivors.
            int former = survivors[next++];
            destinations[index][std::size_t(former)] = row;
            sources[index].push_back(reloads[index].contains(former) ? -1 : former);
        }
    }

    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [indexPath, cell] : m_visible) {
        auto section = std::size_t(indexPath.section);
        int destination = destinations[section][std::size_t(indexPath.row)];
        // Cells of deleted or reloaded rows go to enqueue; the rest are keyed by their new row.
        if (destination < 0 || reloads[section].contains(indexPath.row))
            enqueue(cell);
        else
            moved.emplace(IndexPath { indexPath.section, destination }, cell);
    }
    m_visible = std::move(moved);
    if (m_selected) {
        int destination = destinations[std::size_t(m_selected->section)][std::size_t(m_selected->row)];
        // A deleted selected row clears the selection; otherwise the selection follows its row.
        if (destination < 0)
            m_selected.reset();
        else
            m_selected->row = destination;
    }

    auto former = std::move(m_sections);
    m_sections.assign(count, {});
    for (std::size_t index = 0; index < count; ++index) {
        auto& section = m_sections[index];
        section.header = former[index].header;
        section.footer = former[index].footer;
        section.headerHeight = former[index].headerHeight;
        section.footerHeight = former[index].footerHeight;
        section.rows = after[index];
        // readHeights is given the former section and the sources map, where -1 marks a row with
        // no old row to take from.
        readHeights(section, int(index), &former[index], &sources[index]);
    }
    for (auto& [indexPath, cell] : m_visible) {
        auto& section = m_sections[std::size_t(indexPath.section)];
        if (section.automatic[std::size_t(indexPath.row)])
            section.measured[std::size_t(indexPath.row)] = 0;
    }
    m_geometryDirty = true;
    // The new layout animates only when an animation was asked for and the table is in a window;
    // otherwise tile runs at once.
    if (updates.animation != TableViewRowAnimation::None && window())
        Animation::animate(updateAnimationDuration, [&] { tile(); });
    else
        tile();
}

}
