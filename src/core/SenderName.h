#pragma once
// Who this sender is to the receivers: the stored sender name, or the login user's name when
// none is stored (the name the sender-name window proposes).
#include <QString>

namespace kavora {

// $USER, else the name the user database gives the user the process runs as (through the host
// environment); empty when neither says.
QString loginUserName();

// The name announced to the receiver: "KavoraMacClientName" when a non-empty one is stored, else
// loginUserName().
QString senderNameForReceiver();

}  // namespace kavora
