#pragma once
// The first-start marker: on the very first start the keep-aspect value is initialised.
namespace kavora {

// When "KavoraClientFirstTimeInstall" has no value: stores "isFirstTimeInstall" and initialises
// the keep-aspect value. Later starts change nothing.
void markFirstStart();

}  // namespace kavora
