#pragma once
// A certificate authority made at test time and a server certificate it signed for 127.0.0.1,
// ::1 and localhost. Nothing is read from or written to disk.

#include <QSslCertificate>
#include <QSslKey>

namespace lumo::test {

struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // A fresh authority and server certificate, valid from an hour ago for a day.
    static TestCertificates make();
};

// Trusts authority in addition to the system's authorities for every later TLS connection of this
// process (QSslConfiguration's default), until the guard goes.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const QSslCertificate& authority);
    ~TrustedAuthority();
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;
};

} // namespace lumo::test
