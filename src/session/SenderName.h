#pragma once
// The name this sender announces to the receiver: the stored sender name, or the login user's
// name when none is stored (the name the sender-name window proposes).
#include <QString>

namespace kavora {

QString senderNameForReceiver();

}  // namespace kavora
