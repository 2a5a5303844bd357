// The local account service: serves Lumo's account API on 127.0.0.1 with everything in memory.
//   lumo_account_service [--port 4180] [--chat-endpoint URL --chat-model NAME] [--release FILE]
// The chat endpoint's token, when it needs one, is read from LUMO_ACCOUNT_SERVICE_CHAT_TOKEN (a
// token on the command line would be visible to every user of the computer).

#include "app/core/errors.h"
#include "app/core/json.h"
#include "tools/account_service/account_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream console(stdout);
    QTextStream errors(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Lumo's account API on this computer, for trying Lumo"_s);
    parser.addHelpOption();
    const QCommandLineOption port(u"port"_s, u"TCP port on 127.0.0.1 (0: any free one)"_s,
                                  u"port"_s, u"4180"_s);
    const QCommandLineOption chatEndpoint(u"chat-endpoint"_s,
                                          u"Chat-completion endpoint for translations"_s, u"url"_s);
    const QCommandLineOption chatModel(u"chat-model"_s, u"Model of the chat endpoint"_s, u"name"_s);
    const QCommandLineOption release(u"release"_s, u"JSON file with the release record to offer"_s,
                                     u"file"_s);
    parser.addOptions({port, chatEndpoint, chatModel, release});
    parser.process(app);

    lumo::service::ServiceOptions options;
    try {
        if (parser.isSet(chatEndpoint)) {
            lumo::TranslationConfig chat = lumo::TranslationConfig::defaults();
            chat.endpoint = parser.value(chatEndpoint);
            if (parser.isSet(chatModel)) {
                chat.model = parser.value(chatModel);
            }
            chat.token = qEnvironmentVariable("LUMO_ACCOUNT_SERVICE_CHAT_TOKEN");
            chat.validate(!chat.isLocal());
            options.chat = chat;
        }
        if (parser.isSet(release)) {
            QFile file(parser.value(release));
            if (!file.open(QIODevice::ReadOnly)) {
                errors << "cannot read " << file.fileName() << Qt::endl;
                return 2;
            }
            const std::optional<lumo::Json> record = lumo::tryParseJson(file.readAll());
            if (!record || !record->is_object()) {
                errors << file.fileName() << " holds no JSON object" << Qt::endl;
                return 2;
            }
            options.release = *record;
        }
    } catch (const lumo::Error& e) {
        errors << e.message() << Qt::endl;
        return 2;
    }

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        errors << "invalid port" << Qt::endl;
        return 2;
    }
    lumo::service::AccountService service(std::move(options), console);
    if (!service.listen(quint16(portNumber))) {
        errors << "cannot listen on 127.0.0.1:" << portNumber << Qt::endl;
        return 1;
    }
    console << "account service on http://127.0.0.1:" << service.port() << "/api/v1"
            << (parser.isSet(chatEndpoint) ? "" : " (translations are marked test answers)")
            << Qt::endl;
    return app.exec();
}
