#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTimer>

#include <memory>

class QMimeData;
class QTextBlock;

namespace lumo {

// The note's body field. The text layout works a paragraph at a time and lays the whole
// paragraph out again on every keystroke, so a line of a megabyte froze the program for seconds
// per key. Here every paragraph holds at most kChunk characters: a longer line is held as several
// paragraphs joined by soft breaks, which exist only on screen (they read like a wrapped line).
// Each paragraph records in its block format what stood before it in the body: nothing (a soft
// break), the default line feed, or any other line break the text layout cannot hold inside a
// paragraph ("\r\n", "\r", U+2029), so body() gives back exactly the text that setBody() got.
// Typing, pasting, deleting and copying treat soft breaks as absent.
class NoteBodyEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Characters per paragraph at most; a few thousand lay out in well under a millisecond.
    static constexpr qsizetype kChunk = 2000;

    explicit NoteBodyEdit(QWidget* parent = nullptr);

    // Replaces the text (one undo step less: the history starts here).
    void setBody(const QString& body);
    // The text as the user wrote it: soft breaks left out, line breaks as they came.
    QString body() const;
    // The body's length in Unicode code points, kept up to date edit by edit.
    qsizetype codePoints() const;
    bool bodyEmpty() const;

    // Inserts text at the cursor as typed or pasted text, line breaks and long lines included.
    void insertBody(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    struct Totals;
    class BlockCount;

    void countChange(int position, int removed, int added);
    // Splits the paragraphs that edits made longer than twice a piece (text typed or pasted into
    // one piece again and again), as part of the edit's undo step.
    void splitLongParagraphs();
    // Removes the soft breaks right before (or after) the cursor, so that a key that deletes
    // works on the characters the user sees.
    void joinSoftBreaks(bool before);
    QString bodyBetween(int from, int to) const;

    std::shared_ptr<Totals> m_totals;
    QTimer m_split;
    QList<QTextCursor> m_toSplit; // a cursor in each paragraph to split; they follow the edits
};

} // namespace lumo
