/*
 * Turns the local audio topology into router records and checks what the node agent answers before
 * it may become device state. The functions keep no state of their own: each works from its
 * arguments, and the checks report a refusal by throwing StateError. For a settings change the
 * order matters. validateVoiceDeviceCas first proves that the answer is the requested change,
 * exactly one revision on, and sends it through the full snapshot check. reconcileVoiceDeviceCas
 * then weighs that accepted answer against the state held by now, which may have moved while the
 * request was under way.
 */
#include "features/voice/domain/voice_device_state.h"

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"

#include <set>

namespace features::voice {

using core::services::StateError;

std::vector<AudioRouterDevice> audioRouterDevicesForTopology(const AudioEndpointTopology& topology) {
  std::vector<AudioRouterDevice> out;
  out.reserve(topology.devices.size());
  const auto generation = static_cast<quint64>(topology.generation);
  for (const auto& device : topology.devices) {
    // Whatever is not an input becomes an output, so the two capability flags below are always
    // opposites, as the snapshot check demands.
    const bool input = device.kind == AudioEndpointDeviceKind::input;
    AudioRouterDevice record;
    record.deviceId = device.deviceId;
    record.kind = input ? AudioRouterDeviceKind::input : AudioRouterDeviceKind::output;
    record.label = device.label;
    record.systemDefault = device.systemDefault;
    record.availability = AudioRouterDeviceAvailability::available;
    AudioRouterDeviceCapabilities capabilities;
    for (const int rate : device.sampleRatesHz) {
      capabilities.sampleRatesHz.push_back(static_cast<quint32>(rate));
    }
    capabilities.maximumChannels = static_cast<quint32>(device.maximumChannels);
    capabilities.supportsCapture = input;
    capabilities.supportsPlayback = !input;
    record.capabilities = std::move(capabilities);
    // The snapshot check refuses a device whose generation differs from that of the whole list, so
    // every record gets the same stamp.
    record.deviceGeneration = generation;
    out.push_back(std::move(record));
  }
  return out;
}

std::optional<QString> fixedVoiceDevice(const std::optional<AudioRouterDeviceSelection>& selection) {
  if (!selection || selection->mode != AudioRouterSelectionMode::fixed) {
    return std::nullopt;
  }
  const QString id = core::utils::trimmed(selection->fixedDeviceId);
  if (id.isEmpty()) {
    return std::nullopt;
  }
  return id;
}

namespace {

// Returns quietly when the selection can be used for this kind. The device list must already have
// passed the snapshot checks, because only the generation of the selection is compared here.
void validateSelection(const std::vector<AudioRouterDevice>& devices, AudioRouterDeviceKind kind, quint64 generation,
                       const std::optional<AudioRouterDeviceSelection>& maybeSelection) {
  // A missing selection is not skipped: a default-constructed one goes through the same kind and
  // mode checks.
  const AudioRouterDeviceSelection selection = maybeSelection.value_or(AudioRouterDeviceSelection{});
  if (selection.kind != kind) {
    throw StateError(QStringLiteral("Node 音频设备选择类别不匹配"));
  }
  switch (selection.mode) {
    case AudioRouterSelectionMode::systemDefault: {
      bool hasDefault = false;
      for (const auto& d : devices) {
        hasDefault = hasDefault || (d.kind == kind && d.systemDefault);
      }
      // A system default follows whichever device holds that role, so it may carry neither an id
      // nor a generation, and a device of the same kind must be marked as default.
      if (!selection.fixedDeviceId.isEmpty() || selection.expectedDeviceGeneration != 0 || !hasDefault) {
        throw StateError(QStringLiteral("Node 系统默认音频设备选择无效"));
      }
      return;
    }
    case AudioRouterSelectionMode::fixed: {
      bool found = false;
      for (const auto& d : devices) {
        found = found || (d.kind == kind && d.deviceId == selection.fixedDeviceId &&
                          d.availability == AudioRouterDeviceAvailability::available);
      }
      // A fixed id counts only for the topology it was picked from: one picked at generation 2 is
      // refused at generation 3, even if the id is still listed.
      if (core::utils::isBlank(selection.fixedDeviceId) || selection.expectedDeviceGeneration != generation ||
          !found) {
        throw StateError(QStringLiteral("Node 固定音频设备选择无效"));
      }
      return;
    }
    default:
      throw StateError(QStringLiteral("Node 音频设备选择模式未指定"));
  }
}

}  // namespace

void validateVoiceDeviceSnapshot(const std::vector<AudioRouterDevice>& devices, quint64 generation,
                                 const std::optional<AudioRouterDeviceSettings>& settings) {
  const StateError invalid(QStringLiteral("Node 返回的音频设备 snapshot 无效"));
  // Generation 0 means no topology. A list of 256 devices passes, 257 is refused.
  if (generation == 0 || devices.empty() || devices.size() > 256) {
    throw invalid;
  }
  std::set<QString> seen;
  bool hasInput = false;
  bool hasOutput = false;
  for (const auto& d : devices) {
    const bool input = d.kind == AudioRouterDeviceKind::input;
    const bool output = d.kind == AudioRouterDeviceKind::output;
    const auto capabilities = d.capabilities.value_or(AudioRouterDeviceCapabilities{});
    // The kind is part of the key, so "default" may appear once as input and once as output, but
    // not twice as input.
    const QString key = QString::number(static_cast<int>(d.kind)) + QLatin1Char(':') + d.deviceId;
    // The insert both records the key and detects a repeat. An unavailable device may be listed;
    // only an unspecified availability is refused.
    if ((!input && !output) || core::utils::isBlank(d.deviceId) || core::utils::isBlank(d.label) ||
        d.deviceGeneration != generation || !seen.insert(key).second ||
        d.availability == AudioRouterDeviceAvailability::unspecified || capabilities.supportsCapture != input ||
        capabilities.supportsPlayback != output) {
      throw invalid;
    }
    hasInput = hasInput || input;
    hasOutput = hasOutput || output;
  }
  // Settings with revision 0 count as missing.
  if (!hasInput || !hasOutput || !settings || settings->revision == 0) {
    throw StateError(QStringLiteral("Node 返回的音频设备 snapshot 缺少输入、输出或设置"));
  }
  validateSelection(devices, AudioRouterDeviceKind::input, generation, settings->input);
  validateSelection(devices, AudioRouterDeviceKind::output, generation, settings->output);
}

AudioRouterDeviceSettings validateVoiceDeviceCas(const AudioRouterDeviceSettings& base,
                                                 const std::vector<AudioRouterDevice>& devices,
                                                 quint64 generationAtRequest,
                                                 const AudioRouterDeviceSelection& requestedInput,
                                                 const AudioRouterDeviceSelection& requestedOutput,
                                                 const GetAudioRouterDeviceSettingsResponse& response) {
  if (response.error || !response.settings) {
    throw StateError(QStringLiteral("Node 未接受音频设备设置"));
  }
  const auto& accepted = *response.settings;
  // A present selection encodes like the request only when it is present and equal.
  if (accepted.revision != base.revision + 1 || accepted.input != std::optional(requestedInput) ||
      accepted.output != std::optional(requestedOutput)) {
    throw StateError(QStringLiteral("Node 返回的音频设备设置 CAS 结果不一致"));
  }
  // The devices and generation are those of the request, so the answer is judged by the topology
  // the user chose from.
  validateVoiceDeviceSnapshot(devices, generationAtRequest, accepted);
  return accepted;
}

VoiceDeviceCasDecision reconcileVoiceDeviceCas(const AudioRouterDeviceSettings& accepted,
                                               const AudioRouterDeviceSettings& base, quint64 generationAtRequest,
                                               const AudioRouterDeviceSettings& current, quint64 currentGeneration) {
  // Neither counter may run backwards. This comes first, so a regression in one is reported even
  // when the other has advanced.
  if (currentGeneration < generationAtRequest || current.revision < base.revision) {
    throw StateError(QStringLiteral("本机音频设备状态发生回退"));
  }
  // A newer topology wins even while the revision still equals the base, since the accepted
  // settings belong to the older one.
  if (currentGeneration > generationAtRequest || current.revision > accepted.revision) {
    return VoiceDeviceCasDecision::ignore;
  }
  if (current.revision == base.revision) {
    return VoiceDeviceCasDecision::apply;
  }
  // Only a revision past the base and not past the accepted one gets here. The same content means
  // the watch delivered the change first; other content under that revision is a conflict.
  if (current.revision != accepted.revision || !(current == accepted)) {
    throw StateError(QStringLiteral("音频设备 CAS 响应与已推进 watch 状态冲突"));
  }
  return VoiceDeviceCasDecision::ignore;
}

}  // namespace features::voice
