/*
 * Plain value records for the audio router, covering what a device is, which device is selected
 * for each direction, and the events and requests that carry both. Devices and settings are the
 * building blocks that the events, requests and responses reuse. Generation numbers accompany
 * device data and revision numbers accompany settings, which lets a request state the version it
 * was based on. The records check nothing themselves, so combinations that make no sense are still
 * representable.
 */
#pragma once

// Records of the node agent's audio router: devices, the revisioned input and output selection,
// and the ordered device events.

#include "features/voice/domain/speech_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace features::voice {

// Zero is unspecified in each of these enums and is the default of the fields below, so a record
// that was never filled in does not pass for a real kind or state.
enum class AudioRouterDeviceKind { unspecified = 0, input = 1, output = 2 };
enum class AudioRouterDeviceAvailability { unspecified = 0, available = 1, unavailable = 2, permissionDenied = 3 };
enum class AudioRouterSelectionMode { unspecified = 0, systemDefault = 1, fixed = 2 };
enum class AudioRouterSelectionInvalidationReason {
  unspecified = 0,
  deviceRemoved = 1,
  defaultChanged = 2,
  permissionDenied = 3,
  capabilityChanged = 4,
};

struct AudioRouterDeviceCapabilities {
  std::vector<quint32> sampleRatesHz;
  quint32 maximumChannels = 0;
  bool supportsCapture = false;
  bool supportsPlayback = false;
  friend bool operator==(const AudioRouterDeviceCapabilities&, const AudioRouterDeviceCapabilities&) = default;
};

struct AudioRouterDevice {
  QString deviceId;
  AudioRouterDeviceKind kind = AudioRouterDeviceKind::unspecified;
  QString label;
  bool systemDefault = false;
  AudioRouterDeviceAvailability availability = AudioRouterDeviceAvailability::unspecified;
  // Absent differs from present with default values, and equality sees the difference.
  std::optional<AudioRouterDeviceCapabilities> capabilities;
  quint64 deviceGeneration = 0;
  friend bool operator==(const AudioRouterDevice&, const AudioRouterDevice&) = default;
};

// Equality compares all four fields whatever the mode, so two systemDefault selections with
// different leftover fixedDeviceId values are unequal.
struct AudioRouterDeviceSelection {
  AudioRouterDeviceKind kind = AudioRouterDeviceKind::unspecified;
  AudioRouterSelectionMode mode = AudioRouterSelectionMode::unspecified;
  QString fixedDeviceId;
  quint64 expectedDeviceGeneration = 0;
  friend bool operator==(const AudioRouterDeviceSelection&, const AudioRouterDeviceSelection&) = default;
};

// Equality of two settings is equality of their encodings: presence of a selection counts.
struct AudioRouterDeviceSettings {
  // Takes part in equality: the same selections at revisions 4 and 5 are different settings.
  quint64 revision = 0;
  std::optional<AudioRouterDeviceSelection> input;
  std::optional<AudioRouterDeviceSelection> output;
  friend bool operator==(const AudioRouterDeviceSettings&, const AudioRouterDeviceSettings&) = default;
};

struct AudioRouterDeviceSnapshotEvent {
  std::vector<AudioRouterDevice> devices;
  std::optional<AudioRouterDeviceSettings> settings;
};

// Has the same fields as the snapshot event but is a separate type, so the variant below can tell
// a full snapshot from a later change. The event records define no equality, unlike the devices
// and settings they hold.
struct AudioRouterDevicesChangedEvent {
  std::vector<AudioRouterDevice> devices;
  std::optional<AudioRouterDeviceSettings> settings;
};

struct AudioRouterSelectionInvalidatedEvent {
  AudioRouterSelectionInvalidationReason reason = AudioRouterSelectionInvalidationReason::unspecified;
  AudioRouterDeviceKind kind = AudioRouterDeviceKind::unspecified;
};

struct AudioRouterPermissionChangedEvent {
  AudioRouterDeviceKind kind = AudioRouterDeviceKind::unspecified;
  AudioRouterDeviceAvailability availability = AudioRouterDeviceAvailability::unspecified;
};

struct AudioRouterDeviceEvent {
  using Payload = std::variant<std::monostate, AudioRouterDeviceSnapshotEvent, AudioRouterDevicesChangedEvent,
                               AudioRouterSelectionInvalidatedEvent, AudioRouterPermissionChangedEvent>;
  // Belongs to the event itself, not the payload, so an event whose payload is std::monostate
  // still has its place in the order.
  quint64 sequence = 0;
  quint64 deviceGeneration = 0;
  Payload payload;
};

struct ReportRemoteAudioRouterTopologyRequest {
  QString requestId;
  quint64 deviceGeneration = 0;
  std::vector<AudioRouterDevice> devices;
};

// Nothing in the type ties error and snapshot together: both may be absent, so a reader has to
// test each before using it.
struct ReportRemoteAudioRouterTopologyResponse {
  std::optional<NodeError> error;
  quint64 deviceGeneration = 0;
  std::optional<AudioRouterDeviceSnapshotEvent> snapshot;
};

struct UpdateAudioRouterDeviceSettingsRequest {
  QString requestId;
  // The settings revision the change is based on, as opposed to the device generation inside each
  // selection.
  quint64 expectedRevision = 0;
  std::optional<AudioRouterDeviceSelection> input;
  std::optional<AudioRouterDeviceSelection> output;
};

struct GetAudioRouterDeviceSettingsResponse {
  std::optional<NodeError> error;
  std::optional<AudioRouterDeviceSettings> settings;
};

}  // namespace features::voice
