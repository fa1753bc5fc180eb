#pragma once

namespace krm {

// Status codes of every command, of Dispatch and of the update sequence.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusNothingToSend = -1;
inline constexpr int kStatusNoUpdateMode = -2;
inline constexpr int kStatusNoLink = -4;
inline constexpr int kStatusUnsupported = -5;
inline constexpr int kStatusTimeout = -7;
inline constexpr int kStatusComponentRejected = -9;
inline constexpr int kStatusBadParameter = -10;
inline constexpr int kStatusLinkStopped = -11;
inline constexpr int kStatusUnexpectedAnswer = -12;
inline constexpr int kStatusDeviceRefused = -13;
inline constexpr int kStatusIntegrityFailed = -14;
inline constexpr int kStatusStepNotAcknowledged = -15;
inline constexpr int kStatusFinishNotConfirmed = -16;
// The update sequence only: after every component was written, the device came back in normal
// mode but does not report a written component's version (or does not tell it).
inline constexpr int kStatusVersionMismatch = -17;
// The update sequence only: every component was written, but the device did not come back in
// normal mode in time.
inline constexpr int kStatusStayedInUpdateMode = -18;
// Another program holds the device's update lock; nothing was sent.
inline constexpr int kStatusDeviceBusy = -19;

}  // namespace krm
