#pragma once

#include "platform/runtime/Window.h"

#include <QPointer>

namespace pb
{
class DataWindow;
}

// A window that is never opened: its two controls name the export's sort
// DataWindow objects, the long-keyed one and its text-keyed twin, so both
// belong to the program.
class v_ad2uri_rurizo : public pb::Window
{
    Q_OBJECT
public:
    v_ad2uri_rurizo();
    ~v_ad2uri_rurizo() override;

    QPointer<pb::DataWindow> dw_1;
    QPointer<pb::DataWindow> dw_2;
};
