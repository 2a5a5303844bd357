#pragma once

#include <QHash>
#include <QPointer>
#include <QScrollArea>

class QLabel;

namespace lumo {

class ExtensionController;

// The "home" section: welcome, a getting-started card, the four built-in features with their
// state, and the account card.
class LumoOverview : public QScrollArea {
    Q_OBJECT
public:
    LumoOverview(ExtensionController& extensions, bool signedIn, QWidget* parent = nullptr);

    // "已启用", "已停用 · 可继续设置" or "未安装 · 可预先设置".
    static QString featureStatus(const ExtensionController& extensions, const QString& id);
    static QString featureIcon(const QString& id);

    void setSignedIn(bool signedIn);

Q_SIGNALS:
    void sectionSelected(const QString& id);

private:
    void updateStates();

    QPointer<ExtensionController> m_extensions;
    QHash<QString, QLabel*> m_status; // feature id → its status line
    QLabel* m_account = nullptr;
};

} // namespace lumo
