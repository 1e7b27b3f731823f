/*
 * Keeps the factory list in a function-local static, so registrations during static initialisation
 * find it constructed, whatever order the files are initialised in.
 */
#include "fakereceiver/FakeService.h"

namespace kavora::fake {

std::vector<FakeServiceFactory>& fakeServiceFactories() {
    static std::vector<FakeServiceFactory> factories;
    return factories;
}

}  // namespace kavora::fake
