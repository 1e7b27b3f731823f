#pragma once
// The receiver's replies on the command socket during a handshake. Each read is cut into lines
// at "\n". A line that holds a JSON object is told by its keys ("productType", then "name"); any
// other line by the texts "success", "failed" or "falied", and "configed password". Lines that
// match nothing (the answer to "auth", say) are no reply. A JSON object split over reads is put
// together again: a last piece that starts with "{" and does not parse yet waits for the next
// read, up to kMaxPendingJson bytes.
#include <QByteArray>
#include <QList>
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

class CommandReplyReader {
public:
    static constexpr qsizetype kMaxPendingJson = 64 * 1024;

    // The lines that are complete after this read, in order, without their "\n"; empty lines
    // are left out.
    QList<QByteArray> takeLines(const QByteArray& chunk);
    // Forgets a waiting piece (a new socket, a new attempt).
    void reset() { pending_.clear(); }
    bool hasPending() const { return !pending_.isEmpty(); }

private:
    QByteArray pending_;
};

}  // namespace kavora
