/*
 * Classifies the operating system, reads visual-style data and does arithmetic on packed colours.
 * The colour operations that take a colour split it into channels, change each channel separately
 * and let compose clamp and pack the result. The constructor determines the version code first,
 * because reading the theme name and the later theming calls depend on it.
 */
#include "controls/paint/n_cst_theme.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "controls/paint/TestSeams.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Theme.h"

namespace
{

std::optional<n_cst_theme::Environment> &environmentOverride()
{
    // An empty optional means that environment() answers the default Environment.
    static std::optional<n_cst_theme::Environment> env;
    return env;
}

// The components are 16-bit in the colour operations.
int to16(double v)
{
    return int(qint16(qint32(std::trunc(v))));
}

} // namespace

n_cst_theme::n_cst_theme()
{
    of_setwindowsversion();
    if (of_getwindowsversion() == windowsxp)
        of_setcurrenttheme();
}

n_cst_theme::Components n_cst_theme::split(qint32 c)
{
    Components k;
    // Peels the channels off from the top, truncating each quotient. For 8421504, blue is 128
    // (128.5 cut), the remainder 32896 gives green 128, and 128 is left for red.
    k.blue = to16(c * (1.0 / 65536.0));
    k.green = to16((c - double(k.blue) * 65536.0) * (1.0 / 256.0));
    k.red = int(qint16(qint64(c) - qint64(k.green) * 256 - qint64(k.blue) * 65536));
    return k;
}

qint32 n_cst_theme::compose(int red, int green, int blue)
{
    return std::clamp(red, 0, 255) + 256 * std::clamp(green, 0, 255) + 65536 * std::clamp(blue, 0, 255);
}

qint32 n_cst_theme::of_getcolor(int ai_partid, int ai_stateid, int ai_propid)
{
    pb::COLORREF color = 0;
    pb::HTHEME h = of_opentheme(QStringLiteral("Window"));
    // The 0 for a theme that does not open is also the value of black, so a caller cannot tell the
    // two apart.
    if (h == 0)
        return 0;
    pb::GetThemeColor(h, ai_partid, ai_stateid, ai_propid, &color);
    pb::CloseThemeData(h);
    return qint32(color);
}

qint32 n_cst_theme::of_lightencolor(qint32 al_scale, qint32 al_color)
{
    Components k = split(al_color);
    // Moves a channel al_scale/255 of the way to 255, rounded: 100 at scale 90 gains 55 and
    // becomes 155.
    auto f = [&](int x) { return x + pb::MulDiv(255 - x, al_scale, 255); };
    return compose(f(k.red), f(k.green), f(k.blue));
}

qint32 n_cst_theme::of_lightencolor(double ad_factor, qint32 al_color)
{
    Components k = split(al_color);
    // Here the factor is a fraction, and the result is truncated: 100 at 0.9 gives 239.5, hence
    // 239. The type of the first argument alone selects this overload.
    auto f = [&](int x) { return int(std::trunc(ad_factor * (255 - x) + x)); };
    return compose(f(k.red), f(k.green), f(k.blue));
}

qint32 n_cst_theme::of_darkencolor(qint32 al_scale, qint32 al_color)
{
    Components k = split(al_color);
    // Scale 0 keeps the channel and 255 makes it black; 200 at scale 55 becomes 157.
    auto f = [&](int x) { return pb::MulDiv(x, 255 - al_scale, 255); };
    return compose(f(k.red), f(k.green), f(k.blue));
}

qint32 n_cst_theme::of_darkencolorxp(qint32 al_color)
{
    Components k = split(al_color);
    auto f = [](int x) { return pb::MulDiv(x, 7, 10); };
    return compose(f(k.red), f(k.green), f(k.blue));
}

qint32 n_cst_theme::of_midcolor(qint32 al_color1, qint32 al_color2)
{
    Components a = split(al_color1), b = split(al_color2);
    // The two shares are rounded separately, so two channels of 255 give 179 + 77 = 256, which
    // compose brings back to 255.
    auto f = [](int x1, int x2) { return pb::MulDiv(7, x1, 10) + pb::MulDiv(3, x2, 10); };
    return compose(f(a.red, b.red), f(a.green, b.green), f(a.blue, b.blue));
}

bool n_cst_theme::of_isappthemed()
{
    if (!of_iswindowsxp())
        return false;
    bool active = pb::IsThemeActive();
    bool themed = pb::IsAppThemed();
    return active && themed;
}

int n_cst_theme::versionCode(const Environment &env)
{
    int code = windowselse;
    // In the NT family, majors other than 5 and 6 share windowsnt, so 10.0 lands there, while 6.1
    // gives windowselse. Outside it only the minor number is looked at.
    if (env.ntFamily) {
        if (env.major == 5)
            code = env.minor == 0 ? windows2000 : env.minor == 1 ? windowsxp : windowselse;
        else if (env.major == 6)
            code = env.minor == 0 ? windowsvista : windowselse;
        else
            code = windowsnt;
    } else {
        switch (env.minor) {
        case 0:
        case 3:
            code = windows95;
            break;
        case 1:
            code = windows31;
            break;
        case 10:
            code = windows98;
            break;
        case 90:
            code = windowsme;
            break;
        default:
            break;
        }
    }
    return code;
}

n_cst_theme::Environment n_cst_theme::environment()
{
    return environmentOverride().value_or(Environment{});
}

void setThemeEnvironmentForTesting(const n_cst_theme::Environment *env)
{
    // Stores a copy, so the caller's struct need not outlive the call.
    if (env)
        environmentOverride() = *env;
    else
        environmentOverride().reset();
}

void n_cst_theme::of_setwindowsversion()
{
    ii_windowsversion = windowselse;
    ii_windowsversion = versionCode(environment());
}

void n_cst_theme::of_setcurrenttheme()
{
    // If the query fails, the name stays a run of 256 blanks, not an empty string.
    is_currentthemename = QString(256, u' ');
    QString buffer = is_currentthemename;
    if (pb::GetCurrentThemeName(&buffer, 100, nullptr, 0, nullptr, 0) == pb::S_OK)
        is_currentthemename = buffer.left(99);
}

pb::HTHEME n_cst_theme::of_opentheme(const QString &as_classlist)
{
    return pb::OpenThemeData(0, as_classlist);
}

void n_cst_theme::of_setwindowtheme(pb::HWND aul_handle, const QString &as_subappname,
                                    const QString &as_subidlist)
{
    if (!of_iswindowsxp())
        return;
    if (of_isappthemed())
        of_setcurrenttheme();
    pb::SetWindowTheme(aul_handle, as_subappname, as_subidlist);
}
