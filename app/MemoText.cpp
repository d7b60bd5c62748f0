/*
 * Writes through a cursor of its own at the document's end, then moves the scroll bar to its
 * maximum.
 */
#include "MemoText.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

void AppendMemoText(QPlainTextEdit* memo, const QString& text) {
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}
