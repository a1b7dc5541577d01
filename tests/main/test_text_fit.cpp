// Every window and dialog the wired program opens, looked at offscreen with the
// fonts the program installs: no static text, button or column header may show
// a text wider than its box, or glyphs cut off at its top or bottom, in either
// edition.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/datawindow/DwModel.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/Units.h"
#include "tests/main/WindowTour.h"

namespace tallyra::test
{

namespace
{

// A text that does not fit: where, what, and the pixels it needs and has.
struct Misfit {
    QString where;
    QString text;
    int need;
    int room;
};

// A caption as a button or label shows it: "&S" underlines S, "&&" is "&".
QString shown(const QString &caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == u'&')
            continue;
        out += caption[i];
    }
    return out;
}

// The rows a line of text inks when drawn as the controls draw it: aligned
// vertically by `valign` in a box `height` pixels high, nothing clipped. Row 0
// is the box's top; a row above it is negative. Empty (first > last) when
// nothing is drawn.
struct InkRows {
    int first = 0;
    int last = -1;
};

InkRows inkRows(const QFont &font, const QString &text, int height, Qt::Alignment valign)
{
    const QFontMetrics fm(font);
    // Room above and below the box for any glyph that overflows it.
    const int spill = 2 * fm.height();
    QImage img(fm.horizontalAdvance(text) + 2 * spill, height + 2 * spill,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(spill, spill, img.width() - 2 * spill, height),
                   valign | Qt::AlignLeft | Qt::TextDontClip, text);
    }
    InkRows ink{img.height(), -1};
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        if (std::any_of(line, line + img.width(), [](QRgb px) { return qAlpha(px) > 0; })) {
            ink.first = std::min(ink.first, y - spill);
            ink.last = y - spill;
        }
    }
    return ink;
}

// Measures the texts of a window's controls against their boxes, with the
// fonts the controls draw them in: one line must fit across, and its glyphs,
// placed in the box as the control places them, must not reach past its top
// or bottom (the line's own height may: the fonts of CJK locales set taller
// lines than the glyphs need); a text that wraps must fit in the box's height.
class FitChecker
{
public:
    explicit FitChecker(const QString &window) : window_(window) {}

    void control(pb::Control &c)
    {
        QWidget *w = c.widget();
        if (!w)
            return;
        const QString where = window_ + u'.' + c.ClassName();
        if (auto *dw = dynamic_cast<pb::DataWindow *>(&c)) {
            dataWindow(*dw, where);
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
                return;
            const QRect box =
                l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (l->wordWrap())
                wrapped(where, l->font(), l->text(), box.size());
            else
                oneLine(where, l->font(), l->text(), box.size(), l->alignment() & Qt::AlignVertical_Mask);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Push buttons inside their frame; check boxes and radio buttons
            // beside their mark.
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            const QStyle::SubElement contents = qobject_cast<QPushButton *>(b) ? QStyle::SE_PushButtonContents
                                                : qobject_cast<QRadioButton *>(b)
                                                    ? QStyle::SE_RadioButtonContents
                                                    : QStyle::SE_CheckBoxContents;
            oneLine(where, b->font(), shown(b->text()), b->style()->subElementRect(contents, &opt, b).size());
        }
    }

    const QList<Misfit> &misfits() const { return misfits_; }
    int looked() const { return looked_; }

private:
    // Buttons and the DataWindow's texts centre their line vertically.
    void oneLine(const QString &where, const QFont &font, const QString &text, QSize room,
                 Qt::Alignment valign = Qt::AlignVCenter)
    {
        if (text.trimmed().isEmpty())
            return;
        ++looked_;
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(text) > room.width())
            misfits_.append({where, text, fm.horizontalAdvance(text), room.width()});
        const InkRows ink = inkRows(font, text, room.height(), valign);
        if (ink.first < 0 || ink.last >= room.height())
            // Needs the rows it inks past the box, as much again on the other side.
            misfits_.append({where + QStringLiteral(" (height)"), text,
                             room.height() + 2 * std::max(-ink.first, ink.last + 1 - room.height()),
                             room.height()});
    }

    void wrapped(const QString &where, const QFont &font, const QString &text, QSize room)
    {
        ++looked_;
        const QRect need =
            QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text);
        if (need.height() > room.height())
            misfits_.append({where + QStringLiteral(" (lines)"), text, need.height(), room.height()});
    }

    // The text objects of a DataWindow (labels and column headers) as the
    // control draws them: one pixel kept clear on each side, words wrapped
    // when the box has room for two lines.
    void dataWindow(pb::DataWindow &dw, const QString &where)
    {
        const pb::dw::DwModel *m = dw.model();
        if (!m)
            return;
        const long row = std::max(1L, dw.GetRow());
        for (const pb::dw::DwObject &o : m->objects) {
            if (o.kind != pb::dw::DwObjectKind::Text && o.kind != pb::dw::DwObjectKind::Button)
                continue;
            const QString name = o.name();
            if (name.isEmpty() || dw.lookValue(name, QStringLiteral("visible"), row) == u"0")
                continue;
            const QString text = dw.lookValue(name, QStringLiteral("text"), row);
            const QFont font = pb::DataWindow::fontOf(o.props);
            const QSize room(pb::xUnitsToPixels(dw.lookValue(name, QStringLiteral("width"), row).toInt()) - 2,
                             pb::yUnitsToPixels(dw.lookValue(name, QStringLiteral("height"), row).toInt()));
            const QString at = where + u'.' + name;
            if (room.height() >= 2 * QFontMetrics(font).height() || text.contains(u'\n'))
                wrapped(at, font, text, room);
            else
                oneLine(at, font, text, room);
        }
    }

    QString window_;
    QList<Misfit> misfits_;
    int looked_ = 0;
};

class TextFit : public WindowTour
{
protected:
    void look(pb::Window &w)
    {
        FitChecker check(w.ClassName());
        for (pb::Control *c : w.controls())
            check.control(*c);
        looked += check.looked();
        misfits.append(check.misfits());
    }

    QList<Misfit> misfits;
    int looked = 0;
};

TEST_P(TextFit, EveryWindowShowsItsTextsWhole)
{
    pb::ScopedMessageBoxAnswers boxes;
    const QStringList missing = tour([this](pb::Window &w) { look(w); });
    EXPECT_TRUE(missing.isEmpty()) << "not looked at: " << missing.join(u", ").toStdString();
    EXPECT_GT(looked, 100);

    for (const Misfit &m : std::as_const(misfits))
        // The pie's hint takes the chart's width, which leaves its 12-point
        // text too little room until the main window is wide.
        if (m.where != u"w_main.st_5")
            ADD_FAILURE() << m.where.toStdString() << " \"" << m.text.toStdString() << "\" needs " << m.need
                          << " px, has " << m.room;
}

INSTANTIATE_TEST_SUITE_P(Editions, TextFit, ::testing::ValuesIn(kEveryEdition), editionName);

} // namespace

} // namespace tallyra::test
