#include "app/notepad/ui/note_history_dialog.h"

#include "app/notepad/ui/note_list_model.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr int kHeaderRole = Qt::UserRole + 1;
constexpr int kRevisionRole = Qt::UserRole + 2;
constexpr int kShownLines = 3;
// An entry shows one line per line of text; more characters than this never fit.
constexpr qsizetype kShownChars = 200;

// One revision: the version line, then up to three lines of title and body.
class RevisionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(2, 4, -2, -4);
        QPainterPath path;
        path.addRoundedRect(box, GlassTheme::kTileRadius, GlassTheme::kTileRadius);
        painter->fillPath(path, option.state.testFlag(QStyle::State_MouseOver)
                                    ? GlassTheme::seedTint()
                                    : GlassTheme::glassFillHover());
        const qreal left = box.left() + 14;
        const qreal width = box.width() - 28;
        QFont header = option.font;
        header.setWeight(QFont::Bold);
        painter->setFont(header);
        painter->setPen(GlassTheme::seed());
        const QFontMetricsF headerMetrics(header);
        qreal y = box.top() + 10;
        painter->drawText(QRectF(left, y, width, headerMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(kHeaderRole).toString());
        y += headerMetrics.height() + 4;
        painter->setFont(option.font);
        painter->setPen(GlassTheme::text());
        const QFontMetricsF metrics(option.font);
        for (const QString& line : index.data(Qt::DisplayRole).toString().split(u'\n')) {
            painter->drawText(QRectF(left, y, width, metrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(line, Qt::ElideRight, width));
            y += metrics.height();
            painter->setPen(GlassTheme::mutedText());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont header = option.font;
        header.setWeight(QFont::Bold);
        const int lines = static_cast<int>(index.data(Qt::DisplayRole).toString().count(u'\n')) + 1;
        const QFontMetrics metrics(option.font);
        return {option.rect.width(), QFontMetrics(header).height() + lines * metrics.height() + 30};
    }
};

} // namespace

QString NoteHistoryDialog::entryText(const NoteRevision& revision) {
    const QString title = revision.title.isEmpty() ? u"无标题"_s : revision.title;
    QStringList lines = (title + u'\n' + revision.body).split(u'\n');
    if (lines.size() > kShownLines) {
        lines = lines.mid(0, kShownLines);
    }
    for (QString& line : lines) {
        line.truncate(kShownChars);
    }
    return lines.join(u'\n');
}

NoteHistoryDialog::NoteHistoryDialog(const QList<NoteRevision>& history, QWidget* parent)
    : GlassDialog(u"历史版本"_s, parent) {
    setObjectName(u"noteHistoryDialog"_s);
    // The card, not the layer over the window, has the history's size.
    if (auto* card = findChild<QFrame*>(u"glassDialogCard"_s)) {
        card->setFixedSize(kWidth, kHeight);
    }
    if (history.isEmpty()) {
        auto* empty = roleLabel(u"还没有历史版本"_s, u"muted"_s, this);
        empty->setAlignment(Qt::AlignCenter);
        content()->addWidget(empty, 1);
    } else {
        m_list = new QListWidget(this);
        m_list->setObjectName(u"noteHistoryList"_s);
        m_list->setItemDelegate(new RevisionDelegate(m_list));
        m_list->setMouseTracking(true);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setCursor(Qt::PointingHandCursor);
        for (const NoteRevision& revision : history) {
            auto* item = new QListWidgetItem(entryText(revision), m_list);
            item->setData(kHeaderRole, u"版本 "_s + QString::number(revision.revision) + u" · "_s +
                                           NoteListModel::formatTime(revision.savedAt));
            item->setData(kRevisionRole, revision.revision);
        }
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            m_picked = item->data(kRevisionRole).toLongLong();
            Q_EMIT revisionPicked(*m_picked);
            accept();
        });
        content()->addWidget(m_list, 1);
    }
    addButton(u"关闭"_s, Role::Secondary);
}

} // namespace lumo
