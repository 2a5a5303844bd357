#pragma once

#include "app/core/async.h"
#include "app/store/storage_usage.h"

#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace lumo {

class ActionRunner;
class ClipStore;
class GlassSwitch;

// Removes clipboard history by age, on demand: shows the usage and a live preview of the chosen
// range, asks for confirmation with the exact numbers, then clears exactly the previewed clips
// through the store's two-step clear. Starts at 30 days without favourites every time it opens.
// Reloads and clears run one at a time through the page's ActionRunner.
class CleanupPage : public QWidget {
    Q_OBJECT
public:
    struct RangeChoice {
        QString label;
        int days;
    };
    // "1 天前" … "1 年前", "全部记录" (0), in the order shown.
    static const QList<RangeChoice>& ranges();
    // The confirmation's text for a preview.
    static QString confirmationText(const ClearPreview& preview);

    explicit CleanupPage(ClipStore& store, QWidget* parent = nullptr);
    ~CleanupPage() override;

    // Page state.
    int rangeDays() const { return m_days; }
    bool includeFavorites() const { return m_includeFavorites; }
    bool busy() const;
    const std::optional<ClipboardUsage>& usage() const { return m_usage; }
    const std::optional<ClearPreview>& preview() const { return m_preview; }
    const std::optional<QString>& notice() const { return m_notice; }

    void setRangeDays(int days);
    void setIncludeFavorites(bool include);
    // Reads usage and a preview; nothing while busy.
    void reload();
    // Asks for confirmation and clears what the preview showed.
    void clear();

Q_SIGNALS:
    void closeRequested();
    // After every change of the page state.
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Task<> load();
    Task<> confirmAndClear();
    Task<> runClear(ClearPreview preview);
    void redraw();

    ClipStore& m_store;
    ActionRunner* m_runner;
    int m_days = 30;
    bool m_includeFavorites = false;
    bool m_loadedOnce = false;
    bool m_closed = false;
    std::optional<ClipboardUsage> m_usage;
    std::optional<ClearPreview> m_preview;
    std::optional<QString> m_notice;

    QProgressBar* m_progress = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_content = nullptr;
    QLabel* m_database = nullptr;
    QComboBox* m_range = nullptr;
    GlassSwitch* m_favorites = nullptr;
    QLabel* m_previewLine = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_noticeLabel = nullptr;
};

} // namespace lumo
