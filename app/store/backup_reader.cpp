#include "app/store/backup_reader.h"

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/store/clip_rows.h"
#include "app/store/text_kind.h"

#include <QString>

#include <limits>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace lumo::backup {
namespace {

constexpr char16_t kNotABackup[] = u"不是支持的 Lumo / lumoC / Tessaly 备份文件";

[[noreturn]] void refuse(const char16_t* message) {
    throw FormatError(QString::fromUtf16(message));
}

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The value as a signed 64-bit integer; nothing for floats, non-numbers and values beyond int64.
std::optional<qint64> integer(const Json* value) {
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(unsignedValue);
    }
    return value->get<qint64>();
}

const std::string* string(const Json* value) {
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::optional<bool> boolean(const Json* value) {
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

bool inTimeRange(const std::optional<qint64>& value) {
    return value && *value >= 0 && *value <= kMaxTime;
}

void readClips(const Json& entries, BackupContent& content, qint64& total) {
    std::unordered_map<std::string, std::size_t> byId;
    for (const Json& entry : entries) {
        if (!entry.is_object()) {
            refuse(u"备份包含无效记录");
        }
        const std::string* kind = string(member(entry, "kind"));
        const std::string* text = string(member(entry, "text"));
        const std::optional<bool> favorite = boolean(member(entry, "favorite"));
        const std::optional<qint64> updatedAt = integer(member(entry, "updatedAt"));
        if (kind == nullptr || (*kind != "text" && *kind != "link" && *kind != "image") ||
            text == nullptr || !favorite || !inTimeRange(updatedAt)) {
            refuse(u"备份包含无效记录");
        }
        qint64 lastUsedAt = 0;
        if (const Json* used = member(entry, "lastUsedAt"); used != nullptr && !used->is_null()) {
            const std::optional<qint64> value = integer(used);
            if (!inTimeRange(value)) {
                refuse(u"备份包含无效使用时间");
            }
            lastUsedAt = *value;
        }
        std::optional<QByteArray> image;
        const Json* imageValue = member(entry, "image");
        if (*kind == "image") {
            const std::string* encoded = string(imageValue);
            if (encoded == nullptr) {
                refuse(u"图片记录缺少数据");
            }
            auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*encoded),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                refuse(u"备份中的图片数据不是有效的 Base64 编码");
            }
            image = std::move(decoded.decoded);
        } else if (imageValue != nullptr && !imageValue->is_null()) {
            refuse(u"文本记录包含无效附件");
        }
        const qint64 contentBytes = image ? image->size() : qint64(text->size());
        if (contentBytes < 1 || contentBytes > kMaxClipBytes ||
            qint64(text->size()) > kMaxClipBytes || total + contentBytes > kMaxRawBytes) {
            refuse(u"备份中的内容为空或超过大小限制");
        }
        total += contentBytes;

        // The kind in the file is only checked; the stored kind comes from the content, as in save.
        const QString storedKind = image ? u"image"_s : textKind(QByteArrayView(*text));
        const std::string id =
            rows::fingerprint(storedKind, image ? *image : QByteArray::fromStdString(*text))
                .toStdString();
        const auto [it, inserted] = byId.try_emplace(id, content.clips.size());
        if (inserted) {
            content.clips.push_back({id, storedKind.toStdString(), *text, std::move(image),
                                     *favorite, *updatedAt, lastUsedAt});
            continue;
        }
        BackupContent::Clip& folded = content.clips[it->second];
        folded.text = *text;
        folded.image = std::move(image);
        folded.favorite = folded.favorite || *favorite;
        folded.updatedAt = std::max(folded.updatedAt, *updatedAt);
        folded.lastUsedAt = std::max(folded.lastUsedAt, lastUsedAt);
    }
}

qint64 noteTextBytes(const std::string& title, const std::string& body, const std::string& tags) {
    return qint64(title.size() + body.size() + tags.size());
}

