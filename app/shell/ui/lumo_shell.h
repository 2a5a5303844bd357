#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace lumo {

class GlassPanel;

// The main window's frame: brand, navigation between the five sections, a hide-to-tray control
// and the content panel. Below 760 logical pixels of width the navigation is a strip of chips at
// the bottom, otherwise a glass sidebar on the left.
class LumoShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 760;
    static constexpr int kSidebarWidth = 205;
    static constexpr int kChipStripHeight = 70;

    struct Section {
        QString id;
        QString label;
        QString icon;
    };
    static const QList<Section>& sections();

    explicit LumoShell(QWidget* parent = nullptr);

    // The section shown as selected; "pluginSettings" selects "plugins", unknown ids "home".
    void setSection(const QString& section);
    const QString& section() const { return m_section; }
    // Replaces the content panel's widget (the old one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    bool narrow() const { return m_narrow; }

Q_SIGNALS:
    void sectionSelected(const QString& id);
    void hideRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth(int width);
    QWidget* buildSidebar();
    QWidget* buildTopRow();
    QWidget* buildChipStrip();

    QString m_section;
    bool m_narrow = false;
    GlassPanel* m_sidebar = nullptr;
    QWidget* m_topRow = nullptr;
    QScrollArea* m_chipStrip = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QWidget* m_content = nullptr;
    QHash<QString, QAbstractButton*> m_entries; // sidebar entries by section id
    QHash<QString, QAbstractButton*> m_chips;   // bottom chips by section id
};

} // namespace lumo
