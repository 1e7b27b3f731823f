#pragma once
// The receiver's replies on the command socket during a handshake, one line each (cut by a
// MessageFramer with the Replies framing). A line that holds a JSON object is told by its keys
// ("productType", then "name"); any other line by the texts "success", "failed" or "falied", and
// "configed password". Lines that match nothing (the answer to "auth", say) are no reply.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kavora {

struct CommandReply {
    enum class Kind {
        Success,             // the password is right
        Failed,              // the password is wrong
        PasswordConfigured,  // the receiver has a password set
        ProductType,         // the Telm variant's product type
        ServerInfo,          // the receiver's name and feature word
    };
    Kind kind = Kind::Success;
    QString productType;
    QString name;
    std::int64_t feature = 0;
    QString json;  // the object as received, for the log
};

// One line's reply; none when the line matches no row. recognisesProductType: whether a JSON
// object with "productType" is a product-type answer (otherwise only "name" counts).
std::optional<CommandReply> classifyCommandReply(const QByteArray& line,
                                                 bool recognisesProductType);

}  // namespace kavora
