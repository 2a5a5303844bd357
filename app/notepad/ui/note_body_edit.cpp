#include "app/notepad/ui/note_body_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// The block format property that holds what stood in the body before the paragraph; absent means
// a line feed, the empty string a soft break.
constexpr int kBreakBefore = QTextFormat::UserProperty + 0x4e42;
// A piece may end early at a space found this far back, so that soft breaks fall between words.
constexpr qsizetype kSpaceLookBack = 200;

QString breakBefore(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(kBreakBefore) ? format.stringProperty(kBreakBefore) : u"\n"_s;
}

bool softBreakBefore(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(kBreakBefore) && format.stringProperty(kBreakBefore).isEmpty();
}

QTextBlockFormat breakFormat(const QString& lineBreak) {
    QTextBlockFormat format;
    if (lineBreak != u"\n"_s) {
        format.setProperty(kBreakBefore, lineBreak);
    }
    return format;
}

// The length of the line break at text[i] that a paragraph cannot hold, or 0: the text layout
// turns each of these into a paragraph of its own.
qsizetype lineBreakAt(const QString& text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c == u'\r') {
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    }
    return c == u'\n' || c == QChar::ParagraphSeparator || c == 0xfdd0 || c == 0xfdd1 ? 1 : 0;
}

// Where the first piece of a line longer than a paragraph may hold ends: after a space near the
// limit, else at the limit but never inside a surrogate pair or before a combining mark.
qsizetype pieceEnd(QStringView line) {
    if (line.size() <= NoteBodyEdit::kChunk) {
        return line.size();
    }
    for (qsizetype end = NoteBodyEdit::kChunk; end > NoteBodyEdit::kChunk - kSpaceLookBack; --end) {
        if (line[end - 1].isSpace()) {
            return end;
        }
    }
    qsizetype end = NoteBodyEdit::kChunk;
    while (end > 1 && (line[end].isLowSurrogate() || line[end].isMark())) {
        --end;
    }
    return end;
}

void insertLine(QTextCursor& cursor, QStringView line) {
    bool first = true;
    while (!line.isEmpty() || first) {
        if (!first) {
            cursor.insertBlock(breakFormat(QString()));
        }
        first = false;
        const qsizetype end = pieceEnd(line);
        if (end > 0) {
            cursor.insertText(line.first(end).toString());
        }
        line = line.sliced(end);
    }
}

// Inserts text at the cursor: its line breaks as paragraphs that remember them, its long lines
// in pieces joined by soft breaks.
void insertPieces(QTextCursor& cursor, const QString& text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = lineBreakAt(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        insertLine(cursor, QStringView(text).sliced(start, i - start));
        cursor.insertBlock(breakFormat(text.mid(i, length)));
        i += length;
        start = i;
    }
    insertLine(cursor, QStringView(text).sliced(start));
}

qsizetype surrogatePairs(const QString& text) {
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
            ++pairs;
        }
    }
    return pairs;
}

} // namespace

// What the paragraphs add to the body's length beyond one character each: the line break's
// length minus one, and minus one for every surrogate pair. Kept per paragraph where it is not
// zero, and summed as paragraphs come and go.
struct NoteBodyEdit::Totals {
    qsizetype extra = 0;
};

class NoteBodyEdit::BlockCount : public QTextBlockUserData {
public:
    BlockCount(std::shared_ptr<Totals> totals, qsizetype extra)
        : m_totals(std::move(totals))
        , m_extra(extra) {
        m_totals->extra += m_extra;
    }
    ~BlockCount() override { m_totals->extra -= m_extra; }

    void set(qsizetype extra) {
        m_totals->extra += extra - m_extra;
        m_extra = extra;
    }

private:
    std::shared_ptr<Totals> m_totals;
    qsizetype m_extra;
};

NoteBodyEdit::NoteBodyEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_totals(std::make_shared<Totals>()) {
    connect(document(), &QTextDocument::contentsChange, this, &NoteBodyEdit::countChange);
    m_split.setSingleShot(true);
    m_split.setInterval(0);
    connect(&m_split, &QTimer::timeout, this, &NoteBodyEdit::splitLongParagraphs);
}

void NoteBodyEdit::splitLongParagraphs() {
    const QList<QTextCursor> cursors = std::exchange(m_toSplit, {});
    QTextCursor cursor(document());
    cursor.joinPreviousEditBlock();
    for (const QTextCursor& at : cursors) {
        QTextBlock block = at.block();
        while (block.isValid() && block.length() - 1 > kChunk) {
            const qsizetype end = pieceEnd(block.text());
            cursor.setPosition(block.position() + int(end));
            cursor.insertBlock(breakFormat(QString()));
            block = cursor.block();
        }
    }
    cursor.endEditBlock();
}

