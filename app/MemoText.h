// The pages' log memos take the log's text as it comes: each line carries
// its own line break, so nothing is added between pieces.
#pragma once

class QPlainTextEdit;
class QString;

// Appends the text at the end of the memo and scrolls to it.
void AppendMemoText(QPlainTextEdit* memo, const QString& text);
