#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/gdi/GdiTypes.h"

class QLabel;
class QWidget;

// The tooltip window of a control: tools are windows (with an id each) and a
// rectangle in the tool window's client pixels; while the pointer rests inside
// a tool's rectangle its tip text shows. Texts stay Unicode; what a tool is
// given is cut to a number of characters, never inside a character.
class n_cst_tooltip : public QObject
{
    Q_OBJECT
public:
    static constexpr int ttf_subclass = 16;
    static constexpr int ttf_absolute = 128;
    static constexpr int ttf_track = 32;
    static constexpr int tti_none = 0;
    static constexpr int tti_info = 1;
    static constexpr int tti_warning = 2;
    static constexpr int tti_error = 3;
    // How much of a tip a registration and a text change hand over.
    static constexpr int addTextLimit = 120;
    static constexpr int changeTextLimit = 255;

    n_cst_tooltip();
    ~n_cst_tooltip() override;

    // Registers the control as a tool covering its whole client area; answers
    // the new id (1, 2, ...) or -1 (with a message box) when it cannot.
    int of_addtool(QWidget *ado_object, const QString &as_tiptext, int ai_flags);
    // The same by window handle; a handle registered before answers its id again.
    int of_addtool(pb::HWND aul_handle, const QString &as_tiptext, int ai_flags);
    int of_removetool(QWidget *ado_object, int ai_toolid);
    void of_updatetiprect(QWidget *ado_object, qint32 al_uid, qint32 al_left, qint32 al_top, qint32 al_right,
                          qint32 al_bottom);
    void of_settiptext(QWidget *ado_object, qint32 al_uid, const QString &as_tiptext);
    void of_settiptext(pb::HWND aul_handle, qint32 al_uid, const QString &as_tiptext);
    // Tools watch their windows themselves; relaying is not needed and does nothing.
    void of_relaymsg(QWidget *ado_object);

    void of_setmaxwidth(qint32 al_maxwidth); // layout units
    qint32 of_getmaxwidth() const { return il_maxwidth; }
    void of_settipbkcolor(quint32 aul_color);
    void of_settiptextcolor(quint32 aul_color);
    void of_settiptitle(int ai_icon, const QString &as_title);
    // Places a tracking tip at screen pixels (x, y).
    void of_settipposition(int ai_x, int ai_y);
    void of_settrack(QWidget *ado_object, int ai_uid, bool ab_status);

    // The long parameter of a tip position: low 16 bits of x, then of y.
    static qint32 packTipPosition(int ai_x, int ai_y);
    // The first `count` characters of a text (a surrogate pair is one character).
    static QString firstCharacters(const QString &text, int count);

    // What the tooltip holds (inspection).
    struct Tool {
        pb::HWND hwnd = 0;
        qint32 uid = 0;
        QRect rect; // client pixels, right and bottom exclusive
        QString text;
    };
    const Tool *tool(pb::HWND hwnd, qint32 uid) const;
    // The text that would show with the pointer resting at `pos` (client pixels) of `window`.
    QString tipAt(QWidget *window, const QPoint &pos) const;
    qint32 lastTrackPosition() const { return il_trackposition; }
    QString title() const { return is_title; }
    QWidget *tipWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int addTool(QWidget *window, pb::HWND hwnd, const QRect &rect, const QString &text);
    Tool *findTool(pb::HWND hwnd, qint32 uid);
    void showTip(const QString &text, const QPoint &globalPos);

    qint32 toolid = 1;
    QList<pb::HWND> iul_handle; // position n-1 holds the window of tool n
    QList<Tool> tools_;
    QPointer<QLabel> hwndtt;
    qint32 il_maxwidth = 0;
    qint32 il_trackposition = 0;
    QString is_title;
};
