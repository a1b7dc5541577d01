#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/paint/point.h"

// One entry of the toolbar strip: a button, a separator or a hosted control.
// Items are values: copying one copies its outline too. Layout fields are
// pixels of the strip's client area and are rewritten by every layout pass.
struct toolbaritem {
    // Caption; the key of by-text operations and the click's report. A new record's
    // text is empty, not null: only a text a host sets to null counts as null.
    QString text = QStringLiteral("");
    QString tiptext;      // tooltip text
    QString image;        // picture file name, empty for separators and hosted controls
    bool enabled = false; // only enabled items can be hit
    bool visible = false; // host's show/hide switch
    bool displaytext = false;
    bool separator = false;
    bool toggle = false;
    qint32 width = 0; // kept for the record's shape; nothing uses them
    qint32 height = 0;
    qint32 x = 0;
    qint32 y = 0;
    QList<point> paintregion; // outline polygon
    bool mouseover = false;
    bool mousedown = false;
    qint32 backcolor1 = 0; // state background, -1 = none
    qint32 backcolor2 = 0;
    qint32 bordercolor = 0;
    qint32 separatorcolor = 0;
    qint32 imagesize = 0;
    qint32 imageindex = 0; // picture number, counted from 1
    bool objecttype = false;
    QPointer<QWidget> objectreference;
    bool hidden = false; // did not fit; offered by the chevron
    qint32 textwidth = 0;
    qint32 textheight = 0;
    qint32 position = 0; // 1 left group, 2 right group
};

// The mouse-leave request handed to TrackMouseEvent.
struct trackmouseevent {
    quint32 cbsize = 0;
    quint32 dwflags = 0;
    quint32 hwndtrack = 0;
    quint32 dwhovertime = 0;
};
