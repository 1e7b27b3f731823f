#pragma once
// One protocol of the fake receiver. Each piece registers a factory with
// KAVORA_REGISTER_FAKE_SERVICE so that the executable offers its options; tests create the
// pieces directly.
#include <QCommandLineParser>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kavora::fake {

class FakeService {
public:
    virtual ~FakeService() = default;
    // Short name, used in option names ("command" -> --command-port) and in the help text.
    virtual QString name() const = 0;
    virtual void addOptions(QCommandLineParser& parser) = 0;
    // Starts the piece when its options ask for it (returns true and does nothing otherwise);
    // false with error set when it cannot start.
    virtual bool start(const QCommandLineParser& parser, const QString& address,
                       QString* error) = 0;
};

using FakeServiceFactory = std::function<std::unique_ptr<FakeService>()>;
std::vector<FakeServiceFactory>& fakeServiceFactories();

struct FakeServiceRegistration {
    explicit FakeServiceRegistration(FakeServiceFactory factory) {
        fakeServiceFactories().push_back(std::move(factory));
    }
};

}  // namespace kavora::fake

#define KAVORA_REGISTER_FAKE_SERVICE(Class)                                     \
    static const ::kavora::fake::FakeServiceRegistration kRegistration##Class { \
        [] { return std::unique_ptr<::kavora::fake::FakeService>(new Class); }  \
    }
