#include "export/service/uo_dwr_progressbar.h"

#include <QProgressBar>

uo_dwr_progressbar::uo_dwr_progressbar(pb::Window *window, const QString &name, int x, int y, int width,
                                       int height)
    : pb::Control(window, name, new QWidget(window ? window->clientWidget() : nullptr))
{
    setBackColor(79741120);
    // The bar sits on the window beside this object (made on the window, so
    // it never shows as a window of its own) and belongs to this object.
    if (window)
        hhwnd_ = new pb::HProgressBar(window, name + QStringLiteral("_bar"));
    setGeometry(x, y, width, height);
    setVisible(false);
    initialize();
}

uo_dwr_progressbar::~uo_dwr_progressbar()
{
    delete hhwnd_.data();
}

void uo_dwr_progressbar::applyGeometry()
{
    pb::Control::applyGeometry();
    if (hhwnd_)
        hhwnd_->setGeometry(X(), Y(), Width(), Height());
}

void uo_dwr_progressbar::initialize()
{
    setrange(minvalue, maxvalue);
    setstep(stepvalue);
}

void uo_dwr_progressbar::setrange(int32_t min, int32_t max)
{
    minvalue = min;
    maxvalue = max;
    // The full 32-bit ends: cutting them to 16 bits would turn a range of
    // 0..70000 into 0..4464 and fill the bar long before the end. An empty
    // or reversed range leaves the bar as it was.
    if (hhwnd_)
        hhwnd_->SetRange(minvalue, maxvalue);
}

void uo_dwr_progressbar::setstep(uint16_t stepval)
{
    stepvalue = stepval;
    if (hhwnd_)
        hhwnd_->setStep(stepvalue);
}

void uo_dwr_progressbar::setvalue(int32_t newvalue)
{
    TriggerEvent(QStringLiteral("valuechanged"), {long(value), long(newvalue)});
    value = newvalue;
    if (hhwnd_)
        hhwnd_->SetPosition(value);
}

void uo_dwr_progressbar::stepit()
{
    const int32_t next = int32_t(int64_t(value) + stepvalue);
    TriggerEvent(QStringLiteral("valuechanged"), {long(value), long(next)});
    value = next;
    if (hhwnd_)
        hhwnd_->StepIt();
}
