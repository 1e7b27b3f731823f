#pragma once
// Carries an unpacking's results from its background thread to the main thread, in the order
// they were made. Every failure reaches the caller as Kavora 3000 "An error occurred while
// extracting the archive. Please try again later.", with the error underneath when there is one.
#include <functional>
#include <optional>

#include "update/UpdateError.h"

namespace kavora {

class UnarchiverNotifier {
public:
    // No error: success.
    using CompletionBlock = std::function<void(const std::optional<UpdateError>& error)>;
    using ProgressBlock = std::function<void(double progress)>;  // 0 to 1

    UnarchiverNotifier(CompletionBlock completionBlock, ProgressBlock progressBlock);

    void notifySuccess() const;
    void notifyFailureWithError(std::optional<UpdateError> underlying) const;
    void notifyProgress(double progress) const;

private:
    const CompletionBlock completionBlock_;
    const ProgressBlock progressBlock_;
};

}  // namespace kavora
