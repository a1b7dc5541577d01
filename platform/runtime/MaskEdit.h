#pragma once

#include <QLineEdit>

class QMenu;

#include "platform/runtime/EditMask.h"

namespace pb
{

// A line edit that types through an edit mask as a masked box does: the mask's
// fixed text stands and the caret passes over it; a character typed fills the
// place at the caret, replacing what stood there, and the caret moves on; a
// character the place does not take is ignored. The box is always full, so a
// selection typed over is filled from its start and the rest of it stays.
// Backspace and Delete blank places. A paste (the keys, the context menu, the
// middle button) is taken as if its characters were typed (see pasteText).
// Without a mask, or with a number mask, it is a plain line edit.
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    void setEditMask(const EditMask &mask);
    const EditMask &editMask() const { return mask_; }
    // Whether typing goes through the places of the mask.
    bool typesThroughMask() const { return !inputMask().isEmpty(); }
    // The text as the box shows it, blank places included: what the mask reads
    // back. (QLineEdit::text() leaves the blanks out.)
    QString typedText() const;
    // Shows `v` through the mask (a null as the empty mask).
    void showValue(const Value &v);
    // Puts the caret where a click at `point` puts it: at the place clicked;
    // between a place and the fixed text after it, at the next place to type.
    void placeCaret(const QPoint &point);
    // Takes `text` as if its characters were typed from the caret (or the
    // selection's start), by the mask's rules (EditMask::pastePlaces): the
    // places it reaches change, the rest of the value stays. A text that cannot
    // fill the places is refused as a key is: nothing changes, and the answer
    // is false.
    bool pasteText(const QString &text);
    // The edit's context menu (QLineEdit's own), its paste (the action named
    // "edit-paste") going through the mask.
    QMenu *createContextMenu();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    EditMask mask_;
};

} // namespace pb
