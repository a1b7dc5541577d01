// The guide as the program's help window shows it: the pages' tables keep
// their columns apart, as the guide's style sheet draws them.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

#include "mainwin/w_help.h"

namespace
{

// Every table of a document, nested ones included.
void forEachTable(QTextFrame *frame, const std::function<void(QTextTable *)> &act)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            act(table);
        forEachTable(child, act);
    }
}

// Where the text of a cell starts and ends across, as laid out.
std::pair<qreal, qreal> textSpan(QTextDocument &doc, const QTextTableCell &cell)
{
    qreal left = 1e9, right = -1e9;
    for (QTextBlock b = cell.firstCursorPosition().block();
         b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
        const QRectF at = doc.documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.naturalTextWidth() <= 0)
                continue;
            left = std::min(left, at.x() + line.x());
            right = std::max(right, at.x() + line.x() + line.naturalTextWidth());
        }
    }
    return {left, right};
}

TEST(HelpPages, TableColumnsStandApart)
{
    const QStringList pages = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
    ASSERT_FALSE(pages.isEmpty());
    int tables = 0;
    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        ASSERT_TRUE(w_help::showPage(QStringLiteral(":/help/") + page));
        w_help *help = w_help::instance();
        ASSERT_NE(help, nullptr);
        QApplication::processEvents();
        QTextDocument &doc = *help->browser()->document();
        forEachTable(doc.rootFrame(), [&](QTextTable *table) {
            ++tables;
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column + 1 < table->columns(); ++column) {
                    const auto [left, leftEnd] = textSpan(doc, table->cellAt(row, column));
                    const auto [right, rightEnd] = textSpan(doc, table->cellAt(row, column + 1));
                    if (leftEnd < left || rightEnd < right)
                        continue; // an empty cell
                    // Clearly apart: more than a narrow character's width.
                    EXPECT_GE(right - leftEnd, 12)
                        << "row " << row << ": \""
                        << table->cellAt(row, column).firstCursorPosition().block().text().toStdString()
                        << "\" touches \""
                        << table->cellAt(row, column + 1).firstCursorPosition().block().text().toStdString()
                        << '"';
                }
        });
        pb::Close(help);
    }
    EXPECT_GE(tables, 3);
}

} // namespace
