#pragma once

#include <QPointer>

#include <cstdint>

#include "platform/runtime/Controls.h"

// The export's progress bar. Like a user object over a native bar, it puts
// the platform's progress control on its parent window over its own
// rectangle and hides itself, so the user sees only that control; every
// setter stores its value here and passes it on to the control.
//
// Events by name: "valuechanged" (old position, new position), raised by
// setvalue and stepit before the position changes; nobody needs to handle it.
class uo_dwr_progressbar : public pb::Control
{
    Q_OBJECT
public:
    // Design size 1161 x 104 layout units; the window places it where it wants.
    uo_dwr_progressbar(pb::Window *window, const QString &name, int x = 0, int y = 0, int width = 1161,
                       int height = 104);
    ~uo_dwr_progressbar() override;

    // The bar the user sees; null when it could not be made or is gone.
    pb::HProgressBar *hhwnd() const { return hhwnd_; }

    // What was last set, whatever the bar made of it.
    int32_t value = 0;
    int32_t minvalue = 0;
    int32_t maxvalue = 0;
    uint16_t stepvalue = 0;

    void setrange(int32_t min, int32_t max);
    void setstep(uint16_t stepval);
    // The bar shows the position within its range; value keeps it as given.
    void setvalue(int32_t newvalue);
    // Advances by the step without bound; the bar wraps past its end.
    void stepit();

protected:
    // Sends the stored range and step to the bar.
    void initialize();
    // The bar follows the object when the window moves or sizes it.
    void applyGeometry() override;

private:
    QPointer<pb::HProgressBar> hhwnd_;
};
