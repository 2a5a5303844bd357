#include "app/settings/ui/views/screenshot_module_view.h"

#include "app/settings/settings_actions.h"
#include "app/settings/ui/settings_parts.h"
#include "app/settings/ui/shortcut_editor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

ScreenshotModuleView::ScreenshotModuleView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"screenshotModuleView"_s);
    QVBoxLayout* column = sectionCard(u"截图与识字"_s, u"sectionScreenshot"_s, cards());
    QWidget* card = column->parentWidget();
    noteLine(
        u"使用系统选区截图；截图会保存到本机。识字在本机完成，翻译只发送识别出的文字到所选翻译来源。"_s,
        column);
    draftSwitch(u"启用截图快捷键"_s, QString(), &DesktopPreferences::screenshotEnabled,
                u"screenshotSwitch"_s, column);
    m_screenshotEditor =
        draftShortcut(&DesktopPreferences::screenshot, u"editorScreenshot"_s, column);
    draftSwitch(u"启用截图识字翻译快捷键"_s, QString(),
                &DesktopPreferences::screenshotTranslateEnabled, u"screenshotTranslateSwitch"_s,
                column);
    m_translateEditor = draftShortcut(&DesktopPreferences::screenshotTranslate,
                                      u"editorScreenshotTranslate"_s, column);
    m_capture = actionButton(u"立即截图"_s, u"captureNow"_s, card);
    connect(m_capture, &QPushButton::clicked, this,
            [this] { this->actions().dispatchCommand(u"app.lumo.screenshot"_s, u"capture"_s); });
    m_captureTranslate = actionButton(u"截图识字翻译"_s, u"captureTranslate"_s, card);
    connect(m_captureTranslate, &QPushButton::clicked, this, [this] {
        this->actions().dispatchCommand(u"app.lumo.translation"_s, u"captureAndTranslate"_s);
    });
    auto* save = actionButton(u"保存截图快捷键"_s, u"saveScreenshot"_s, card, true);
    connect(save, &QPushButton::clicked, this,
            [this] { this->actions().saveDraft(u"截图快捷键已保存"_s); });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addWidget(m_capture);
    row->addWidget(m_captureTranslate);
    row->addStretch(1);
    showState();
}

void ScreenshotModuleView::refresh() {
    const DesktopPreferences& draft = actions().draft();
    m_screenshotEditor->setVisible(draft.screenshotEnabled);
    m_translateEditor->setVisible(draft.screenshotTranslateEnabled);
    const bool screenshotOn = actions().moduleEnabled(u"screenshot"_s);
    m_capture->setEnabled(screenshotOn);
    m_captureTranslate->setEnabled(screenshotOn && actions().moduleEnabled(u"translation"_s));
}

} // namespace lumo
