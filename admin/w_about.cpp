/*
 * Builds the about box: a picture strip on the left, texts and a link on the right, and a button
 * that closes the window. The welcome text comes from the strip's DataWindow object; verticalText
 * breaks it into lines, and layoutWelcome picks a font size for them and writes both back. The
 * DataWindow object must be set before that, since the text, font and height are read from it.
 */
#include "admin/w_about.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "platform/runtime/Run.h"
#include "platform/runtime/Units.h"

#include <algorithm>

namespace admin
{

namespace
{

const QString kTextFace = QStringLiteral("微软雅黑");
const qint64 kWindowText = 33554432;
const qint64 kButtonFace = 67108864;

pb::StaticText *aboutText(w_about *w, const char *name, const QString &text, int y, int height, int size = 10)
{
    auto *t = new pb::StaticText(w, QString::fromLatin1(name), text);
    t->setGeometry(731, y, 1536, height);
    t->setFont(kTextFace, size, 400);
    t->setTextColor(kWindowText);
    t->setBackColor(kButtonFace);
    t->label()->setWordWrap(true);
    t->setEnabled(false);
    return t;
}

} // namespace

// For "欢迎 使用ABC 2" the lines are 欢, 迎, an empty one, 使, 用, ABC, an empty one and 2.
QString w_about::verticalText(const QString &text)
{
    // Chinese reads top to bottom one character a line; a Latin word (or a
    // number) keeps its letters together on a line of its own; blanks make
    // one empty line.
    QStringList lines;
    QString word;
    bool gap = false;
    auto flushWord = [&] {
        if (!word.isEmpty())
            lines << word;
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            flushWord();
            // Blanks are only noted here and become an empty line when a further character
            // arrives, so a run of them gives one line, and blanks at either end give none.
            gap = !lines.isEmpty();
            continue;
        }
        if (gap) {
            lines << QString();
            gap = false;
        }
        // The CJK radicals start at 0x2E80; Latin letters, digits and ASCII punctuation lie below
        // and are gathered into a word, while full-width punctuation gets a line of its own.
        if (c.unicode() < 0x2E80) {
            word += c;
            continue;
        }
        flushWord();
        lines << QString(c);
    }
    flushWord();
    return lines.join(QLatin1Char('\n'));
}

