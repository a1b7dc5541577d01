/*
 * Builds a window with two DataWindow controls, binds each to a DataWindow object by its name, and
 * deletes both controls when the window goes.
 */
#include "export/field/v_ad2uri_rurizo.h"

#include "platform/datawindow/control/DataWindow.h"

v_ad2uri_rurizo::v_ad2uri_rurizo()
{
    Resize(2533, 1408);
    setTitle(QStringLiteral("Untitled"));
    setTitleBar(true);
    setControlMenu(true);
    setMinBox(true);
    setMaxBox(true);
    setResizable(true);
    setBackColor(67108864);
    // Created second-first, so the control list reads dw_2, dw_1.
    dw_2 = new pb::DataWindow(this, QStringLiteral("dw_2"));
    dw_2->setGeometry(105, 508, 686, 400);
    dw_2->setTabOrder(20);
    dw_2->setBorder(true);
    dw_2->SetDataObject(QStringLiteral("v_er2udo_rodova_duda_s"));
    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(105, 76, 686, 400);
    dw_1->setTabOrder(10);
    dw_1->setBorder(true);
    dw_1->SetDataObject(QStringLiteral("v_er2udo_rodova_duda"));
}

v_ad2uri_rurizo::~v_ad2uri_rurizo()
{
    // Both members are QPointers, so a control destroyed earlier reads as null here and its delete
    // does nothing.
    delete dw_2.data();
    delete dw_1.data();
}
