#include "core/KavoraGlobalCommands.h"

#include <QByteArray>
#include <initializer_list>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/AsyncSocket.h"
#include "platform/UserDefaults.h"

namespace kavora::KavoraGlobal {
namespace {

constexpr char kDefaultAuthorizationWord[] = "tapirus";

// A command word and its fields, each ended by CR LF, then the empty line.
QByteArray command(const char* word, std::initializer_list<QByteArray> fields) {
    // DRAW with the field 1 becomes "DRAW", CR LF, "1", CR LF, CR LF. Fields go in unescaped, so a
    // line break inside one would look like the end of that field.
    QByteArray text(word);
    text += "\r\n";
    for (const QByteArray& field : fields)
        text += field + "\r\n";
    return text + "\r\n";
}

QByteArray fixed6(float value) {
    return QByteArray::number(static_cast<double>(value), 'f', 6);  // "%f", C locale
}

void send(AsyncSocket* socket, const QByteArray& bytes, int timeoutMs, long writeTag) {
    if (!socket) return;
    socket->writeData(bytes, timeoutMs, writeTag);
    socket->readData(timeoutMs, 0);
}

void sendOnCommandSocket(const QByteArray& bytes, int timeoutMs = AsyncSocket::kNoTimeout) {
    // The temporary pointer lives until this statement ends, so the socket outlasts send() even if
    // another one replaces it meanwhile.
    send(getCommandSocket().get(), bytes, timeoutMs, 0);
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

}  // namespace

void checkIfPaswExist() {
    sendOnCommandSocket(command("GETPASSWORDCONFIG", {"kavora"}));
}

bool checkPassword(const QString& password) {
    if (hasLineBreak(password)) {
        KVLogWarn("the password holds a line break; not sent");
        return false;
    }
    const SocketPtr socket = getCommandSocket();
    if (!socket) return false;
    send(socket.get(), command("CHECKPASSWORD", {password.toUtf8()}),
         static_cast<int>(Timings::current().checkPasswordTimeout), 0);
    // True means only that the command was handed to the socket; the receiver's verdict comes
    // later, through the delegate.
    return true;
}

QString authorizationWord() {
    const QString stored = UserDefaults::standard().stringForKey(kKavoraAuthorizationWord);
    if (stored.isEmpty()) return QString::fromLatin1(kDefaultAuthorizationWord);
    // auth() puts the word last in a space-separated field, such as "sdcard 9000 tapirus" for port
    // 9000, so a space inside it would add a fourth part.
    if (hasLineBreak(stored) || stored.contains(QLatin1Char(' '))) {
        KVLogWarn("the stored authorization word is not a single word; the default is used");
        return QString::fromLatin1(kDefaultAuthorizationWord);
    }
    return stored;
}

void auth() {
    const QByteArray field = "sdcard " + QByteArray::number(NetworkPorts::current().fileServer) +
                             ' ' + authorizationWord().toUtf8();
    sendOnCommandSocket(command("auth", {field}));
}

void startOrStopAnnotation(std::int32_t value, AsyncSocket* annotationSocket) {
    setIsAnnotation(value != 0);
    if (!annotationSocket) return;
    const QByteArray bytes = command("DRAW", {QByteArray::number(value)});
    KVSysLog("AnnotationCommand:startOrstop->{}", bytes);
    send(annotationSocket, bytes, AsyncSocket::kNoTimeout, value != 0 ? kDrawStartTag : 0);
}

void setAnnotationColor(std::int32_t color, std::int32_t size, AsyncSocket* annotationSocket) {
    // Colour and size are separate lines, unlike the single line of PAINT_MSG. The colour is
    // written as a signed number: the bits 0xFFFF0000 go out as -65536.
    send(annotationSocket,
         command("PEN_STYLE", {QByteArray::number(color), QByteArray::number(size)}),
         AsyncSocket::kNoTimeout, kPenStyleTag);
}

void sendMsgAction(std::int32_t action, float pointX, float pointY, AsyncSocket* annotationSocket) {
    const QByteArray field =
        QByteArray::number(action) + ' ' + fixed6(pointX) + ' ' + fixed6(pointY);
    send(annotationSocket, command("PAINT_MSG", {field}), AsyncSocket::kNoTimeout, kPaintMsgTag);
}

void clearAnnotation(AsyncSocket* annotationSocket) {
    send(annotationSocket, command("CLEAR", {"true"}), AsyncSocket::kNoTimeout, kClearTag);
}

void inputKeyBoard(std::int64_t kind, std::int64_t length, const QString& content,
                   AsyncSocket* inputSocket) {
    const QByteArray field = QByteArray::number(length) + ' ' + content.toUtf8();
    send(inputSocket, command("CONTENT", {QByteArray::number(kind), field}),
         AsyncSocket::kNoTimeout, kContentTag);
}

void enterKeyCode(std::int16_t keyCode, AsyncSocket* inputSocket) {
    send(inputSocket, command("KEYEVENT", {QByteArray::number(keyCode)}), AsyncSocket::kNoTimeout,
         kKeyEventTag);
}

}  // namespace kavora::KavoraGlobal
