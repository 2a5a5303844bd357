#pragma once
// The line protocol between the main process and the quick-bar child: one-word commands on the
// child's standard input, "LUMO_QUICK:" followed by a compact JSON object on its standard output.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumo::quickbar {

inline constexpr char kPrefix[] = "LUMO_QUICK:";
inline constexpr char kShow[] = "show";
inline constexpr char kHide[] = "hide";
inline constexpr char kExit[] = "exit";

inline constexpr char16_t kActionCopy[] = u"copy";
inline constexpr char16_t kActionTranslate[] = u"translate";
inline constexpr char16_t kActionPin[] = u"pin";
inline constexpr char16_t kActionOpenMain[] = u"open-main";

// Splits a byte stream into lines at LF, CRLF or CR, also when a CRLF pair arrives in two
// chunks. A line longer than kMaxLine is dropped whole, so a peer writing endless garbage cannot
// grow the buffer without bound.
class LineSplitter {
public:
    static constexpr qsizetype kMaxLine = 1 << 20;

    QList<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray m_pending;
    bool m_afterCr = false;
    bool m_overlong = false;
};

// The line as text when it is valid UTF-8, else nothing.
std::optional<QString> decodeLine(const QByteArray& line);

// One message of the child, as the main process understands it.
struct ChildMessage {
    enum class Kind { Ready, Hidden, Action };
    Kind kind = Kind::Ready;
    QString action;
    std::optional<QString> id;
};

// Nothing for a line without the prefix at its start, a payload that is not a JSON object, an
// object that is no message, and an action whose "id" is neither a string nor null.
std::optional<ChildMessage> parseChildLine(const QString& line);

// Complete lines (with the line feed) as the child writes them.
QByteArray readyLine();
QByteArray hiddenLine();
QByteArray actionLine(const QString& action, const std::optional<QString>& id);

} // namespace lumo::quickbar
