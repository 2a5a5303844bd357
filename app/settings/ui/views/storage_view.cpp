#include "app/settings/ui/views/storage_view.h"

#include "app/settings/settings_actions.h"
#include "app/settings/storage_bytes.h"
#include "app/settings/ui/settings_parts.h"
#include "app/store/clip_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

StorageView::StorageView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"storageView"_s);

    QVBoxLayout* directory = sectionCard(u"Lumo 数据目录"_s, u"sectionDataDirectory"_s, cards());
    m_directory = noteLine(QString(), directory, QString());
    m_directory->setObjectName(u"dataDirectory"_s);
    noteLine(
        u"此目录保存当前剪切板、笔记和插件设置。选择新目录会迁移现有数据库；原文件保留作为副本，目标目录已有数据库时不会覆盖。"_s,
        directory);
    auto* change =
        actionButton(u"更换 Lumo 数据目录"_s, u"changeDataDirectory"_s, directory->parentWidget());
    connect(change, &QPushButton::clicked, this, [this] { this->actions().changeDataDirectory(); });
    auto* changeRow = buttonRow(directory);
    changeRow->addWidget(change);
    changeRow->addStretch(1);

    QVBoxLayout* space = sectionCard(u"空间占用"_s, u"sectionSpace"_s, cards());
    m_pending = noteLine(u"正在统计本机数据…"_s, space);
    m_pending->setObjectName(u"usagePending"_s);
    m_clips = noteLine(QString(), space, QString());
    m_clips->setObjectName(u"usageClips"_s);
    m_notes = noteLine(QString(), space, QString());
    m_notes->setObjectName(u"usageNotes"_s);
    m_database = noteLine(QString(), space, QString());
    m_database->setObjectName(u"usageDatabase"_s);
    noteLine(
        u"当前剪切板和记事本共用数据库；新增插件文件按插件放在 plugins 子目录，并随数据目录迁移。更改保存或清理规则，请到对应插件设置。卸载插件会保留内容和设置。"_s,
        space);
    noteLine(u"登录令牌及翻译 API 密钥保存在系统安全存储中，不包含在普通内容备份内。"_s, space);

    QVBoxLayout* backup = sectionCard(u"导入与导出"_s, u"sectionBackup"_s, cards());
    noteLine(
        u"备份包含剪贴板记录、收藏、笔记及其历史版本。导入会合并数据，不覆盖较新的笔记。备份文件未加密，请妥善保管。"_s,
        backup);
    auto* exporting =
        actionButton(u"导出全部记录"_s, u"exportBackup"_s, backup->parentWidget(), true);
    connect(exporting, &QPushButton::clicked, this, [this] { this->actions().exportBackup(); });
    auto* importing = actionButton(u"导入备份"_s, u"importBackup"_s, backup->parentWidget());
    connect(importing, &QPushButton::clicked, this, [this] { this->actions().importBackup(); });
    auto* backupRow = buttonRow(backup);
    backupRow->addWidget(exporting);
    backupRow->addWidget(importing);
    backupRow->addStretch(1);
    showState();
}

void StorageView::refresh() {
    m_directory->setText(
        QDir::toNativeSeparators(QFileInfo(actions().inputs().store->path()).absolutePath()));
    const auto& usage = actions().usage();
    m_pending->setVisible(!usage);
    for (QLabel* line : {m_clips, m_notes, m_database}) {
        line->setVisible(usage.has_value());
    }
    if (!usage) {
        return;
    }
    m_clips->setText(u"剪切板："_s + QString::number(usage->clipCount) + u" 条 · 内容约 "_s +
                     readableBytes(usage->clipBytes));
    m_notes->setText(u"记事本："_s + QString::number(usage->noteCount) + u" 篇 · 正文和历史约 "_s +
                     readableBytes(usage->noteBytes));
    m_database->setText(u"当前数据库文件："_s + readableBytes(usage->databaseBytes) +
                        u"（包含索引和空闲页，不能按插件精确拆分）"_s);
}

} // namespace lumo
