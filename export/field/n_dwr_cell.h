#pragma once

#include <QString>
#include <QStringView>

// The cell a control writes for a row: a number (dates and times as day
// numbers) or a text. The text lies in the list's rows or in `kept`: it is
// valid until the rows change or the cell is filled again.
struct n_dwr_cell {
    bool number = false;
    double value = 0;
    QStringView text;
    QString kept;

    void setNumber(double d)
    {
        number = true;
        value = d;
    }
};