void w_about::layoutWelcome()
{
    const QString name = QStringLiteral("f_company_t");
    const QString text = dw_1->Describe(name + QStringLiteral(".Text"));
    // Describe answers "!" for a property it cannot find; the strip is then left as it is.
    if (text.isEmpty() || text == u"!")
        return;
    const QString lines = verticalText(text);
    // The whole strip's width, less a margin, holds the widest line; the
    // face's size shrinks only when the Latin word would not fit even so.
    const int width = dw_1->Width() - 80;
    const int boxHeight = dw_1->Describe(name + QStringLiteral(".Height")).toInt();
    // A negative font height is a size in points, so "-26" gives 26; a positive or unreadable one
    // ends up at zero or below and is replaced by 26.
    int size = -dw_1->Describe(name + QStringLiteral(".Font.Height")).toInt();
    if (size <= 0)
        size = 26;
    QFont font(dw_1->Describe(name + QStringLiteral(".Font.Face")));
    // Tries sizes downwards until both the widest line and the height of all lines fit. 13 is the
    // last size measured; if that does not fit either, 12 is used unmeasured.
    for (; size > 12; --size) {
        font.setPointSize(size);
        const QFontMetrics fm(font);
        int widest = 0;
        for (const QString &l : lines.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(l));
        const int tall = fm.lineSpacing() * int(lines.count(QLatin1Char('\n')) + 1);
        if (pb::xPixelsToUnits(widest) + 20 <= width && pb::yPixelsToUnits(tall) <= boxHeight)
            break;
    }
    // Inside a Modify string a bare quote would end the value, so quotes and line breaks go in as
    // tilde escapes.
    QString escaped = lines;
    escaped.replace(QLatin1Char('\n'), QStringLiteral("~n"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("~'"));
    // A strip 663 units wide gives a width of 583, which with X at 40 leaves 40 units on either
    // side.
    dw_1->Modify(QStringLiteral("%1.Text='%2' %1.X='40' %1.Width='%3' %1.Alignment='2' %1.Font.Height='-%4'")
                     .arg(name, escaped)
                     .arg(width)
                     .arg(size));
}

QString w_about::makerSite()
{
    return QStringLiteral("https://www.quenmar.example/");
}

w_about::w_about()
{
    setResponseFrame(QStringLiteral("w_about"), QStringLiteral("关于"), kButtonFace);
    Resize(2331, 1616);

    // The picture strip with the vertical welcome text: the DataWindow d_about,
    // shown with one empty row so its detail band draws.
    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(0, 0, 663, 1544);
    dw_1->setHScrollBar(false);
    dw_1->setVScrollBar(false);
    dw_1->setBorder(false);
    if (dw_1->SetDataObject(QStringLiteral("d_about")) == 1)
        dw_1->InsertRow(0);
    layoutWelcome();
    dw_1->setTabOrder(10);

    st_1 = aboutText(this, "st_1", QStringLiteral("Quenmar店铺帐本软件    V 2.1"), 96, 88, 11);
    st_2 = aboutText(
        this, "st_2",
        QStringLiteral("       Quenmar店铺帐本软件 是一款便捷、高效、易用的淘宝店铺、实体店铺记账软件！"),
        232, 152);
    st_6 = aboutText(this, "st_6", QStringLiteral("       欢迎提出您的建议，我们会不断优化、改进"), 432, 152);

    // Not made with aboutText, which disables its text: a disabled label gets no mouse clicks, so
    // the link could not be followed.
    shl_1 = new pb::StaticText(this, QStringLiteral("shl_1"));
    shl_1->setGeometry(731, 632, 1536, 88);
    shl_1->setFont(kTextFace, 11, 400, false, true);
    shl_1->setBackColor(kButtonFace);
    shl_1->label()->setTextFormat(Qt::RichText);
    shl_1->label()->setText(QStringLiteral("<a href=\"%1\">访问 Quenmar 软件网站</a>").arg(makerSite()));
    shl_1->label()->setOpenExternalLinks(true);
    shl_1->label()->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    shl_1->label()->setCursor(Qt::PointingHandCursor);

    st_5 = aboutText(this, "st_5", QStringLiteral("QQ：Quenmar软件客服"), 784, 80);
    st_4 = aboutText(this, "st_4", QStringLiteral("微信：Quenmar软件"), 880, 80);
    st_3 = aboutText(this, "st_3", QStringLiteral("版权所有 © Quenmar软件  保留所有权利"), 976, 80);

    cb_1 = new pb::CommandButton(this, QStringLiteral("cb_1"), QStringLiteral("系统信息"));
    cb_1->setGeometry(1481, 1372, 366, 104);
    cb_1->setFont(QStringLiteral("宋体"), 10, 400);
    cb_1->setVisible(false);
    cb_1->setEvent(QStringLiteral("clicked"), [](const pb::EventArgs &) {
        pb::Run(QStringLiteral("msinfo32.exe"));
        return 0L;
    });

    cb_ok = new pb::CommandButton(this, QStringLiteral("cb_ok"), QStringLiteral("确定"));
    cb_ok->setGeometry(1893, 1372, 366, 104);
    cb_ok->setFont(QStringLiteral("宋体"), 10, 400);
    cb_ok->setTabOrder(20);
    cb_ok->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        pb::Close(this);
        return 0L;
    });
    // Neither button answers Enter.
    for (pb::CommandButton *b : {cb_1, cb_ok}) {
        // Qt lets Enter press an auto-default button in a dialog too, so both flags are cleared.
        b->button()->setAutoDefault(false);
        b->button()->setDefault(false);
    }
}

} // namespace admin
