#pragma once

#include "app/core/async.h"
#include "app/library/ui/clip_thumbnails.h"
#include "app/quickbar/ui/quick_bar_model.h"
#include "app/store/clip.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPropertyAnimation;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace lumo {

// The strip of the quick bar: a header with search and filter, the cards, and a footer line.
class QuickBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotWidth = 254; // card plus its 14-pixel gap
    static constexpr int kCardGap = 14;
    static constexpr int kScrollMillis = 120;
    static constexpr int kNoticeMillis = 4000;
    // Shown for a failed action without a sentence of its own.
    static constexpr char16_t kActionFailed[] = u"操作未完成，请重试";

    using ClipAction = std::function<Task<>(Clip)>;
    // The ids among ids whose whole text contains query.
    using FullTextMatch = std::function<Task<QStringList>(QStringList ids, QString query)>;

    struct Actions {
        ClipAction onCopy;
        std::function<void()> onOpenMain;
        std::function<void()> onHide;
        ClipAction onTranslate; // empty: no translate buttons
        ClipAction onPin;       // empty: no pin buttons
    };

    explicit QuickBar(Actions actions, ClipThumbnails* thumbnails, QWidget* parent = nullptr);

    // A different list of clips: refilter; a new first clip resets selection and scroll.
    void setClips(QList<Clip> clips);
    void setTranslateAction(ClipAction action);
    void setPinAction(ClipAction action);
    // Searches the whole text of clips listed with a cut text (Clip::textTruncated) whose listed
    // part does not match; without it only the listed part is searched.
    void setFullTextMatch(FullTextMatch match);

    const QList<Clip>& visibleClips() const { return m_model->clips(); }
    int selected() const { return m_selected; }
    bool busy() const { return m_busy; }
    bool favoritesOnly() const { return m_favoritesOnly; }
    bool hasTranslate() const { return bool(m_actions.onTranslate); }
    bool hasPin() const { return bool(m_actions.onPin); }
    QString footerText() const;
    QListView* strip() const { return m_strip; }

    // Shows a failure in the footer line for kNoticeMillis; the footer's text returns afterwards.
    void showNotice(const QString& text);
    // The notice shown now, if any.
    const QString& notice() const { return m_notice; }

    void move(int delta);
    void pick(int index);
    // Repaints the cards (for example when a thumbnail arrived).
    void refreshCards();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class QuickBarDelegate;

    bool handleKey(QKeyEvent* event);
    void refilter();
    Task<> matchFullTexts(QStringList ids, QString query);
    void resetScroll();
    void toggleFavorites();
    void updateChrome();
    void runPick(Clip clip);
    void runClipAction(ClipAction action, Clip clip);
    // Logs a failure of what and shows it: a FormatError's own sentence, else kActionFailed.
    void reportFailure(const std::exception& error, const char* what);
    ClipThumbnails* thumbnails() const { return m_thumbnails; }

    Actions m_actions;
    QPointer<ClipThumbnails> m_thumbnails;
    QList<Clip> m_all;
    QString m_query;
    FullTextMatch m_fullTextMatch;
    QSet<QString> m_fullMatches; // cut texts matching m_query beyond their listed part
    QSet<QString> m_fullAsked;   // cut texts looked up for m_query
    bool m_favoritesOnly = false;
    bool m_busy = false;
    int m_selected = 0;
    int m_scrollGeneration = 0;

    QuickBarModel* m_model;
    QLineEdit* m_search;
    QToolButton* m_favorites;
    QListView* m_strip;
    QLabel* m_empty;
    QStackedWidget* m_stack;
    QLabel* m_footer;
    QString m_notice;
    QTimer* m_noticeTimer;
    QPropertyAnimation* m_scroll;
};

} // namespace lumo
