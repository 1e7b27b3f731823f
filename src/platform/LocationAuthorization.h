#pragma once
// Whether the application may use the computer's location, as the platform answers it.

namespace kavora {

class LocationAuthorizationSource {
public:
    // The platform's answers; any other value is one this program does not know.
    enum Status { kNotDetermined = 0, kRestricted = 1, kDenied = 2, kAuthorized = 3 };

    virtual ~LocationAuthorizationSource() = default;
    // Called on the location service's own queue only.
    virtual int authorizationStatus() = 0;
    // Asks for one location fix; the answer is not used (it keeps the platform's prompt alive).
    virtual void requestLocation() {}
};

}  // namespace kavora
