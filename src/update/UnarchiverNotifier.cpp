#include "update/UnarchiverNotifier.h"

#include <memory>

#include "platform/MainQueue.h"

namespace kavora {

UnarchiverNotifier::UnarchiverNotifier(CompletionBlock completionBlock, ProgressBlock progressBlock)
    : completionBlock_(std::move(completionBlock)), progressBlock_(std::move(progressBlock)) {}

void UnarchiverNotifier::notifySuccess() const {
    if (!completionBlock_) return;
    MainQueue::async([block = completionBlock_] { block(std::nullopt); });
}

void UnarchiverNotifier::notifyFailureWithError(std::optional<UpdateError> underlying) const {
    if (!completionBlock_) return;
    UpdateError error = makeUpdateError(
        kKavoraErrorDomain, kExtractionFailedError,
        QStringLiteral("An error occurred while extracting the archive. Please try again later."));
    if (underlying) error.underlying = std::make_shared<const UpdateError>(std::move(*underlying));
    MainQueue::async([block = completionBlock_, error = std::move(error)] { block(error); });
}

void UnarchiverNotifier::notifyProgress(double progress) const {
    if (!progressBlock_) return;
    MainQueue::async([block = progressBlock_, progress] { block(progress); });
}

}  // namespace kavora
