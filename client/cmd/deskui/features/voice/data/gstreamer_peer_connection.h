#pragma once

// One webrtcbin answerer in a pipeline of its own: the playback tail (echo probe, speaker) exists
// from the start, the capture branch joins with addTrack and starts once the offer is set, so that
// it sends with the payload type the offer chose. GStreamer's callbacks only post to the Qt thread.

#include "features/voice/data/gstreamer_webrtc_platform.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace features::voice {

class GStreamerCaptureTrack;

namespace gstreamer {
// Waits (at most limit) for the pipelines being stopped; true when all have stopped. The process
// also waits, by itself, when the application object goes.
bool waitForPipelineTeardowns(std::chrono::milliseconds limit);
}  // namespace gstreamer

class GStreamerPeerConnection final : public PeerConnection,
                                      public std::enable_shared_from_this<GStreamerPeerConnection> {
 public:
  // Throws WebRtcPlatformError when the pipeline cannot be built.
  static std::shared_ptr<GStreamerPeerConnection> create(GStreamerWebRtcPlatform& platform,
                                                         const QVariantMap& configuration);
  ~GStreamerPeerConnection() override;
  // Sets the pipeline playing, off the Qt thread; the platform awaits it before handing the
  // connection out.
  QCoro::Task<void> play();

  void setHandlers(PeerConnectionHandlers handlers) override { handlers_ = std::move(handlers); }
  QCoro::Task<void> addTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) override;
  QCoro::Task<void> setRemoteDescription(QString sdp, QString type) override;
  QCoro::Task<QString> createAnswer(QVariantMap options) override;
  QCoro::Task<void> setLocalDescription(QString sdp, QString type) override;
  QCoro::Task<std::optional<QString>> localDescriptionSdp() override;
  QCoro::Task<QList<RtpTransceiverInfo>> transceivers() override;
  QCoro::Task<void> addCandidate(PlatformIceCandidate candidate) override;
  QCoro::Task<void> close() override;
  QCoro::Task<void> dispose() override;

  // Routes playback to another output while the connection runs.
  void switchOutput(const QString& deviceId);

  struct Native;

 private:
  explicit GStreamerPeerConnection(GStreamerWebRtcPlatform& platform);
  void build(const QVariantMap& configuration);
  void teardown();

  // Qt thread: what GStreamer's callbacks posted.
  void onConnectionState(int state);
  void onIceCandidate(int mlineIndex, QString candidate);
  void onGatheringState(int state);
  void onRemoteTrack(QString mid, QVariantMap settings);
  void onPipelineError();

  GStreamerWebRtcPlatform* platform_;
  std::weak_ptr<bool> platformAlive_;
  std::unique_ptr<Native> native_;
  PeerConnectionHandlers handlers_;
  QHash<QString, QString> senderTrackByTransceiver_;  // transceiver name -> capture track id
  QString remoteOffer_;
  bool closed_ = false;
  int remoteTracks_ = 0;
};

}  // namespace features::voice