void NoteBodyEdit::countChange(int position, int, int added) {
    QTextDocument* doc = document();
    const QTextBlock first = doc->begin();
    const QTextBlock last = doc->findBlock(position + added);
    for (QTextBlock block = doc->findBlock(position); block.isValid(); block = block.next()) {
        const qsizetype extra =
            (block == first ? 0 : breakBefore(block).size() - 1) - surrogatePairs(block.text());
        if (block.length() - 1 > 2 * kChunk) {
            m_toSplit.append(QTextCursor(block));
            m_split.start();
        }
        auto* count = static_cast<BlockCount*>(block.userData());
        if (extra == 0) {
            if (count) {
                block.setUserData(nullptr);
            }
        } else if (count) {
            count->set(extra);
        } else {
            block.setUserData(new BlockCount(m_totals, extra));
        }
        if (block == last) {
            break;
        }
    }
}

void NoteBodyEdit::setBody(const QString& body) {
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    insertPieces(cursor, body);
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));
}

QString NoteBodyEdit::body() const {
    const QTextDocument* doc = document();
    return bodyBetween(0, doc->characterCount() - 1);
}

QString NoteBodyEdit::bodyBetween(int from, int to) const {
    const QTextDocument* doc = document();
    QString text;
    text.reserve(to - from);
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        if (start > from && block != doc->begin()) {
            text += breakBefore(block);
        }
        const int end = start + block.length() - 1;
        const int left = qMax(from, start);
        const int right = qMin(to, end);
        if (right > left) {
            text += QStringView(block.text()).sliced(left - start, right - left);
        }
    }
    return text;
}

qsizetype NoteBodyEdit::codePoints() const {
    return document()->characterCount() - 1 + m_totals->extra;
}

bool NoteBodyEdit::bodyEmpty() const {
    return codePoints() == 0;
}

void NoteBodyEdit::insertBody(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertPieces(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void NoteBodyEdit::joinSoftBreaks(bool before) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (before) {
        while (cursor.atBlockStart() && softBreakBefore(cursor.block())) {
            cursor.deletePreviousChar();
        }
    } else {
        while (cursor.atBlockEnd() && cursor.block().next().isValid() &&
               softBreakBefore(cursor.block().next())) {
            cursor.deleteChar();
        }
    }
    cursor.endEditBlock();
}

void NoteBodyEdit::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A line break typed inside a piece of a long line is a line feed, not a copy of the piece's
    // soft break (a new paragraph would take over the current one's format).
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        insertBody(u"\n"_s);
        return;
    }
    QTextCursor cursor = textCursor();
    const bool atSoftStart = cursor.atBlockStart() && softBreakBefore(cursor.block());
    const bool atSoftEnd = cursor.atBlockEnd() && cursor.block().next().isValid() &&
                           softBreakBefore(cursor.block().next());
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!cursor.hasSelection() && (event->key() == Qt::Key_Backspace ? atSoftStart
                                   : event->key() == Qt::Key_Delete  ? atSoftEnd
                                                                     : false)) {
        if (modifiers == Qt::NoModifier) {
            // One undo step: the soft break goes with the character.
            cursor.beginEditBlock();
            if (event->key() == Qt::Key_Backspace) {
                while (cursor.atBlockStart() && softBreakBefore(cursor.block())) {
                    cursor.deletePreviousChar();
                }
                if (!cursor.atStart()) {
                    cursor.deletePreviousChar();
                }
            } else {
                while (cursor.atBlockEnd() && cursor.block().next().isValid() &&
                       softBreakBefore(cursor.block().next())) {
                    cursor.deleteChar();
                }
                if (!cursor.atEnd()) {
                    cursor.deleteChar();
                }
            }
            cursor.endEditBlock();
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        joinSoftBreaks(event->key() == Qt::Key_Backspace);
    }
    // The arrows step over a soft break as over nothing.
    const bool plainArrow = (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (plainArrow && ((event->key() == Qt::Key_Left && atSoftStart) ||
                       (event->key() == Qt::Key_Right && atSoftEnd))) {
        const QTextCursor::MoveMode mode =
            modifiers & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        cursor.setPosition(cursor.position() + (event->key() == Qt::Key_Left ? -1 : 1), mode);
        setTextCursor(cursor);
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* NoteBodyEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* mime = new QMimeData;
    mime->setText(bodyBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}

bool NoteBodyEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void NoteBodyEdit::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) {
        insertBody(source->text());
    }
}

} // namespace lumo
