#pragma once
// The text commands to the receiver's port 8121: a command word and its fields, each followed
// by CR LF, and an empty line. Every command is written with its tag and followed at once by a
// read with tag 0 on the same socket, so the receiver's answer reaches the socket's delegate.
// Numbers are written in the C locale whatever the user's locale is.
//
// The first three go out on the process-wide command socket (nothing without one); the preview
// and annotation builders go out on the socket the receiver-screen window passes (nothing
// without one). Passwords are never logged.
#include <QString>
#include <cstdint>

namespace kavora {
class AsyncSocket;
}

namespace kavora::KavoraGlobal {

// Write tags of the preview and annotation commands.
inline constexpr long kDrawStartTag = 111;  // the window's annotation starts when it completes
inline constexpr long kPenStyleTag = 222;
inline constexpr long kPaintMsgTag = 333;
inline constexpr long kClearTag = 444;
inline constexpr long kContentTag = 888;
inline constexpr long kKeyEventTag = 999;

// "GETPASSWORDCONFIG": does the receiver ask for a password?
void checkIfPaswExist();
// "CHECKPASSWORD" with the password as typed, within Timings::checkPasswordTimeout. A password
// holding CR or LF would end the command early and is refused: false, nothing sent.
bool checkPassword(const QString& password);
// "auth": this machine's file-server port and the authorization word (a setting).
void auth();
// The authorization word: the stored setting, else "tapirus".
QString authorizationWord();

// "DRAW": 1 starts annotation (tag 111), 0 stops it (tag 0). Also sets the process-wide
// annotation flag to the value, also without a connection.
void startOrStopAnnotation(std::int32_t value, AsyncSocket* annotationSocket);
// "PEN_STYLE": the colour as the window gives it and the pen size.
void setAnnotationColor(std::int32_t color, std::int32_t size, AsyncSocket* annotationSocket);
// "PAINT_MSG": action 0 pen down, 2 move, 1 pen up; the point with six decimals.
void sendMsgAction(std::int32_t action, float pointX, float pointY, AsyncSocket* annotationSocket);
// "CLEAR".
void clearAnnotation(AsyncSocket* annotationSocket);
// "CONTENT": kind 1 is typed text; length is the text's length in UTF-16 units (the caller's
// QString::size()), not in bytes.
void inputKeyBoard(std::int64_t kind, std::int64_t length, const QString& content,
                   AsyncSocket* inputSocket);
// "KEYEVENT": the receiver's key code (66 Return, 67 Delete, 112 Forward Delete).
void enterKeyCode(std::int16_t keyCode, AsyncSocket* inputSocket);

}  // namespace kavora::KavoraGlobal
