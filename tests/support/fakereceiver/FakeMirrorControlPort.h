#pragma once
// The receiver's mirroring control port (51040): RTSP-style requests with property-list bodies,
// each recorded as one message. By default it answers every request with "RTSP/1.0 200 OK" and
// its CSeq; the audio SETUP's answer names the audio data port in a binary property list, and
// OPTIONS answers may carry an encoder-change JSON body. It can leave SETUPs or OPTIONS
// unanswered, stay silent altogether, close on a method, or refuse connections (stop()).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QVariant>
#include <memory>
#include <optional>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

struct MirrorControlRequest {
    QByteArray method;
    QByteArray url;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QList<QByteArray> headerNames;         // as sent, in order
    QByteArray body;
    QVariant plist;  // the body as a property list (dict: QVariantMap, data: QByteArray, ...)
    int cseq = -1;

    static std::optional<MirrorControlRequest> parse(const QByteArray& message);
    // "type" of the first entry of "streams"; -1 when there is none.
    qint64 streamType() const;
    bool isVideoSetup() const { return method == "SETUP" && streamType() == 110; }
    bool isAudioSetup() const { return method == "SETUP" && streamType() == 96; }
};

class FakeMirrorControlPort : public FakeTcpPort {
public:
    // withAnswers: the default answers are in the script (without them, addDefaultAnswers()
    // puts them behind the rules added first).
    explicit FakeMirrorControlPort(bool withAnswers = true);
    void addDefaultAnswers();

    // The port named in the audio SETUP's answer (any number, to test the sender's check).
    void setAudioDataPort(qint64 port);
    // The audio SETUP's answer body as given, in place of the data port's (empty: the port's).
    void setAudioSetupBody(const QByteArray& body);
    // The body of every OPTIONS answer (empty: none).
    void setOptionsBody(const QByteArray& body);
    void setAnswerSetups(bool answer);
    void setAnswerOptions(bool answer);
    // Closes the connection when a request of that method arrives (empty: never).
    void setCloseOn(const QByteArray& method);

    QList<MirrorControlRequest> requests() const;
    int countOf(const QByteArray& method) const;

    // "RTSP/1.0 200 OK", CSeq, Content-Length when there is a body, the empty line, the body.
    static QByteArray answer(int cseq, const QByteArray& body = {});
    static QByteArray audioSetupAnswerBody(qint64 dataPort);
    // An XML property list {"streams": [{"dataPort": <element>}]}, the element as given (any
    // bytes, a NUL included).
    static QByteArray audioSetupAnswerXml(const QByteArray& dataPortElement);
    // A property list (binary or XML) as Qt values; invalid when it is none.
    static QVariant plistToVariant(const QByteArray& body);

    struct Config;

private:
    std::shared_ptr<Config> config_;
};

}  // namespace kavora::fake
