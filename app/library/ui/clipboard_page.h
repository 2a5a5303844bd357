#pragma once

#include <QHash>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace lumo {

class ClipCardDelegate;
class ClipGridView;
class ClipListModel;
class LibraryPage;

// The clipboard section: header and actions, headline, search with "收集", filter chips, status
// line, the grid of cards or the empty notice, and the footer. It shows the library page's state
// and calls its operations.
class ClipboardPage : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardPage(LibraryPage& page, QWidget* parent = nullptr);

    // "● 本地存储   ·   n 条[（最近 500 条）]   ·   自动记录中|自动记录已暂停".
    static QString footerText(qsizetype shown, bool paused);

    ClipListModel* model() const { return m_model; }
    ClipGridView* grid() const { return m_grid; }
    ClipCardDelegate* delegate() const { return m_delegate; }
    QLineEdit* searchField() const { return m_search; }

private:
    QWidget* buildHeader();
    QWidget* buildSearchRow();
    QWidget* buildChips();
    QWidget* buildEmptyNotice();
    void syncState();
    void syncClips();
    void syncFeatures();

    LibraryPage& m_page;
    ClipListModel* m_model = nullptr;
    ClipCardDelegate* m_delegate = nullptr;
    ClipGridView* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_pause = nullptr;
    QToolButton* m_quickBar = nullptr;
    QPushButton* m_collect = nullptr;
    QHash<QString, QPushButton*> m_chips;
    QLabel* m_status = nullptr;
    QLabel* m_desktopStatus = nullptr;
    QLabel* m_emptyHeading = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_footer = nullptr;
};

} // namespace lumo
