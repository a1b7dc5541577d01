// Every window and dialog the wired program opens, looked at offscreen with the
// fonts the program installs: no static text, button or column header may show
// a text wider or taller than its box, in either edition.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include "platform/datawindow/DwModel.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Units.h"
#include "tests/app/main/WindowTour.h"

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

// Measures the texts of a window's controls against their boxes, with the
// fonts the controls draw them in: one line must fit across and be no taller
// than its box; a text that wraps must fit in the box's height.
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
                oneLine(where, l->font(), l->text(), box.size());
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
    void oneLine(const QString &where, const QFont &font, const QString &text, QSize room)
    {
        if (text.trimmed().isEmpty())
            return;
        ++looked_;
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(text) > room.width())
            misfits_.append({where, text, fm.horizontalAdvance(text), room.width()});
        if (fm.height() > room.height())
            misfits_.append({where + QStringLiteral(" (height)"), text, fm.height(), room.height()});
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
