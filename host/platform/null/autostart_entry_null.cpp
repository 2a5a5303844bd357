#include "host/platform/autostart_entry.h"

namespace lumo::platform {

// A platform without a login start-up facility: nothing can be read or written.
AutostartEntry::AutostartEntry(QString name)
    : m_name(std::move(name)) {}
QString AutostartEntry::path() const {
    return {};
}
AutostartEntry::Contents AutostartEntry::read() const {
    return {State::Unreadable, {}, {}, false};
}
bool AutostartEntry::write(const QStringList&) const {
    return false;
}
bool AutostartEntry::rewriteCommand(const QStringList&) const {
    return false;
}
bool AutostartEntry::remove() const {
    return false;
}
QString AutostartEntry::commandFor(const QStringList& arguments) {
    return arguments.join(u' ');
}
std::optional<QStringList> AutostartEntry::splitCommand(const QString& command) {
    return command.split(u' ', Qt::SkipEmptyParts);
}

bool AutostartEntry::samePath(const QString& target, const QString& executable) {
    return target == executable;
}
bool AutostartEntry::repairable(const QString&, const QString&) {
    return false;
}

} // namespace lumo::platform
