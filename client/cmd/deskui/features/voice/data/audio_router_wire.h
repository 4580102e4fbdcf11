/*
 * Declares the conversions between the audio router's protobuf messages and the domain records.
 * The functions ending in Of read a message into a record, and the toProto() overloads build a
 * message from a record, chosen by the argument's type. Devices, selections and settings go both
 * ways, events and responses are only read, and requests are only written. Each function returns a
 * new object by value, and that result is what the call is for, hence the nodiscard marks.
 */
#pragma once

#include "features/voice/domain/audio_router_records.h"
#include "vantrel/facade/speech/audio_router.pb.h"

namespace features::voice::wire {

[[nodiscard]] AudioRouterDevice deviceOf(const vantrel::facade::speech::AudioRouterDevice& device);
[[nodiscard]] vantrel::facade::speech::AudioRouterDevice toProto(const AudioRouterDevice& device);
[[nodiscard]] AudioRouterDeviceSelection selectionOf(const vantrel::facade::speech::AudioRouterDeviceSelection& s);
[[nodiscard]] vantrel::facade::speech::AudioRouterDeviceSelection toProto(const AudioRouterDeviceSelection& s);
[[nodiscard]] AudioRouterDeviceSettings settingsOf(const vantrel::facade::speech::AudioRouterDeviceSettings& s);
[[nodiscard]] vantrel::facade::speech::AudioRouterDeviceSettings toProto(const AudioRouterDeviceSettings& s);
[[nodiscard]] AudioRouterDeviceEvent eventOf(const vantrel::facade::speech::AudioRouterDeviceEvent& event);
[[nodiscard]] ReportRemoteAudioRouterTopologyResponse reportResponseOf(
    const vantrel::facade::speech::ReportRemoteAudioRouterTopologyResponse& response);
[[nodiscard]] GetAudioRouterDeviceSettingsResponse settingsResponseOf(
    const vantrel::facade::speech::GetAudioRouterDeviceSettingsResponse& response);
[[nodiscard]] vantrel::facade::speech::ReportRemoteAudioRouterTopologyRequest toProto(
    const ReportRemoteAudioRouterTopologyRequest& request);
[[nodiscard]] vantrel::facade::speech::UpdateAudioRouterDeviceSettingsRequest toProto(
    const UpdateAudioRouterDeviceSettingsRequest& request);

}  // namespace features::voice::wire
