#pragma once
// One HTTP/1.1 request read from a socket and the JSON answer written back; every answer closes
// the connection.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

namespace lumo::service {

struct HttpExchange {
    QByteArray method;
    QByteArray path;                       // without the query
    QByteArray query;                      // after "?", undecoded
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Reads requests from accepted sockets and hands each whole one to the handler. Requests larger
// than maxBody are answered 413 without reaching it.
class HttpReader : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QTcpSocket*, const HttpExchange&)>;
    HttpReader(qint64 maxBody, Handler handler, QObject* parent = nullptr);
    void accept(QTcpSocket* socket);

private:
    void read(QTcpSocket* socket);
    qint64 m_maxBody;
    Handler m_handler;
};

void writeJson(QTcpSocket* socket, int status, const QByteArray& json);

} // namespace lumo::service
