#pragma once

// Where the words of a message box stand on the screen: the program's own box,
// shown as the program shows it, with its text laid out over the lines of
// its text label as the label lays them out.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/TestSeams.h"
#include "tests/support/Wait.h"

namespace tallyra::test
{

// While alive, every message box is recorded and shown as the real one is,
// then closed as Escape closes it; each time with where the text `part`
// stands in its text label.
class MessageBoxesOnScreen
{
public:
    struct Shown {
        pb::MessageBoxRequest request;
        bool found = false;  // the label shows the part, as plain text
        bool inside = false; // ...all of it on its lines, none past the label's edge
        int right = 0;       // where it ends, in pixels from the label's left edge
        int width = 0;       // the width of the label's lines
    };

    explicit MessageBoxesOnScreen(QString part) : part_(std::move(part)), previous_(pb::messageBoxHandler())
    {
        self_ = [this](const pb::MessageBoxRequest &r) {
            Shown shown{r};
            QTimer::singleShot(0, [this, &shown] { measure(shown); });
            // The real box, with this handler back in place after it.
            pb::setMessageBoxHandler(nullptr);
            int answer = 0;
            {
                Deadline bound("the message box to be measured and closed");
                answer = pb::MessageBox(r.title, r.text, r.icon, r.buttons, r.defaultButton);
            }
            pb::setMessageBoxHandler(self_);
            shown_.append(shown);
            return answer;
        };
        pb::setMessageBoxHandler(self_);
    }
    ~MessageBoxesOnScreen() { pb::setMessageBoxHandler(std::move(previous_)); }
    MessageBoxesOnScreen(const MessageBoxesOnScreen &) = delete;
    MessageBoxesOnScreen &operator=(const MessageBoxesOnScreen &) = delete;

    const QList<Shown> &shown() const { return shown_; }

private:
    void measure(Shown &shown) const
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            const QString text = label->text();
            const qsizetype at = text.indexOf(part_);
            const auto right = at >= 0 ? rightOf(*label, int(at + part_.size())) : std::nullopt;
            shown.found = right && !Qt::mightBeRichText(text) && label->isVisible();
            shown.width = label->contentsRect().width();
            if (shown.found) {
                shown.right = int(std::ceil(*right));
                shown.inside = shown.right <= shown.width && box->rect().contains(label->geometry());
            }
        }
        box->reject();
    }

    // Where the character before `end` of the label's text ends, from the
    // label's left edge, on the lines the label shows: those of its text's
    // document (a message box's text can be selected, so the label keeps
    // one); nullopt for a label without.
    static std::optional<qreal> rightOf(const QLabel &label, int end)
    {
        QTextDocument *document = label.findChild<QTextDocument *>();
        if (!document)
            return std::nullopt;
        // The label lays its document out at its own width as it paints it
        // (measuring its size lays it out at other widths in between).
        const_cast<QLabel &>(label).grab();
        const QTextBlock block = document->findBlock(end - 1);
        const QTextLayout *layout = block.layout();
        const int inBlock = end - block.position();
        return layout->position().x() + layout->lineForTextPosition(inBlock - 1).cursorToX(inBlock);
    }

    QString part_;
    pb::MessageBoxHandler previous_;
    pb::MessageBoxHandler self_;
    QList<Shown> shown_;
};

} // namespace tallyra::test
