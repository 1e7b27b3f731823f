#include "fakereceiver/FakeDirectCastPort.h"

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

FakeDirectCastPort::FakeDirectCastPort()
    : FakeTcpPort(QStringLiteral("direct-cast"), rtspFramer()) {}

namespace {
class DirectCastPortService : public FakeTcpService {
public:
    DirectCastPortService()
        : FakeTcpService(QStringLiteral("direct-cast"),
                         QStringLiteral("the direct-cast port (51060, heartbeats)"),
                         [] { return std::make_unique<FakeDirectCastPort>(); }) {}
};
KAVORA_REGISTER_FAKE_SERVICE(DirectCastPortService);
}  // namespace

}  // namespace kavora::fake
