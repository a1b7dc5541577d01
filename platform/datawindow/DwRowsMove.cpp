// Rows copied or moved between buffers and engines, and one engine's rows
// shared with others.
#include "platform/datawindow/DwEngine.h"

#include <algorithm>

#include "platform/datawindow/DataWindowChild.h"

namespace pb
{

using namespace dw;

// Within one set of rows a move only reorders physical numbers, so statuses and originals survive.
// A copy, or a move to another set of rows, creates new rows in the target instead.
int DwEngine::moveRows(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                       DwBuffer targetBuffer, bool move)
{
    if (!model_ || !target.model_)
        return -1;
    auto &src = data_->buffer(source);
    // An empty range, such as 1 to 0 on an empty buffer, is a success with nothing to do; a range
    // reaching outside the buffer is an error.
    if (startRow < 1 || endRow < startRow || endRow > long(src.size()))
        return endRow < startRow ? 1 : -1;
    auto &dst = target.data_->buffer(targetBuffer);
    // A position outside the target buffer means append.
    if (beforeRow < 1 || beforeRow > long(dst.size()) + 1)
        beforeRow = long(dst.size()) + 1;
    // Copied out first, because the erase and inserts below change the buffer that src refers to.
    std::vector<int> picked(src.begin() + (startRow - 1), src.begin() + endRow);
    std::vector<int> placed;
    if (target.data_ == data_ && move) {
        // Within the same rows: only the physical numbers move, with their state.
        src.erase(src.begin() + (startRow - 1), src.begin() + endRow);
        auto &dst2 = data_->buffer(targetBuffer);
        // Source and target may be the same buffer, now shorter. Moving rows 1 and 2 of five to
        // the end asks for position 6, but three rows remain, so it becomes 4.
        if (beforeRow > long(dst2.size()) + 1)
            beforeRow = long(dst2.size()) + 1;
        dst2.insert(dst2.begin() + (beforeRow - 1), picked.begin(), picked.end());
        data_->touch();
        if (currentRow_ > RowCount())
            currentRow_ = RowCount();
        if (currentRow_ == 0 && RowCount() > 0)
            currentRow_ = 1;
        notifyRowsReplaced();
        return 1;
    }
    // Columns go by position; the target converts each item to its own kind.
    int ncol = std::min(data_->columnCount(), target.data_->columnCount());
    for (int p : picked) {
        int q = target.data_->addRow();
        for (int c = 0; c < ncol; ++c)
            target.data_->set(q, c, data_->get(p, c));
        // The target's database does not know these rows, whatever status they had in the source.
        // Items that are null stay unmarked.
        target.data_->setRowStatus(q, DwItemStatus::NewModified);
        for (int c = 0; c < ncol; ++c)
            if (!target.data_->isNull(q, c))
                target.data_->setItemModified(q, c, true);
        placed.push_back(q);
    }
    auto &dst3 = target.data_->buffer(targetBuffer);
    dst3.insert(dst3.begin() + (beforeRow - 1), placed.begin(), placed.end());
    target.data_->touch();
    // Erased only after the copies are in place, and not put in the source's Delete buffer.
    if (move) {
        auto &src2 = data_->buffer(source);
        src2.erase(src2.begin() + (startRow - 1), src2.begin() + endRow);
        data_->touch();
    }
    if (targetBuffer == DwBuffer::Primary && target.currentRow_ == 0 && !dst3.empty())
        target.currentRow_ = 1;
    if (currentRow_ > RowCount())
        currentRow_ = RowCount();
    target.notifyRowsReplaced();
    if (move)
        notifyRowsReplaced();
    return 1;
}

// Tells the whole sharing group, starting from its primary, whichever member made the change. An
// engine that shares with no one tells only itself.
void DwEngine::notifyRowsReplaced()
{
    DwEngine *primary = sharePrimary_ ? sharePrimary_ : this;
    primary->rowsReplaced();
    for (DwEngine *s : primary->shareSecondaries_)
        s->rowsReplaced();
}

int DwEngine::RowsCopy(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                       DwBuffer targetBuffer)
{
    return moveRows(startRow, endRow, source, target, beforeRow, targetBuffer, false);
}

int DwEngine::RowsMove(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                       DwBuffer targetBuffer)
{
    return moveRows(startRow, endRow, source, target, beforeRow, targetBuffer, true);
}

// The columns must agree in number and kind, position by position; their names are not compared.
int DwEngine::ShareData(DwEngine &secondary)
{
    if (!model_ || !secondary.model_ || &secondary == this)
        return -1;
    if (secondary.model_->columns.size() != model_->columns.size())
        return -1;
    for (int c = 0; c < model_->columns.size(); ++c)
        if (secondary.model_->columns[c].kind != model_->columns[c].kind)
            return -1;
    if (secondary.sharePrimary_)
        secondary.ShareDataOff();
    // Sharing from a secondary registers with its primary: if A shares with B and B then shares
    // with C, C is listed under A, where notifyRowsReplaced finds it.
    DwEngine *primary = sharePrimary_ ? sharePrimary_ : this;
    // Both engines now hold the same DwData, so a change to a row or status through one is seen by
    // the other. The current row stays separate for each engine.
    secondary.data_ = primary->data_;
    secondary.sharePrimary_ = primary;
    primary->shareSecondaries_.push_back(&secondary);
    secondary.aggCache_.clear();
    secondary.currentRow_ = secondary.RowCount() > 0 ? 1 : 0;
    secondary.rowsReplaced();
    return 1;
}

// A secondary leaves its group; a primary releases all its secondaries and keeps its rows. An
// engine that does neither gets -1.
int DwEngine::ShareDataOff()
{
    if (sharePrimary_) {
        auto &v = sharePrimary_->shareSecondaries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        sharePrimary_ = nullptr;
        // A new, empty set of rows with the same column kinds. Clearing the old one instead would
        // empty it for the engines still sharing it.
        data_ = std::make_shared<DwData>(data_->kinds());
        currentRow_ = 0;
        rowsReplaced();
        return 1;
    }
    if (shareSecondaries_.empty())
        return -1;
    // The list is emptied before any rowsReplaced call, so that nothing reached from there still
    // finds the released engines in the group.
    const std::vector<DwEngine *> released = std::move(shareSecondaries_);
    shareSecondaries_.clear();
    for (DwEngine *s : released) {
        s->sharePrimary_ = nullptr;
        s->data_ = std::make_shared<DwData>(s->data_->kinds());
        s->currentRow_ = 0;
        s->rowsReplaced();
    }
    return 1;
}

} // namespace pb
