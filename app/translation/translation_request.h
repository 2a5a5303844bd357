#pragma once
// The request of a translation window: "request.json" in a new "lumo-translation-" directory of
// the system's temporary directory, written by the main process and consumed by the child.

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumo {

class ClipStore;

struct TranslationRequest {
    QString database;            // path of the open database
    QString id;                  // the clip to translate
    QString source;              // plug-in id of the requesting module
    std::optional<QString> text; // text recognised from a screenshot; none for a stored clip

    friend bool operator==(const TranslationRequest&, const TranslationRequest&) = default;
};

inline constexpr char16_t kClipboardSource[] = u"app.lumo.clipboard";
inline constexpr char16_t kScreenshotSource[] = u"app.lumo.screenshot";

// The request's compact JSON text, members in order ("text" is null for a stored clip).
QByteArray translationRequestJson(const TranslationRequest& request);
// Parses and checks the JSON text; FormatError when it is not a valid request.
TranslationRequest parseTranslationRequest(const QByteArray& json);

// Writes the request into a new directory readable by the user only and returns the file's path.
// Throws FileSystemError; nothing is left behind then.
QString writeTranslationRequest(const TranslationRequest& request);
// Reads and deletes the request file, then removes its emptied "lumo-translation-" directory.
// Only "request.json", a regular file of bounded size directly in a "lumo-translation-" directory
// of the system's temporary directory, is read; any other path is refused with FileSystemError
// and left alone. A request file of that kind is consumed also when its content is not valid
// (FormatError).
TranslationRequest readTranslationRequest(const QString& path);
// The request's database must be an existing SQLite file: a missing one means the content is
// gone (FormatError "翻译内容已过期或被删除"); an empty file or any other file is refused
// (FileSystemError) before the store could make a new database of it.
void checkTranslationDatabase(const QString& path);

// Writes the request for the clip id of store and starts the program detached as a translation
// window ("--translation-window", the request's path); returns once it is started. executable
// replaces this program (tests). Throws when the request cannot be written or the process cannot
// start; the request is removed then.
void openTranslationForContent(const QString& id, const QString& source, const ClipStore& store,
                               std::optional<QString> recognizedText,
                               const QString& executable = {});

} // namespace lumo
