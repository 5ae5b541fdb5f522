#pragma once

// How a runner moves, in one place: the numbers the runner, its skills, its ground probe and the
// ghost that replays it are tuned by. Lengths in world units above or ahead of the feet, times in
// seconds of game time, forces and impulses in the physics units of the runner's body.

namespace korvex::runner {

// Skills (StickSkills::Calculate derives them from the speed rating)

/// Share of the horizontal speed the ground takes back each physics step.
constexpr float kFriction = 1.35f;
/// Jumps before landing again, the ground jump included.
constexpr int kMaxJumps = 2;
/// Run force at a speed rating of 0, and what each unit of rating adds.
constexpr float kBaseForce = 15;
constexpr float kForcePerSpeed = 10;
/// Trails go off below kTrailOffBase + kTrailOffPerSpeed × rating.
constexpr float kTrailOffBase = 13.75f;
constexpr float kTrailOffPerSpeed = 6.75f;
/// Trails come on kTrailOnGap / (rating + kTrailOnGapOffset) above the speed they go off at:
/// slow runners need a larger margin, so their trails do not flicker.
constexpr float kTrailOnGap = 9;
constexpr float kTrailOnGapOffset = 0.666f;
/// Pull along the rope while hooked.
constexpr float kHookBoost = 10;
/// Impulse of a boost pad on the course.
constexpr float kMapBoostImpulse = 13.5f;
/// The boost skill: its impulse, the force it adds while it lasts, and how long that is.
constexpr float kBoostImpulse = 10;
constexpr float kBoostForce = 25;
constexpr float kBoostDuration = 0.5f;
/// Pull along a zip line.
constexpr float kTyroForce = 8;

// Jumps

/// Upward impulse of a jump from the ground or the air.
constexpr float kJumpImpulse = 14.2f;
/// Sideways impulse of a jump off a wall.
constexpr float kWallJumpImpulse = 16;
/// Upward impulse of a wall jump, less kWallJumpFallShare of the vertical speed it starts with.
constexpr float kWallJumpLift = 10;
constexpr float kWallJumpFallShare = 0.5f;
/// A jump press waits this long for a chance to jump; also the shortest time between jumps.
constexpr float kJumpBuffer = 0.2f;
/// With the wall-jump assist the runner keeps the wall jump's direction this long.
constexpr float kWallJumpAssistTime = 0.5f;
/// No jump this soon after letting go of a ledge or a zip line.
constexpr float kJumpAfterGripDelay = 0.25f;
/// Slope handling and tilt wait this long after a jump press, so the jump is not flattened.
constexpr float kJumpSettleTime = 0.3f;

// Ground and slopes

/// Half the distance between the feet, from whose two rays the slope is read.
constexpr float kHalfFootSpan = 0.15f;
/// How far the foot rays look down; ground farther away gives no slope.
constexpr float kFootRayLength = 2;
/// What a foot ray reads when it finds nothing (beyond kFootRayLength).
constexpr float kFootRayMissing = 10;
/// A foot this close to the ground stands on it.
constexpr float kGroundedDistance = 0.2f;
/// The least slope that counts as uphill for the drive, or downhill on a magnet floor.
constexpr float kSlopeNoticed = 0.1f;
/// Uphill beyond this slope the drive is raised for kUphillHoldTime, once per kUphillHoldTime
/// after the last hold ended.
constexpr float kUphillHoldSlope = 0.2f;
constexpr float kUphillHoldTime = 0.2f;
constexpr float kUphillHoldCooldown = 0.2f;
/// Uphill the drive gains kUphillDrive × slope and the body kUphillLift × slope upwards; during
/// an uphill hold the runner's own drive is scaled by kUphillHoldDriveScale.
constexpr float kUphillDrive = 20;
constexpr float kUphillLift = 30;
constexpr float kUphillHoldDriveScale = 1.4f;
/// Landing from a long fall (faster than kSlopeLandingSpeed, longer than kSlopeLandingAirTime)
/// on a slope steeper than kSlopeLandingSlope turns the fall into speed along it.
constexpr float kSlopeLandingSpeed = 10;
constexpr float kSlopeLandingAirTime = 1;
constexpr float kSlopeLandingSlope = 0.3f;

// Magnet floors

/// How far below the feet a magnet tile is looked for.
constexpr float kMagnetTileDepth = 0.5f;
/// A magnet floor holds the runner this long after the feet left it.
constexpr float kMagnetFloorMemory = 0.1f;
/// Going down a magnet slope pins the runner to it for this long at a time...
constexpr float kMagnetDownHoldTime = 0.1f;
/// ...renewed only when less than this is left of the hold.
constexpr float kMagnetHoldRenewMargin = 0.05f;
/// Running off a magnet edge keeps the hold while ground is this close below.
constexpr float kMagnetGroundReach = 3;
/// Upward speed is cut for this long after the top of a magnet ramp.
constexpr float kMagnetRampTopTime = 0.05f;
/// The drive on a magnet floor.
constexpr float kMagnetDriveScale = 2;
/// Speed lost on a magnet floor comes back by this share each step; what is kept is remembered
/// at this share, so the runner slowly loses speed all the same.
constexpr float kMagnetSpeedRecovery = 0.975f;
constexpr float kMagnetSpeedKeep = 0.995f;

// Running

/// Stick input below this is no command: the runner brakes, down to kBrakeStopSpeed.
constexpr float kStickDeadZone = 0.1f;
constexpr float kBrakeStopSpeed = 0.05f;
/// The drive while commands are halted (after a hit, at the finish).
constexpr float kHaltedDriveScale = 0.5f;
/// Share of a dash's force that drives the runner.
constexpr float kDashDriveScale = 0.667f;
/// Turning round faster than this throws up smoke.
constexpr float kTurnSmokeSpeed = 10;
/// After the finish line the runner crawls on at least this speed up to the stop point.
constexpr float kFinishCrawlSpeed = 3;
/// Pull of an air trail area along its up direction.
constexpr float kAirTrailForce = 40;
/// While hit the runner slows by kHitDrag × speed^kHitDragExponent.
constexpr float kHitDrag = 0.5f;
constexpr float kHitDragExponent = 1.2f;

// Ledges, walls and zip lines

/// Ledge and zip-line probes wait this long after letting go of either.
constexpr float kGripProbeDelay = 0.3f;
/// The ledge ray starts this far ahead of and above the feet and looks this far down.
constexpr float kLedgeRayAhead = 0.35f;
constexpr float kLedgeRayHeight = 1.7f;
constexpr float kLedgeRayLength = 1;
/// While gripping a ledge the runner is damped sideways and shuffles with the stick.
constexpr float kGripDamping = 2;
constexpr float kGripShuffleForce = 20;
/// A zip line is looked for this far above the feet, and the runner hangs from it there.
constexpr float kZipLineHeight = 1.8f;
constexpr float kZipLineRayLength = 1;
/// The point of the runner's body that slides along the zip line.
constexpr float kZipAnchorHeight = 2;
/// Where a wall-jump wall is looked for, ahead of and above the feet.
constexpr float kWallProbeAhead = 0.5f;
constexpr float kWallProbeHeight = 1;
/// The runner clings when both wall rays (at these heights, this long) hit.
constexpr float kWallRayHigh = 1.5f;
constexpr float kWallRayLow = 0.5f;
constexpr float kWallRayLength = 0.5f;
/// A wall lifts the runner only this long after a jump.
constexpr float kWallLiftAfterJump = 0.1f;
/// A wall turns this share of the run speed into lift (less the same share of the climb speed
/// when the runner came from the ground climbing); the assist lifts by kWallAssistLiftScale.
constexpr float kWallLiftShare = 0.6f;
constexpr float kWallAssistLiftScale = 0.85f;
/// Upward force that slows the slide down a wall.
constexpr float kWallCling = 8;
/// Ground under a hooked runner's feet adds this much lift.
constexpr float kHookGroundLift = 15;

// The figure (the runner's and the ghost's)

/// Cross-fade between animation states.
constexpr float kAnimationFade = 0.2f;
/// The run cycle plays at its own rate at this speed.
constexpr float kRunAnimationSpeed = 8.2f;
/// The figure sits this far off the body's centre, to the back, and swaps side when mirrored.
constexpr float kFigureOffset = 0.06f;
/// The figure leans kTiltPerSlope degrees per unit of slope, turning kTiltSpeed degrees a
/// second, and stops within kTiltSettled degrees.
constexpr float kTiltPerSlope = 45;
constexpr float kTiltSpeed = 360;
constexpr float kTiltSettled = 0.1f;
/// Trails count this share of the fall speed, and switch only after wanting to for this long.
constexpr float kTrailFallShare = 0.35f;
constexpr float kTrailSwitchDelay = 0.1f;
/// How fast the hit and skill flashes pulse (radians a second).
constexpr float kFlashPulseRate = 20;

}  // namespace korvex::runner
