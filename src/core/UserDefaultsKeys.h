#pragma once
// The preference keys of the application, with their stored types.

namespace kavora {

inline constexpr char kKavoraMacClientName[] = "KavoraMacClientName";              // string
inline constexpr char kKavoraMacClientAutoAccept[] = "KavoraMacClientAutoAccept";  // "true"/"false"
inline constexpr char kKavoraClientFirstTimeInstall[] = "KavoraClientFirstTimeInstall";
inline constexpr char kKavoraFirstTimeInstallPkg[] = "KavoraFirstTimeInstallPkg";
inline constexpr char kRsAskFirstTime[] = "rsAskFirstTime";            // integer, registered 1
inline constexpr char kAxAskFirstTime[] = "axAskFirstTime";            // integer, registered 1
inline constexpr char kKeepScreenRatioKey[] = "kKeepScreenRatioKey";   // integer 0 or 1
inline constexpr char kReqUpdateTimeRemain[] = "ReqUpdateTimeRemain";  // double, seconds since 1970
inline constexpr char kKvShowKbodTip[] = "kvShowKbodTip";              // integer
// string: the network interface whose address is this machine's own (absent: chosen by route)
inline constexpr char kKavoraNetworkInterface[] = "KavoraNetworkInterface";
// string: the word that closes the file-share authorization ("tapirus" when none is stored)
inline constexpr char kKavoraAuthorizationWord[] = "KavoraAuthorizationWord";
// string: the output a running cast switched away from, so that a start after a crash restores it
inline constexpr char kKavoraSavedAudioOutput[] = "KavoraSavedAudioOutput";
// bool, for tests: media from any sender is accepted, not only from the connected receiver.
inline constexpr char kAcceptAnyMediaSender[] = "KavoraAcceptAnyMediaSender";
// bool; absent: off. Whether the inbound stream server announces itself by DNS-SD (the switch of
// dnssd_init): it would announce a server that asks no sender who it is.
inline constexpr char kAdvertiseStreamServer[] = "KavoraAdvertiseStreamServer";
// string: the PEM file of the inbound stream server's RSA key, which only its owner may read
// (absent: streamserver-key.pem in the preferences folder; no readable file: challenges are
// answered without a signature).
inline constexpr char kKavoraStreamServerKeyFile[] = "KavoraStreamServerKeyFile";
// string: the 6-byte hardware address the inbound server mixes into its challenge answer, as 12
// hexadecimal digits, colons allowed (absent: this machine's primary MAC address).
inline constexpr char kKavoraStreamServerHardwareAddress[] = "KavoraStreamServerHardwareAddress";
// bool; absent: never asked. Whether the receiver may drive the pointer and keyboard.
inline constexpr char kKavoraRemoteControlConsent[] = "KavoraRemoteControlConsent";
// string; absent: "File System". The name under which the file server offers the files of "/".
inline constexpr char kKavoraBootVolumeName[] = "KavoraBootVolumeName";
// bool, for tests: the file server serves any address, not only the connected receiver's.
inline constexpr char kKavoraFileServerAnyPeer[] = "KavoraFileServerAnyPeer";
// integer; absent or 0: kDefaultVideoEncoderThreads. Threads of the software video encoder
// (1 to 16), for a machine where the default does not hold the frame rate or costs too much.
inline constexpr char kKavoraVideoEncoderThreads[] = "KavoraVideoEncoderThreads";

// Values of "KavoraClientFirstTimeInstall" and "KavoraFirstTimeInstallPkg".
inline constexpr char kIsFirstTimeInstall[] = "isFirstTimeInstall";
inline constexpr char kNotFirstTimeInstall[] = "notFirstTimeInstall";
inline constexpr char kNotFirstTimeInstallPkg[] = "NotFirstTimeInstallPkg";

}  // namespace kavora
