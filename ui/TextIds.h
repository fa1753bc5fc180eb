#pragma once

namespace krm {

// The identifiers of the texts in the string tables (the English identifier; LoadText adds the
// language's offset), named as the control identifiers are.
namespace TextIds {
// The window's own words.
inline constexpr int kAboutItem = 501;
inline constexpr int kTitleFirst = 502;  // with 503 and 504, the program's name
inline constexpr int kTitleMiddle = 503;
inline constexpr int kTitleLast = 504;
inline constexpr int kProgressTitle = 505;
inline constexpr int kLicenceTitle = 506;
inline constexpr int kAboutTitle = 507;
inline constexpr int kOk = 599;
inline constexpr int kClose = 600;
inline constexpr int kCancel = 601;
inline constexpr int kAccept = 602;
inline constexpr int kDecline = 603;
inline constexpr int kHeading = 604;
inline constexpr int kCurrentVersion = 605;
inline constexpr int kUpdatedVersion = 606;
inline constexpr int kStart = 607;
inline constexpr int kWarningCue = 608;

// The status line and the progress window's warning.
inline constexpr int kDeviceFound = 4000;
inline constexpr int kNoDevice = 4001;
inline constexpr int kDoNotDisconnect = 4002;
inline constexpr int kNoUpdateNeeded = 4003;
inline constexpr int kUpdating = 4004;
inline constexpr int kUpdated = 4005;
inline constexpr int kUpdateFailed = 4006;
inline constexpr int kAccessDenied = 4007;
inline constexpr int kUpdateModeDenied = 4008;
inline constexpr int kDeviceBusy = 4009;

// Why an update failed, and the second line that offers another try.
inline constexpr int kReasonDeviceLost = 4010;
inline constexpr int kReasonNoUpdateMode = 4011;
inline constexpr int kReasonBlockRefused = 4012;
inline constexpr int kReasonNotFinished = 4013;
inline constexpr int kReasonStayedInUpdateMode = 4014;
inline constexpr int kReasonVersionMismatch = 4015;
inline constexpr int kReasonUnexpectedAnswer = 4016;
inline constexpr int kReconnectHint = 4017;
inline constexpr int kRetryHint = 4018;
inline constexpr int kRetryInUpdateModeHint = 4019;

// The progress window's step line.
inline constexpr int kPreparing = 4020;
inline constexpr int kEnteringUpdateMode = 4021;
inline constexpr int kWaitingForDevice = 4022;
inline constexpr int kWriting = 4023;
inline constexpr int kFinishing = 4024;
inline constexpr int kLeavingUpdateMode = 4025;
inline constexpr int kStepWithTime = 4026;
inline constexpr int kStepWithTimeLeft = 4027;

// The checks before an update.
inline constexpr int kCannotStart = 4028;
inline constexpr int kCheckFirst = 4029;
inline constexpr int kGoOnQuestion = 4030;
inline constexpr int kMayNotOpen = 4031;
inline constexpr int kInstallRule = 4032;
inline constexpr int kNoUpdateModeRule = 4033;
inline constexpr int kHolders = 4034;
inline constexpr int kCloseHolders = 4035;
inline constexpr int kHubs = 4036;
inline constexpr int kConnectDirectly = 4037;
inline constexpr int kLockHeld = 4038;
inline constexpr int kWaitForOther = 4039;
inline constexpr int kLowBattery = 4040;
inline constexpr int kConnectPower = 4041;

// The support report.
inline constexpr int kSaveReportItem = 4042;
inline constexpr int kSaveReportTitle = 4043;
inline constexpr int kReportFilter = 4044;
inline constexpr int kReportNotSaved = 4045;
inline constexpr int kReportSaved = 4046;

// Message boxes.
inline constexpr int kAlreadyRunning = 5000;
inline constexpr int kDeviceNotFound = 5001;
inline constexpr int kPackageUnreadable = 5002;
}  // namespace TextIds

}  // namespace krm