BackupContent::Revision readRevision(const Json& entry, qint64& total) {
    if (!entry.is_object()) {
        refuse(u"备份包含无效笔记历史");
    }
    const std::optional<qint64> revision = integer(member(entry, "revision"));
    const std::optional<qint64> savedAt = integer(member(entry, "savedAt"));
    const std::string* title = string(member(entry, "title"));
    const std::string* body = string(member(entry, "body"));
    const std::string* tags = string(member(entry, "tags"));
    if (!revision || *revision <= 0 || !savedAt || *savedAt < 0 || title == nullptr ||
        body == nullptr || tags == nullptr) {
        refuse(u"备份包含无效笔记历史");
    }
    total += noteTextBytes(*title, *body, *tags);
    return {*revision, *title, *body, *tags, *savedAt};
}

void readNotes(const Json& entries, BackupContent& content, qint64& total) {
    std::unordered_map<std::string, std::size_t> byId;
    for (const Json& entry : entries) {
        if (!entry.is_object()) {
            refuse(u"备份包含无效笔记");
        }
        const std::string* id = string(member(entry, "id"));
        const std::string* title = string(member(entry, "title"));
        const std::string* body = string(member(entry, "body"));
        const std::string* tags = string(member(entry, "tags"));
        const std::optional<bool> pinned = boolean(member(entry, "pinned"));
        const std::optional<qint64> createdAt = integer(member(entry, "createdAt"));
        const std::optional<qint64> updatedAt = integer(member(entry, "updatedAt"));
        const std::optional<qint64> revision = integer(member(entry, "revision"));
        const Json* history = member(entry, "history");
        if (id == nullptr || title == nullptr || body == nullptr || tags == nullptr || !pinned ||
            !createdAt || !updatedAt || !revision || history == nullptr || !history->is_array()) {
            refuse(u"备份包含无效笔记");
        }
        const qsizetype idLength = QString::fromStdString(*id).size();
        const qint64 textBytes = noteTextBytes(*title, *body, *tags);
        if (idLength < 1 || idLength > kMaxNoteIdLength || qint64(history->size()) > kMaxHistory ||
            *revision < 1 || *createdAt < 0 || *updatedAt < 0 || *updatedAt < *createdAt ||
            textBytes > kMaxNoteBytes) {
            refuse(u"备份包含无效笔记");
        }
        total += textBytes;
        BackupContent::Note note{*id,        *title,     *body,     *tags, *pinned,
                                 *createdAt, *updatedAt, *revision, {}};
        for (const Json& revisionEntry : *history) {
            note.history.push_back(readRevision(revisionEntry, total));
        }
        if (total > kMaxRawBytes) {
            refuse(u"备份原始内容暂限 128 MB");
        }
        const auto [it, inserted] = byId.try_emplace(*id, content.notes.size());
        if (inserted) {
            content.notes.push_back(std::move(note));
        } else {
            content.notes[it->second] = std::move(note);
        }
    }
}

} // namespace

BackupContent read(const QByteArray& bytes) {
    if (bytes.size() > kMaxFileBytes) {
        refuse(u"备份文件超过 256 MB");
    }
    // nlohmann's parser accepts only well-formed UTF-8, so this is the strict decode as well. A
    // file that does not decode (cut short, empty, not UTF-8, a lone surrogate, a number beyond
    // any double) is not a backup either.
    const std::optional<Json> parsed = tryParseJson(bytes);
    if (!parsed) {
        refuse(kNotABackup);
    }
    const Json& document = *parsed;
    const Json* app = document.is_object() ? member(document, "app") : nullptr;
    const std::string* appName = string(app);
    const std::optional<qint64> version =
        document.is_object() ? integer(member(document, "version")) : std::nullopt;
    const Json* clips = document.is_object() ? member(document, "clips") : nullptr;
    if (appName == nullptr || (*appName != "lumoC" && *appName != "Tessaly") || !version ||
        (*version != 1 && *version != 2) || clips == nullptr || !clips->is_array()) {
        refuse(kNotABackup);
    }
    if (qint64(clips->size()) > kMaxEntries) {
        refuse(u"备份记录数量过多");
    }
    BackupContent content;
    qint64 total = 0;
    readClips(*clips, content, total);

    static const Json kNoNotes = Json::array();
    const Json* notes = *version == 2 ? member(document, "notes") : &kNoNotes;
    if (notes == nullptr || !notes->is_array() || qint64(notes->size()) > kMaxEntries) {
        refuse(u"备份中的笔记格式无效");
    }
    readNotes(*notes, content, total);
    return content;
}

} // namespace lumo::backup
