#pragma once

#include <QString>

#include "platform/gdi/GdiTypes.h"

// Visual-style and colour service of the owner-drawn controls: what kind of
// system the program runs on, colours of the current visual style, and the
// colour arithmetic of the painters (lighten, darken, mix).
//
// Colours are red + 256 * green + 65536 * blue. A new component outside 0..255
// (two full channels mixed 70/30 give 256) is held at the nearest end of the
// range, so it never spills into the next channel.
class n_cst_theme
{
public:
    // Version codes.
    static constexpr int windowsxp = 0;
    static constexpr int windows2000 = 1;
    static constexpr int windowsnt = 2;
    static constexpr int windows95 = 3;
    static constexpr int windows98 = 4;
    static constexpr int windowsme = 5;
    static constexpr int windows31 = 6;
    static constexpr int windowselse = 7;
    static constexpr int windowsvista = 8;

    // What the environment reports about the operating system.
    struct Environment {
        bool ntFamily = true;
        int major = 10;
        int minor = 0;
    };

    n_cst_theme();

    qint32 of_getcolor(int ai_partid, int ai_stateid, int ai_propid);
    qint32 of_lightencolor(qint32 al_scale, qint32 al_color);
    qint32 of_lightencolor(double ad_factor, qint32 al_color);
    qint32 of_darkencolor(qint32 al_scale, qint32 al_color);
    qint32 of_darkencolorxp(qint32 al_color);
    qint32 of_midcolor(qint32 al_color1, qint32 al_color2);
    QString of_getcurrenttheme() const { return is_currentthemename; }
    bool of_isappthemed();
    int of_getwindowsversion() const { return ii_windowsversion; }
    void of_setwindowsversion();
    bool of_iswindowsxp() const { return ii_windowsversion == windowsxp; }
    bool of_iswindowsvista() const { return ii_windowsversion == windowsvista; }
    void of_setcurrenttheme();
    pb::HTHEME of_opentheme(const QString &as_classlist);
    void of_setwindowtheme(pb::HWND aul_handle, const QString &as_subappname, const QString &as_subidlist);

    // The version code for an environment (the decision table of of_setwindowsversion).
    static int versionCode(const Environment &env);
    // The environment that new instances read. This platform reports itself as
    // a current NT-family system (10.0), so it is neither XP nor Vista (a test
    // may put another in its place).
    static Environment environment();

    // Colour split and composition shared by the colour operations.
    struct Components {
        int red = 0;
        int green = 0;
        int blue = 0;
    };
    static Components split(qint32 color);
    static qint32 compose(int red, int green, int blue);

private:
    QString is_currentthemename;
    int ii_windowsversion = windowselse;
};
