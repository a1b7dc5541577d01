// The property schema of the visual object kinds: one table per kind of the
// properties the engine, the drawing and the export read, with their types and
// the values they have when the source does not write them. Describe answers
// these defaults and the drawing resolves an object's look from the same table,
// so an object shows on screen what Describe says of it.
#include "platform/datawindow/DwModel.h"

#include <QHash>

namespace pb::dw
{

namespace
{

using T = DwPropType;

// The box of every kind but the line, which is placed by its two end points
// (x1, y1, x2, y2) and has no x, y, width or height of its own.
constexpr DwPropDef kBox[] = {
    {"x", T::Number, "0"},
    {"y", T::Number, "0"},
    {"width", T::Number, "0"},
    {"height", T::Number, "0"},
};

// State, shared by every kind. A background is transparent unless the
// object asks for one: an object that writes nothing paints nothing behind it.
constexpr DwPropDef kCommon[] = {
    {"visible", T::Flag, "1"},
    {"height.autosize", T::Flag, "no"},
    {"width.autosize", T::Flag, "no"},
    {"moveable", T::Flag, "0"},
    {"resizeable", T::Flag, "0"},
    {"slideleft", T::Text, "no"},
    {"slideup", T::Text, "no"},
    {"tag", T::Text, nullptr},
    {"pointer", T::Text, "Arrow!"},
    {"background.mode", T::Number, "1"},
    {"background.color", T::Color, "536870912"},
};

// Objects that show text: columns, computed fields, texts, buttons, group boxes.
// The font is the Chinese system's default face at nine points.
constexpr DwPropDef kTextual[] = {
    {"alignment", T::Number, "0"},
    {"border", T::Number, "0"},
    {"color", T::Color, "0"},
    {"font.face", T::Text, "宋体"},
    {"font.height", T::Number, "-9"},
    {"font.weight", T::Number, "400"},
    {"font.italic", T::Flag, "0"},
    {"font.underline", T::Flag, "0"},
    {"font.strikethrough", T::Flag, "0"},
    {"font.escapement", T::Number, "0"},
    {"font.orientation", T::Number, "0"},
    {"font.charset", T::Number, "0"},
    {"font.family", T::Number, "2"},
    {"font.pitch", T::Number, "2"},
    {"format", T::Text, nullptr},
    {"protect", T::Flag, "0"},
    {"tabsequence", T::Number, "0"},
    {"text", T::Text, nullptr},
};

constexpr DwPropDef kPen[] = {
    {"pen.width", T::Number, "1"},
    {"pen.style", T::Number, "0"},
    {"pen.color", T::Color, "0"},
};

constexpr DwPropDef kLine[] = {
    {"x1", T::Number, "0"},
    {"y1", T::Number, "0"},
    {"x2", T::Number, "0"},
    {"y2", T::Number, "0"},
};

// Closed shapes fill solid white unless told otherwise, as a shape drawn in the
// painter starts.
constexpr DwPropDef kBrush[] = {
    {"brush.hatch", T::Number, "6"},
    {"brush.color", T::Color, "16777215"},
};

constexpr DwPropDef kReport[] = {
    {"border", T::Number, "0"},
    {"dataobject", T::Text, nullptr},
};

// The rows a graph (or an OLE object) takes: 0 all, -1 the page, -2 the current
// row, n the group of level n.
constexpr DwPropDef kRange[] = {
    {"range", T::Number, "0"},
};

constexpr DwPropDef kGraph[] = {
    {"title", T::Text, nullptr},  {"category", T::Text, nullptr}, {"values", T::Text, nullptr},
    {"series", T::Text, nullptr}, {"border", T::Number, "0"},
};

constexpr DwPropDef kBitmap[] = {
    {"filename", T::Text, nullptr},
    {"border", T::Number, "0"},
};

struct Schema {
    QList<const DwPropDef *> list;
    QHash<QString, const DwPropDef *> byName;

