#pragma once

#include <QObject>

namespace pb
{

// Eats the mouse press on its way: the click that tried to take the focus from
// a box whose typed value was refused does nothing (a button is not clicked),
// as the focus never left the box. Made with `new` while the focus change of
// that press is being handled; it deletes itself with the event under way.
class ClickRefusal : public QObject
{
public:
    ClickRefusal();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

} // namespace pb
