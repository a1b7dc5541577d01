// Fonts and text: CreateFontIndirect, DrawTextW, TextOutW, GetTextExtentPoint32W.

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QTextBoundaryFinder>

#include <cmath>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"

namespace pb
{

using namespace gdi_detail;

namespace
{

struct Substitute {
    const char *face; // lower case
    std::initializer_list<const char *> candidates;
};

// Windows faces the program names, and installed families that stand in for them.
//
// The windows are laid out for 微软雅黑, and its stand-in decides whether their
// texts fit. Every Chinese face sets a character in one em, so what differs is
// Latin, figures and the line: WenQuanYi Micro Hei (a Hei face drawn for the
// same use) keeps figures and Latin within a few per cent of it and needs 1.17 em
// a line, a little less than its 1.32 em, where Noto Sans CJK needs 1.45 em and
// overflows boxes drawn for one line of 微软雅黑. Likewise 宋体 sets Latin and
// figures in half an em on a line of one em: AR PL UMing (a Ming face like it)
// does the same on 1.05 em, Noto Serif CJK needs 1.44 em and proportional Latin.
const Substitute substitutes[] = {
    {"微软雅黑", {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"}},
    {"microsoft yahei", {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"}},
    {"黑体", {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "DejaVu Sans"}},
    {"simhei", {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "DejaVu Sans"}},
    {"宋体", {"AR PL UMing CN", "Noto Serif CJK SC", "Noto Sans CJK SC", "DejaVu Serif"}},
    {"新宋体", {"AR PL UMing CN", "Noto Serif CJK SC", "Noto Sans CJK SC", "DejaVu Serif"}},
    {"simsun", {"AR PL UMing CN", "Noto Serif CJK SC", "Noto Sans CJK SC", "DejaVu Serif"}},
    {"nsimsun", {"AR PL UMing CN", "Noto Serif CJK SC", "Noto Sans CJK SC", "DejaVu Serif"}},
    {"楷体", {"Noto Serif CJK SC", "AR PL UKai CN", "DejaVu Serif"}},
    {"tahoma", {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC"}},
    {"arial", {"Liberation Sans", "DejaVu Sans", "Noto Sans CJK SC"}},
    {"ms sans serif", {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC"}},
    {"microsoft sans serif", {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC"}},
    {"segoe ui", {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC"}},
    {"verdana", {"DejaVu Sans", "Liberation Sans"}},
    {"system", {"DejaVu Sans", "Liberation Sans"}},
    {"times new roman", {"Liberation Serif", "DejaVu Serif"}},
    {"courier new", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"courier", {"Liberation Mono", "DejaVu Sans Mono"}},
};

// Asked by name rather than looked for in the list of families: the list gives a
// family under the name of the user's language (WenQuanYi Micro Hei is listed as
// 文泉驿微米黑 under zh_CN), and the face would then pass to the next candidate.
// hasFamily knows the other names only once the font database has been read.
QString firstInstalled(std::initializer_list<const char *> candidates)
{
    QFontDatabase::families();
    for (const char *c : candidates) {
        QString name = QString::fromUtf8(c);
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    return QString::fromUtf8(*candidates.begin());
}

QString chineseFallback()
{
    static const QString f = firstInstalled({"Noto Sans CJK SC", "WenQuanYi Micro Hei", "DejaVu Sans"});
    return f;
}

// Pixel size for a LOGFONT height: negative is the character (em) height,
// positive the cell height (ascent + descent).
int pixelSizeFor(const QFont &base, qint32 lfHeight)
{
    if (lfHeight < 0)
        return std::max(1, -lfHeight);
    if (lfHeight == 0)
        return 13;
    QFont probe = base;
    probe.setPixelSize(100);
    QFontMetrics fm(probe);
    int cell = std::max(1, fm.height());
    return std::max(1, int(std::lround(lfHeight * 100.0 / cell)));
}

} // namespace

QString substituteFace(const QString &face)
{
    static QHash<QString, QString> cache;
    QString key = face.trimmed().toLower();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QString result = face.trimmed();
    for (const Substitute &s : substitutes) {
        if (key == QString::fromUtf8(s.face)) {
            result = firstInstalled(s.candidates);
            break;
        }
    }
    if (result.isEmpty())
        result = firstInstalled({"DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC"});
    cache.insert(key, result);
    return result;
}

void registerFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const Substitute &s : substitutes) {
        QString face = QString::fromUtf8(s.face);
        QStringList subs{substituteFace(face)};
        if (subs.first() != chineseFallback())
            subs << chineseFallback();
        QFont::insertSubstitutions(face, subs);
    }
}

HFONT CreateFontIndirectW(const LOGFONTW &lf)
{
    registerFontSubstitutes();
    auto f = std::make_unique<FontObject>();
    f->logfont = lf;
    f->logfont.lfFaceName = lf.lfFaceName.left(LF_FACESIZE - 1);
    QString family = substituteFace(f->logfont.lfFaceName);
    QFont font(family);
    QStringList families{family};
    if (family != chineseFallback())
        families << chineseFallback();
    font.setFamilies(families);
    font.setPixelSize(pixelSizeFor(font, lf.lfHeight));
    int weight = lf.lfWeight <= 0 ? 400 : std::clamp(int(lf.lfWeight), 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == 3) // NONANTIALIASED_QUALITY
        font.setStyleStrategy(QFont::NoAntialias);
    f->font = font;
    return add(std::move(f));
}

HFONT CreateFontIndirectA(const LOGFONTA &a)
{
    LOGFONTW w;
    w.lfHeight = a.lfHeight;
    w.lfWidth = a.lfWidth;
    w.lfEscapement = a.lfEscapement;
    w.lfOrientation = a.lfOrientation;
    w.lfWeight = a.lfWeight;
    w.lfItalic = a.lfItalic;
    w.lfUnderline = a.lfUnderline;
    w.lfStrikeOut = a.lfStrikeOut;
    w.lfCharSet = a.lfCharSet;
    w.lfOutPrecision = a.lfOutPrecision;
    w.lfClipPrecision = a.lfClipPrecision;
    w.lfQuality = a.lfQuality;
    w.lfPitchAndFamily = a.lfPitchAndFamily;
    w.lfFaceName = QString::fromLocal8Bit(a.lfFaceName, int(qstrnlen(a.lfFaceName, LF_FACESIZE)));
    return CreateFontIndirectW(w);
}

namespace
{

struct TextState {
    QFont font;
    int escapement = 0;
};

TextState textStateOf(DCObject *dc)
{
    TextState s;
    auto *f = findAs<FontObject>(dc->font, Kind::Font);
    if (f) {
        s.font = f->font;
        s.escapement = f->logfont.lfEscapement;
    }
    return s;
}

// Removes the '&' prefix marks ("&&" stays one '&').
QString stripPrefix(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size())
                out += s[++i];
            continue;
        }
        out += s[i];
    }
    return out;
}

// Breaks one paragraph into lines no wider than `width` at the text's break
// opportunities (spaces, and between Chinese characters). A word wider than
// the width stays whole on its own line.
QString rtrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

QStringList wrapParagraph(const QString &para, const QFontMetrics &fm, int width)
{
    if (para.isEmpty())
        return {QString()};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, para);
    QList<qsizetype> breaks;
    for (qsizetype p = finder.toNextBoundary(); p != -1; p = finder.toNextBoundary())
        breaks << p;
    if (breaks.isEmpty() || breaks.back() != para.size())
        breaks << para.size();
    QStringList lines;
    qsizetype start = 0;
    qsizetype lastFit = -1;
    for (qsizetype b : breaks) {
        QString seg = rtrimmed(para.mid(start, b - start));
        if (fm.horizontalAdvance(seg) <= width) {
            lastFit = b;
            continue;
        }
        if (lastFit > start) {
            lines << rtrimmed(para.mid(start, lastFit - start));
            start = lastFit;
            seg = rtrimmed(para.mid(start, b - start));
            if (fm.horizontalAdvance(seg) <= width) {
                lastFit = b;
                continue;
            }
        }
        lines << seg; // one word wider than the line stays whole
        start = b;
        lastFit = -1;
    }
    if (start < para.size())
        lines << rtrimmed(para.mid(start));
    return lines;
}

QStringList layoutLines(const QString &text, quint32 format, const QFontMetrics &fm, int width)
{
    if (format & DT_SINGLELINE) {
        QString one = text;
        one.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
        return {one};
    }
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList paras = normalised.split(u'\n');
    if (!(format & DT_WORDBREAK))
        return paras;
    QStringList lines;
    for (const QString &p : paras)
        lines << wrapParagraph(p, fm, width);
    return lines;
}

} // namespace

int DrawTextW(HDC hdc, const QString &fullText, int count, RECT *rc, quint32 format)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !rc)
        return 0;
    QString text = count < 0 ? fullText : fullText.left(count);
    if (!(format & DT_NOPREFIX))
        text = stripPrefix(text);
    if (format & DT_EXPANDTABS)
        text.replace(u'\t', QLatin1String("        "));
    TextState ts = textStateOf(dc);
    QFontMetrics fm(ts.font, dc->painter->device());
    const int lineHeight = fm.height();
    const int width = rc->right - rc->left;
    QStringList lines = layoutLines(text, format, fm, width);

    const bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS);
    if (ellipsis && !(format & DT_CALCRECT)) {
        for (QString &line : lines)
            if (fm.horizontalAdvance(line) > width)
                line = fm.elidedText(line, Qt::ElideRight, std::max(0, width));
    }
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int textHeight = lineHeight * int(lines.size());

    if (format & DT_CALCRECT) {
        if (ellipsis && (format & DT_SINGLELINE))
            widest = std::min(widest, std::max(0, width));
        rc->right = rc->left + widest;
        rc->bottom = rc->top + textHeight;
        return textHeight;
    }

    int y = rc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rc->top + (rc->bottom - rc->top - textHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rc->bottom - textHeight;
    }

    QPainter *p = dc->painter;
    p->save();
    applyClip(dc);
    if (!(format & DT_NOCLIP)) {
        QRect box(QPoint(rc->left, rc->top), QPoint(rc->right - 1, rc->bottom - 1));
        if (box.isEmpty()) {
            p->restore();
            return textHeight;
        }
        if (dc->clip)
            p->setClipRegion(*dc->clip & QRegion(box));
        else
            p->setClipRect(box);
    }
    p->setFont(ts.font);
    p->setPen(color(dc->textColor));
    for (const QString &line : lines) {
        int lw = fm.horizontalAdvance(line);
        int x = rc->left;
        if (format & DT_CENTER)
            x = rc->left + (width - lw) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - lw;
        p->save();
        p->translate(x, y);
        if (ts.escapement != 0)
            p->rotate(-ts.escapement / 10.0);
        if (dc->bkMode == OPAQUE)
            p->fillRect(QRect(0, 0, lw, lineHeight), color(dc->bkColor));
        p->drawText(QPoint(0, fm.ascent()), line);
        p->restore();
        y += lineHeight;
    }
    p->restore();
    return textHeight;
}

bool TextOutW(HDC hdc, int x, int y, const QString &text, int count)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    QString s = count < 0 ? text : text.left(count);
    TextState ts = textStateOf(dc);
    QFontMetrics fm(ts.font, dc->painter->device());
    QPainter *p = dc->painter;
    p->save();
    applyClip(dc);
    p->setFont(ts.font);
    p->setPen(color(dc->textColor));
    p->translate(x, y);
    if (ts.escapement != 0)
        p->rotate(-ts.escapement / 10.0);
    if (dc->bkMode == OPAQUE)
        p->fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), color(dc->bkColor));
    p->drawText(QPoint(0, fm.ascent()), s);
    p->restore();
    return true;
}

bool GetTextExtentPoint32W(HDC hdc, const QString &text, int count, SIZE *size)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !size)
        return false;
    QString s = count < 0 ? text : text.left(count);
    TextState ts = textStateOf(dc);
    QFontMetrics fm(ts.font, dc->painter->device());
    size->cx = fm.horizontalAdvance(s);
    size->cy = fm.height();
    return true;
}

} // namespace pb
