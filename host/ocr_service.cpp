#include "host/ocr_service.h"

#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/platform/ocr_engine.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace lumo {
OcrService::OcrService(HostChannel& channel, QString pluginPath)
    : m_engine(std::make_shared<platform::OcrEngine>(std::move(pluginPath))) {
    m_workers.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    m_workers.setExpiryTimeout(30000);
    using Responder = DesktopChannel::Responder;
    channel.addMethod(channel::method::kOcrImage, [this](const QVariant& argument,
                                                         Responder respond) {
        const QByteArray bytes = arg::isBytes(argument) ? argument.toByteArray() : QByteArray();
        if (bytes.isEmpty() || bytes.size() > kMaxImageBytes) {
            respond(ChannelReply::error(channel::error::kInvalidImage, u"图片为空或超过 20 MB"_s));
            return;
        }
        // The destructor waits for the workers, so this object outlives every one of them.
        m_workers.start([this, engine = m_engine, bytes, respond = std::move(respond)]() mutable {
            QString reason;
            const auto text = engine->recognize(bytes, &reason);
            if (!text) {
                qWarning().noquote() << "ocr:" << reason;
            }
            // Answered on the service's thread; dropped unanswered when the service is gone.
            QMetaObject::invokeMethod(
                this,
                [text, respond = std::move(respond)] {
                    respond(text ? ChannelReply::success(*text)
                                 : ChannelReply::error(channel::error::kOcrError,
                                                       platform::OcrEngine::failureMessage()));
                },
                Qt::QueuedConnection);
        });
    });
}

OcrService::~OcrService() {
    // Running recognitions end first; their answers are dropped with this object.
    m_workers.waitForDone();
}

} // namespace lumo
