#pragma once

#include <QObject>
#include <QThreadPool>

#include <memory>

namespace lumo {

class HostChannel;
namespace platform {
class OcrEngine;
}

// "ocrImage": recognition on worker threads; each call is answered on this object's thread when
// its own recognition ends, so several calls may run and finish in any order.
class OcrService : public QObject {
public:
    static constexpr qsizetype kMaxImageBytes = 20971520;

    OcrService(HostChannel& channel, QString pluginPath);
    ~OcrService() override;

    platform::OcrEngine& engine() const { return *m_engine; }

private:
    std::shared_ptr<platform::OcrEngine> m_engine;
    QThreadPool m_workers;
};

} // namespace lumo
