/*
 * Translates audio router data between protobuf messages and the domain records. The reading
 * functions build on one another: an event or a report response goes through devicesPayload(),
 * which uses deviceOf() for the devices and settingsOf() for the settings, and settingsOf() uses
 * selectionOf() for input and output. The toProto() overloads lead the other way. Optional parts
 * are copied just when they are present, so absence on one side stays absence on the other. No
 * state is kept between calls.
 */
#include "features/voice/data/audio_router_wire.h"

#include "features/voice/data/speech_wire.h"
#include "protocol/common/wire.h"

namespace features::voice::wire {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace pb = vantrel::facade::speech;

namespace {

// Serves both the snapshot and the devices-changed payloads, whose types share the members devices
// and settings. Presence comes in as its own flag because a protobuf getter returns a default
// message for an unset field, which would look like real settings with revision 0.
template <class Payload>
Payload devicesPayload(const google::protobuf::RepeatedPtrField<pb::AudioRouterDevice>& devices, bool hasSettings,
                       const pb::AudioRouterDeviceSettings& settings) {
  Payload out;
  for (const auto& d : devices) {
    out.devices.push_back(deviceOf(d));
  }
  if (hasSettings) {
    out.settings = settingsOf(settings);
  }
  return out;
}

}  // namespace

AudioRouterDevice deviceOf(const pb::AudioRouterDevice& device) {
  AudioRouterDevice out;
  out.deviceId = fromStd(device.device_id());
  // The raw number is handed over together with the generated validity check, since a peer may
  // send a number this enum does not list.
  out.kind = enumOf<AudioRouterDeviceKind>(device.kind(), pb::AudioRouterDeviceKind_IsValid);
  out.label = fromStd(device.label());
  out.systemDefault = device.system_default();
  out.availability =
      enumOf<AudioRouterDeviceAvailability>(device.availability(), pb::AudioRouterDeviceAvailability_IsValid);
  // Without this test a device that reported no capabilities would appear as one with zero
  // channels and no sample rates.
  if (device.has_capabilities()) {
    const auto& c = device.capabilities();
    AudioRouterDeviceCapabilities capabilities;
    capabilities.sampleRatesHz.assign(c.sample_rates_hz().begin(), c.sample_rates_hz().end());
    capabilities.maximumChannels = c.maximum_channels();
    capabilities.supportsCapture = c.supports_capture();
    capabilities.supportsPlayback = c.supports_playback();
    out.capabilities = std::move(capabilities);
  }
  out.deviceGeneration = device.device_generation();
  return out;
}

// The enum casts carry the number over unchanged, so the domain enums must keep the same numeric
// values as the protobuf ones.
pb::AudioRouterDevice toProto(const AudioRouterDevice& device) {
  pb::AudioRouterDevice out;
  out.set_device_id(toStd(device.deviceId));
  out.set_kind(static_cast<pb::AudioRouterDeviceKind>(device.kind));
  out.set_label(toStd(device.label));
  out.set_system_default(device.systemDefault);
  out.set_availability(static_cast<pb::AudioRouterDeviceAvailability>(device.availability));
  if (device.capabilities) {
    // Calling mutable_capabilities() already marks the field as present, which is why it happens
    // inside the test.
    auto* c = out.mutable_capabilities();
    for (const auto rate : device.capabilities->sampleRatesHz) {
      c->add_sample_rates_hz(rate);
    }
    c->set_maximum_channels(device.capabilities->maximumChannels);
    c->set_supports_capture(device.capabilities->supportsCapture);
    c->set_supports_playback(device.capabilities->supportsPlayback);
  }
  out.set_device_generation(device.deviceGeneration);
  return out;
}

AudioRouterDeviceSelection selectionOf(const pb::AudioRouterDeviceSelection& s) {
  // The braces fill the record by position, so this order must follow the member order of
  // AudioRouterDeviceSelection.
  return {enumOf<AudioRouterDeviceKind>(s.kind(), pb::AudioRouterDeviceKind_IsValid),
          enumOf<AudioRouterSelectionMode>(s.mode(), pb::AudioRouterSelectionMode_IsValid),
          fromStd(s.fixed_device_id()), s.expected_device_generation()};
}

pb::AudioRouterDeviceSelection toProto(const AudioRouterDeviceSelection& s) {
  pb::AudioRouterDeviceSelection out;
  out.set_kind(static_cast<pb::AudioRouterDeviceKind>(s.kind));
  out.set_mode(static_cast<pb::AudioRouterSelectionMode>(s.mode));
  out.set_fixed_device_id(toStd(s.fixedDeviceId));
  out.set_expected_device_generation(s.expectedDeviceGeneration);
  return out;
}

AudioRouterDeviceSettings settingsOf(const pb::AudioRouterDeviceSettings& s) {
  AudioRouterDeviceSettings out;
  out.revision = s.revision();
  // Input and output are independent: either may be missing, and the missing one stays empty
  // instead of becoming a default selection.
  if (s.has_input()) {
    out.input = selectionOf(s.input());
  }
  if (s.has_output()) {
    out.output = selectionOf(s.output());
  }
  return out;
}

pb::AudioRouterDeviceSettings toProto(const AudioRouterDeviceSettings& s) {
  pb::AudioRouterDeviceSettings out;
  out.set_revision(s.revision);
  // Dereferencing is allowed only after this test; a side without a selection leaves its message
  // field unset, which settingsOf() reads back as empty.
  if (s.input) {
    *out.mutable_input() = toProto(*s.input);
  }
  if (s.output) {
    *out.mutable_output() = toProto(*s.output);
  }
  return out;
}

// The payload's type tells the receiver what happened. A snapshot and a device change carry the
// same data, yet become different types.
AudioRouterDeviceEvent eventOf(const pb::AudioRouterDeviceEvent& event) {
  AudioRouterDeviceEvent out;
  out.sequence = event.sequence();
  out.deviceGeneration = event.device_generation();
  switch (event.payload_case()) {
    case pb::AudioRouterDeviceEvent::kSnapshot:
      out.payload = devicesPayload<AudioRouterDeviceSnapshotEvent>(
          event.snapshot().devices(), event.snapshot().has_settings(), event.snapshot().settings());
      break;
    case pb::AudioRouterDeviceEvent::kDevicesChanged:
      out.payload = devicesPayload<AudioRouterDevicesChangedEvent>(event.devices_changed().devices(),
                                                                   event.devices_changed().has_settings(),
                                                                   event.devices_changed().settings());
      break;
    case pb::AudioRouterDeviceEvent::kSelectionInvalidated:
      out.payload = AudioRouterSelectionInvalidatedEvent{
          enumOf<AudioRouterSelectionInvalidationReason>(event.selection_invalidated().reason(),
                                                         pb::AudioRouterSelectionInvalidationReason_IsValid),
          enumOf<AudioRouterDeviceKind>(event.selection_invalidated().kind(), pb::AudioRouterDeviceKind_IsValid)};
      break;
    case pb::AudioRouterDeviceEvent::kPermissionChanged:
      out.payload = AudioRouterPermissionChangedEvent{
          enumOf<AudioRouterDeviceKind>(event.permission_changed().kind(), pb::AudioRouterDeviceKind_IsValid),
          enumOf<AudioRouterDeviceAvailability>(event.permission_changed().availability(),
                                                pb::AudioRouterDeviceAvailability_IsValid)};
      break;
    // A message with no payload, or with one not listed above, keeps the default payload; its
    // sequence and generation are still passed on.
    default:
      break;
  }
  return out;
}

ReportRemoteAudioRouterTopologyResponse reportResponseOf(const pb::ReportRemoteAudioRouterTopologyResponse& response) {
  ReportRemoteAudioRouterTopologyResponse out;
  out.error = errorOf(response);
  out.deviceGeneration = response.device_generation();
  // The snapshot is read independently of the error, so a response can carry either, both or
  // neither.
  if (response.has_snapshot()) {
    out.snapshot = devicesPayload<AudioRouterDeviceSnapshotEvent>(
        response.snapshot().devices(), response.snapshot().has_settings(), response.snapshot().settings());
  }
  return out;
}

GetAudioRouterDeviceSettingsResponse settingsResponseOf(const pb::GetAudioRouterDeviceSettingsResponse& response) {
  GetAudioRouterDeviceSettingsResponse out;
  out.error = errorOf(response);
  if (response.has_settings()) {
    out.settings = settingsOf(response.settings());
  }
  return out;
}

pb::ReportRemoteAudioRouterTopologyRequest toProto(const ReportRemoteAudioRouterTopologyRequest& request) {
  pb::ReportRemoteAudioRouterTopologyRequest out;
  out.set_request_id(toStd(request.requestId));
  out.set_device_generation(request.deviceGeneration);
  for (const auto& d : request.devices) {
    *out.add_devices() = toProto(d);
  }
  return out;
}

// A side that is not set in the request is left out of the message, so the receiver can tell "not
// given" from a selection with default values.
pb::UpdateAudioRouterDeviceSettingsRequest toProto(const UpdateAudioRouterDeviceSettingsRequest& request) {
  pb::UpdateAudioRouterDeviceSettingsRequest out;
  out.set_request_id(toStd(request.requestId));
  out.set_expected_revision(request.expectedRevision);
  if (request.input) {
    *out.mutable_input() = toProto(*request.input);
  }
  if (request.output) {
    *out.mutable_output() = toProto(*request.output);
  }
  return out;
}

}  // namespace features::voice::wire
