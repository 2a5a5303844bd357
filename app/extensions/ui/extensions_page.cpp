#include "app/extensions/ui/extensions_page.h"

#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/shell/ui/lumo_overview.h"
#include "app/theme/ui/file_choice.h"
#include "app/theme/ui/glass_card.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/page_parts.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kNotSaved = u"模块设置未保存，请检查本地存储权限"_s;
const QString kNotInstalled = u"扩展包未安装，请检查文件与存储权限"_s;
const QString kTooLarge = u"扩展包过大"_s;
const QString kPickerFailed = u"无法打开文件选择窗口，请重试"_s;

QString& packageDirectory() {
    static QString directory;
    return directory;
}

} // namespace

QString ExtensionsPage::moduleStatus(const ExtensionController& extensions, const QString& id) {
    if (id == u"clipboard"_s) {
        return u"预装 · "_s + (extensions.enabled(id) ? u"已启用"_s : u"已停用"_s);
    }
    if (!extensions.installed(id)) {
        return u"未安装"_s;
    }
    return extensions.enabled(id) ? u"已安装 · 已启用"_s : u"已安装 · 已停用"_s;
}

ExtensionsPage::ExtensionsPage(ExtensionController& extensions, QWidget* parent)
    : QScrollArea(parent)
    , m_extensions(&extensions)
    , m_runner(new ActionRunner(this, kNotSaved, this))
    , m_picker(&ExtensionsPage::systemFilePicker) {
    setObjectName(u"extensionsPage"_s);
    auto* layout = scrollPageColumn(this, 12);
    QWidget* page = layout->parentWidget();
    layout->addWidget(roleLabel(u"插件中心"_s, u"headline"_s, page));
    layout->addWidget(roleLabel(
        u"每个插件独立启停。停用或卸载都保留内容与设置，重新安装后可继续使用。剪贴板预装在本机；截图目前需导入官方本地扩展包。"_s,
        u"muted"_s, page));
    m_errorLabel = roleLabel(QString(), u"error"_s, page);
    m_errorLabel->setObjectName(u"extensionsError"_s);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(u"extensionsProgress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    layout->addWidget(m_progress);

    for (const auto& module : ExtensionController::definitions()) {
        const QString id = module.id;
        auto* card = new GlassCard(false, page);
        card->setObjectName(u"extension-"_s + id);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(20, 18, 20, 16);
        cardLayout->setSpacing(10);

        auto* top = new QHBoxLayout;
        top->setSpacing(14);
        top->addWidget(iconBadge(LumoOverview::featureIcon(id), card), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(roleLabel(module.name, u"heading"_s, card));
        text->addWidget(roleLabel(module.description, u"muted"_s, card));
        Card parts;
        parts.status = roleLabel(QString(), u"faint"_s, card);
        parts.status->setObjectName(u"extensionStatus-"_s + id);
        text->addWidget(parts.status);
        top->addLayout(text, 1);
        auto* switchBox = new QVBoxLayout;
        switchBox->setSpacing(2);
        parts.toggle = new GlassSwitch(card);
        parts.toggle->setObjectName(u"extensionSwitch-"_s + id);
        parts.toggle->setToolTip(u"启用"_s);
        auto* switchLabel = roleLabel(u"启用"_s, u"faint"_s, card);
        switchLabel->setAlignment(Qt::AlignCenter);
        switchBox->addWidget(parts.toggle, 0, Qt::AlignHCenter);
        switchBox->addWidget(switchLabel);
        switchBox->addStretch();
        top->addLayout(switchBox);
        cardLayout->addLayout(top);
        connect(parts.toggle, &GlassSwitch::clicked, this,
                [this, id](bool on) { setModuleState(id, true, on); });

        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addSpacing(58);
        auto* settings = new QPushButton(u"设置"_s, card);
        settings->setObjectName(u"extensionSettings-"_s + id);
        settings->setIcon(GlassIcons::icon(u"tune"_s, GlassTheme::text(), 16));
        settings->setCursor(Qt::PointingHandCursor);
        connect(settings, &QPushButton::clicked, this, [this, id] { Q_EMIT openSettings(id); });
        actions->addWidget(settings);
        if (id == u"clipboard"_s || id == u"notepad"_s) {
            parts.open =
                new QPushButton(id == u"clipboard"_s ? u"打开剪贴板"_s : u"打开记事本"_s, card);
            parts.open->setObjectName(u"extensionOpen-"_s + id);
            parts.open->setCursor(Qt::PointingHandCursor);
            if (id == u"clipboard"_s) {
                connect(parts.open, &QPushButton::clicked, this, &ExtensionsPage::openClipboard);
            } else {
                connect(parts.open, &QPushButton::clicked, this, &ExtensionsPage::openNotepad);
            }
            actions->addWidget(parts.open);
        }
        if (id != u"clipboard"_s) {
            parts.install = new QPushButton(card);
            parts.install->setObjectName(u"extensionInstall-"_s + id);
            parts.install->setCursor(Qt::PointingHandCursor);
            connect(parts.install, &QPushButton::clicked, this, [this, id] {
                if (!m_extensions || busy()) {
                    return;
                }
                if (m_extensions->installed(id)) {
                    setModuleState(id, false, false);
                } else if (id == u"screenshot"_s) {
                    importPackage();
                } else {
                    setModuleState(id, true, true);
                }
            });
            actions->addWidget(parts.install);
        }
        actions->addStretch(1);
        cardLayout->addLayout(actions);
        m_cards.insert(id, parts);
        layout->addWidget(card);
    }
    layout->addStretch(1);

    connect(&extensions, &ExtensionController::changed, this, &ExtensionsPage::redraw);
    connect(m_runner, &ActionRunner::busyChanged, this, [this](bool) { redraw(); });
    connect(m_runner, &ActionRunner::failed, this, &ExtensionsPage::setError);
    connect(m_runner, &ActionRunner::finished, this, &ExtensionsPage::actionFinished);
    redraw();
}

bool ExtensionsPage::busy() const {
    return m_runner->busy() || m_picking;
}

void ExtensionsPage::setError(const QString& text) {
    m_error = text;
    m_errorLabel->setText(text);
    m_errorLabel->setVisible(!text.isEmpty());
}

void ExtensionsPage::setModuleState(const QString& id, bool installed, bool enabled) {
    if (busy() || !m_extensions) {
        redraw();
        return;
    }
    setError(QString());
    QPointer<ExtensionController> extensions = m_extensions;
    m_runner->run([extensions, id, installed, enabled]() -> Task<> {
        if (!extensions) {
            throw StateError(u"the module list is gone"_s);
        }
        try {
            auto changing = extensions->setState(id, enabled, installed);
            co_await changing;
        } catch (const FormatError&) {
            // The controller's own sentence is not shown here; other failures reach the runner,
            // which logs them and shows the same sentence.
            throw FormatError(kNotSaved);
        }
    });
}

void ExtensionsPage::setPackageDirectory(const QString& directory) {
    packageDirectory() = directory;
}

Task<std::optional<QString>> ExtensionsPage::systemFilePicker(QWidget* parent) {
    // open(), never exec(): the dialog runs in the application's own event loop.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, u"选择 Lumo 截图扩展包"_s);
    if (!packageDirectory().isEmpty() && QFileInfo(packageDirectory()).isDir()) {
        dialog->setDirectory(packageDirectory());
    }
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(u"Lumo 扩展包 (*.lumoc-ext)"_s);
    auto choosing = chooseWithFileDialog(dialog);
    co_return co_await choosing;
}

void ExtensionsPage::importPackage() {
    if (busy() || !m_extensions) {
        return;
    }
    m_picking = true;
    QPointer<ExtensionsPage> self(this);
    auto pick = [](QPointer<ExtensionsPage> page, FilePicker picker) -> Task<> {
        std::optional<QString> path;
        bool pickerFailed = false;
        try {
            auto picking = picker(page.data());
            path = co_await picking;
        } catch (const std::exception& error) {
            qWarning().noquote() << "choosing an extension package:" << describeError(error);
            pickerFailed = true;
        } catch (...) {
            pickerFailed = true;
        }
        if (!page) {
            co_return;
        }
        page->m_picking = false;
        if (pickerFailed) {
            page->setError(kPickerFailed);
        }
        if (!path) {
            page->redraw();
            co_return;
        }
        page->setError(QString());
        page->m_runner->run([page, file = *path]() -> Task<> {
            if (!page) {
                co_return;
            }
            auto importing = page->runImport(file);
            co_await importing;
        });
    };
    pick(self, m_picker);
    redraw();
}

Task<> ExtensionsPage::runImport(QString path) {
    QPointer<ExtensionController> extensions = m_extensions;
    QByteArray bytes;
    {
        QFile file(path);
        const QFileInfo info(path);
        // The size is checked before a single byte is read.
        if (info.exists() && info.size() > ExtensionController::kMaxPackageBytes) {
            throw FormatError(kTooLarge);
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw FormatError(kNotInstalled);
        }
        bytes = file.read(ExtensionController::kMaxPackageBytes + 1);
        if (file.error() != QFileDevice::NoError) {
            throw FormatError(kNotInstalled);
        }
    }
    if (!extensions) {
        co_return;
    }
    try {
        auto installing = extensions->installLocalPackage(bytes);
        co_await installing;
    } catch (const FormatError&) {
        throw;
    } catch (const std::exception& error) {
        qWarning().noquote() << "installing an extension package:" << describeError(error);
        throw FormatError(kNotInstalled);
    }
}

void ExtensionsPage::redraw() {
    if (!m_extensions) {
        return;
    }
    const bool isBusy = busy();
    m_progress->setVisible(isBusy);
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        const QString& id = it.key();
        Card& card = it.value();
        const bool installed = m_extensions->installed(id);
        const bool enabled = m_extensions->enabled(id);
        card.status->setText(moduleStatus(*m_extensions, id));
        card.toggle->setChecked(enabled);
        card.toggle->setEnabled(!isBusy && installed);
        if (card.open) {
            card.open->setEnabled(enabled);
        }
        if (card.install) {
            card.install->setText(installed               ? u"卸载功能（保留数据）"_s
                                  : id == u"screenshot"_s ? u"导入本地扩展包"_s
                                                          : u"安装插件"_s);
            card.install->setProperty("variant", installed ? u""_s : u"primary"_s);
            card.install->style()->unpolish(card.install);
            card.install->style()->polish(card.install);
            card.install->setEnabled(!isBusy);
        }
    }
}

} // namespace lumo
