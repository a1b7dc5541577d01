#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"
#include "query/QueryFilter.h"

namespace query
{

// What the condition dialogs share: a modal window with the OK button
// `cb_ok`, the cancel button `cb_quit` and the one-row criteria form `dw_1`.
// The dialog answers through the message object: "cancel" from `cb_quit`, a
// filter expression beginning "1=1" from `cb_ok`, nothing when closed through
// its frame.
//
// The form's item-changed event switches the two dates with the check box
// `f_checkdate` (read-only on button face while it is clear, editable on white
// while it is ticked); its item-error event refuses what a box cannot take
// without a message, putting 0 into a number box left empty or not a number.
class w_query_frame : public pb::Window
{
    Q_OBJECT
public:
    pb::CommandButton *cb_ok = nullptr;
    pb::CommandButton *cb_quit = nullptr;
    pb::DataWindow *dw_1 = nullptr;

    long dw_1_itemchanged(long row, const QString &dwo, const QString &data);
    long dw_1_itemerror(long row, const QString &dwo, const QString &data);

protected:
    // `formRect` is the criteria form's place; the buttons stand below it in
    // the right half, OK left of Cancel.
    w_query_frame(const QString &className, const QString &title, const QString &dataObject, int width,
                  int height, const QRect &formRect, int buttonsX, int buttonsY, int buttonWidth = 375,
                  int buttonHeight = 104);

    // The open event of the dialog and its OK button.
    virtual void ue_open() = 0;
    virtual void cb_ok_clicked() = 0;

    // Gives the form sqlca, fills its drop-downs and inserts the one row; the
    // row's number.
    long prepareForm();
    // The id of the dictionary entry "全部" as text, "" when there is none;
    // nullopt when the read failed (told to the user).
    static std::optional<QString> readAllId();
    // A criterion as text; no value for a null item.
    std::optional<QString> text(long row, const QString &column) const;
    // A range box as a number; a box without value counts as 0.
    double number(long row, const QString &column) const;
    // The date range's start values: the box clear, the first of this month
    // to today.
    void startDays(long row);
    // Whether the date box is ticked (`ticked`) and, when it is, the two
    // dates; false (with a message, the dialog staying open) when the box is
    // ticked and a date is missing.
    bool readDays(long row, bool *ticked, QDate *first, QDate *last) const;
    // Shows a check's message in the dialog's message box.
    static void tell(const QString &text);
    // The range checks: false after telling `negative` (an end below 0) or
    // else `reversed` (a start above its end).
    static bool rangesPass(std::initializer_list<Range> ranges, const QString &negative,
                           const QString &reversed);
    // Closes the dialog with its answer.
    void answer(const QString &text);
};

// Opens a condition dialog modally, with `parm` as its parameter (none when
// empty), and answers what it closed with: null when it closed without one.
QString openQueryDialog(w_query_frame &dialog, const QString &parm);

} // namespace query