    template <size_t N> void add(const DwPropDef (&defs)[N])
    {
        for (const DwPropDef &s : defs) {
            const QString key = QString::fromUtf8(s.name);
            if (byName.contains(key))
                continue;
            byName.insert(key, &s);
            list.append(&s);
        }
    }
};

Schema makeSchema(DwObjectKind kind)
{
    Schema s;
    if (kind != DwObjectKind::Line)
        s.add(kBox);
    s.add(kCommon);
    switch (kind) {
    case DwObjectKind::Column:
    case DwObjectKind::Compute:
    case DwObjectKind::Text:
    case DwObjectKind::Button:
    case DwObjectKind::GroupBox:
        s.add(kTextual);
        break;
    case DwObjectKind::Line:
        s.add(kLine);
        s.add(kPen);
        break;
    case DwObjectKind::Rectangle:
    case DwObjectKind::RoundRectangle:
    case DwObjectKind::Ellipse:
        s.add(kPen);
        s.add(kBrush);
        break;
    case DwObjectKind::Report:
        s.add(kReport);
        break;
    case DwObjectKind::Graph:
        s.add(kGraph);
        s.add(kRange);
        break;
    case DwObjectKind::Ole:
        s.add(kRange);
        break;
    case DwObjectKind::Bitmap:
        s.add(kBitmap);
        break;
    default:
        break;
    }
    return s;
}

const Schema &schemaOf(DwObjectKind kind)
{
    static const Schema schemas[] = {
        makeSchema(DwObjectKind(0)),  makeSchema(DwObjectKind(1)),  makeSchema(DwObjectKind(2)),
        makeSchema(DwObjectKind(3)),  makeSchema(DwObjectKind(4)),  makeSchema(DwObjectKind(5)),
        makeSchema(DwObjectKind(6)),  makeSchema(DwObjectKind(7)),  makeSchema(DwObjectKind(8)),
        makeSchema(DwObjectKind(9)),  makeSchema(DwObjectKind(10)), makeSchema(DwObjectKind(11)),
        makeSchema(DwObjectKind(12)), makeSchema(DwObjectKind(13)), makeSchema(DwObjectKind(14)),
        makeSchema(DwObjectKind(15)), makeSchema(DwObjectKind(16)),
    };
    static_assert(std::size(schemas) == size_t(DwObjectKind::Other) + 1);
    return schemas[size_t(kind)];
}

const char *const kKindNames[] = {
    "column", "compute", "text",   "line",     "rectangle", "roundrectangle", "ellipse",    "report",
    "graph",  "bitmap",  "button", "groupbox", "ole",       "tableblob",      "inkpicture", "animation"};
static_assert(std::size(kKindNames) == size_t(DwObjectKind::Other));

} // namespace

DwObjectKind objectKindOf(const QString &clause)
{
    static const QHash<QString, DwObjectKind> kinds = [] {
        QHash<QString, DwObjectKind> h;
        for (size_t k = 0; k < std::size(kKindNames); ++k)
            h.insert(QString::fromLatin1(kKindNames[k]), DwObjectKind(k));
        return h;
    }();
    return kinds.value(clause.toLower(), DwObjectKind::Other);
}

const DwPropDef *propertyDef(DwObjectKind kind, const QString &name)
{
    const auto &byName = schemaOf(kind).byName;
    auto it = byName.constFind(name);
    if (it == byName.constEnd())
        it = byName.constFind(name.toLower());
    return it == byName.constEnd() ? nullptr : it.value();
}

const QList<const DwPropDef *> &propertySchema(DwObjectKind kind)
{
    return schemaOf(kind).list;
}

bool readPropertyNumber(DwPropType type, const QString &text, qint64 *out)
{
    const QString t = text.trimmed();
    if (type == DwPropType::Flag) {
        if (t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            *out = 1;
            return true;
        }
        if (t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            *out = 0;
            return true;
        }
    }
    bool ok = false;
    qint64 v = t.toLongLong(&ok);
    if (!ok) {
        // Values computed by expressions may come back as "12.0".
        const double d = t.toDouble(&ok);
        if (!ok)
            return false;
        v = qint64(d);
    }
    *out = type == DwPropType::Flag ? (v != 0) : v;
    return true;
}

} // namespace pb::dw
